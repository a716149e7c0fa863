// The component factory: the whole id-to-class table against the checked-in
// list, refused ids, aliases, descriptors of other kinds, the steps after
// construction, the devices half and the single-instance slots.
#include "ModuleTestSupport.h"

#include "catalogue/ConnType.h"

#include <fstream>
#include <sstream>

namespace
{

// The table as the checked-in list spells it, one row per line.
std::string FormatRow(const CInstKindRow& row)
{
    // Pairs each connector type code with the word the list uses for it. A code with no pair here
    // is printed as a question mark and its number, so the row's text still shows which code it
    // was.
    static const std::pair<int, const char*> kTypeNames[] =
    {
        { ConnString, "String" }, { ConnFloat, "Float" }, { ConnInt, "Int" }, { ConnMidi, "Midi" },
        { ConnPoly, "Poly" }, { ConnMono, "Mono" }, { ConnView, "View" }, { ConnArea, "Area" },
        { ConnTrigger, "Trigger" }, { ConnColour, "Colour" }, { ConnBitmap, "Bitmap" }, { ConnPointer, "Pointer" },
        { ConnTemplate, "Template" }, { ConnBus, "Bus" }, { ConnFloatArray, "FloatArray" },
        { ConnIntArray, "IntArray" }, { ConnStringArray, "StringArray" }, { ConnBoolean, "Boolean" },
    };
    auto typeName = [&](int type) -> std::string
    {
        for (const auto& [code, name] : kTypeNames)
        {
            if (code == type)
                return name;
        }
        return "?" + std::to_string(type);
    };

    std::ostringstream out;
    // The words are appended in one fixed order with single spaces between them, because the
    // result is compared as a whole string with a line of the list. Reordering the steps below
    // would break every row that has more than one of them.
    out << row.id << ' ' << row.className;
    if (row.arg == EKindArg::ConnType)
        out << " type " << typeName(row.argValue);
    if (row.arg == EKindArg::Register)
        out << " registered";
    // The mode can come from the constructor argument or from the step after construction. Both
    // print the same word, and the argument's value wins if a row has both.
    if (row.arg == EKindArg::Mode || row.step == EKindStep::CodeMode)
        out << " mode " << (row.arg == EKindArg::Mode ? row.argValue : row.stepValue);
    if (row.step == EKindStep::VariableFlag)
        out << " variable";
    // An alias hides the descriptor: a row with aliasOf set prints only "alias", even if its
    // descriptorId differs from its id as well.
    if (row.aliasOf != 0)
        out << " alias " << row.aliasOf;
    else if (row.descriptorId != row.id)
        out << " as " << row.descriptorId;
    if (row.step == EKindStep::FixType)
        out << " type " << typeName(row.stepValue);
    if (row.devices)
        out << " devices";
    return out.str();
}

class InstFactoryTest : public testing::Test
{
protected:
    // Makes a component in the fixture's module at 3, 4 and keeps it in m_made, which owns it from
    // then on. Callers must not delete the result. A refused id gives null and leaves m_made
    // unchanged.
    CInst* Make(int id, CSynth* pSynth = nullptr)
    {
        CInst* p = CInstFactory::Instance().Create(s.Module(), pSynth, s.Module(), static_cast<int16_t>(id), 3, 4);
        if (p)
            m_made.emplace_back(p);
        return p;
    }
    // Null also when the id made a component of a class other than CStandIn.
    CStandIn* MakeStandIn(int id) { return dynamic_cast<CStandIn*>(Make(id)); }
    // Gives 0 for a null component or one without a symbol, so a comparison with a real kind id
    // fails instead of crashing.
    static int KindOf(CInst* p) { return p && p->GetSymbol() ? p->GetSymbol()->m_kindId : 0; }

    CTestSchematic s;
    std::vector<std::unique_ptr<CInst>> m_made;     // before s goes
};

}

TEST_F(InstFactoryTest, TableMatchesTheCheckedInList)
{
    std::ifstream in(DataPath("type-id-table.txt"));
    ASSERT_TRUE(in.good());
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);)
        expected.push_back(line);

    size_t count = 0;
    const CInstKindRow* pRows = CInstFactory::GetRows(&count);
    ASSERT_EQ(657u, count);
    // Must stop the test on a mismatch, since the loop below indexes expected by the factory's row
    // count.
    ASSERT_EQ(expected.size(), count);
    int devices = 0;
    for (size_t i = 0; i < count; i++)
    {
        EXPECT_EQ(expected[i], FormatRow(pRows[i])) << "row " << i;
        if (i > 0)
        {
            // Strictly less, so this rules out two rows with the same id as well as rows out of
            // order.
            EXPECT_LT(pRows[i - 1].id, pRows[i].id) << "rows are in id order";
        }
        devices += pRows[i].devices ? 1 : 0;
    }
    EXPECT_EQ(56, devices);
}

TEST_F(InstFactoryTest, RefusesIdsOutsideTheTableAndClassesThatDoNotExist)
{
    struct Case { int id; const char* why; };
    const Case cases[] =
    {
        { 0, "below 1" }, { -1, "negative" }, { 1200, "past the kind count" },
        { 14, "no row" }, { 39, "no row" }, { 1018, "no row" }, { 429, "no row" },
        { 304, "class not registered" }, { 564, "device class not registered" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(nullptr, Make(c.id)) << c.id << ": " << c.why;
    // A class name that no row of the table uses cannot be registered.
    EXPECT_FALSE(CInstFactory::Instance().RegisterClass({ "CInstNoSuchClass", &CreateStandIn }));
}

TEST_F(InstFactoryTest, CreationFollowsRegistrationsMadeAfterEarlierCreations)
{
    // Creation finds a row's class without a search by name: a class
    // registered or taken away later must still count.
    const CInstKindRow* pRow = CInstFactory::FindRow(304);
    ASSERT_NE(nullptr, pRow);
    // Making a module first means the factory has already created something before the
    // registrations change, which is the situation under test.
    ASSERT_NE(nullptr, Make(1));
    EXPECT_EQ(nullptr, Make(304));
    ASSERT_TRUE(CInstFactory::Instance().RegisterClass({ pRow->className, &CreateStandIn }));
    // EXPECT and not ASSERT, so that a failure here still reaches the UnregisterClass below and
    // the class does not stay registered for later tests.
    EXPECT_NE(nullptr, Make(304));
    CInstFactory::Instance().UnregisterClass(pRow->className);
    EXPECT_EQ(nullptr, Make(304));
    EXPECT_NE(nullptr, Make(1));
}

TEST_F(InstFactoryTest, RefusesEveryIdBeforeTheLibraryIsBuilt)
{
    m_made.clear();
    SymbolLibrary::Clear();
    EXPECT_EQ(nullptr, CInstFactory::Instance().Create(nullptr, nullptr, nullptr, 1, 0, 0));
    EXPECT_EQ(nullptr, CreateInstByTypeGeneral(nullptr, nullptr, nullptr, 3, 0, 0));
    // The checks between Clear and Build do not end the test when they fail, so the library is
    // built again for the tests that follow.
    SymbolLibrary::Build();
    CInst* p = CInstFactory::Instance().Create(nullptr, nullptr, nullptr, 1, 0, 0);
    EXPECT_NE(nullptr, p);
    delete p;
}

TEST_F(InstFactoryTest, AliasesAndForeignDescriptorsDecideTheSavedId)
{
    CStandIns standIns({ "CInstNSelIn", "CInstNetworkServer", "CInstTableCustomUser", "CInstAllMultiply" });
    struct Case { int id; int kind; };
    const Case cases[] =
    {
        { 444, 137 }, { 137, 137 }, { 646, 581 }, { 581, 581 }, { 621, 527 }, { 56, 1044 },
    };
    for (const Case& c : cases)
    {
        CInst* p = Make(c.id);
        ASSERT_NE(nullptr, p) << c.id;
        EXPECT_EQ(c.kind, KindOf(p)) << c.id;
    }
    // The component writes its descriptor's id, not the one it was made from.
    CInst* pMultiply = Make(56);
    const Bytes record = SaveRecord(pMultiply);
    // Guards the two byte reads below. The id is stored low byte first: 1044 is 20 + 4 * 256, so
    // the record starts with the bytes 20 and 4.
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(1044, record[0] | (record[1] << 8));
}

TEST_F(InstFactoryTest, ModuleIdsNeedNoDescriptorOfTheirOwn)
{
    for (int id : { 1, 542, 543 })
    {
        CInst* p = Make(id);
        ASSERT_NE(nullptr, p) << id;
        EXPECT_TRUE(p->IsModule());
        EXPECT_EQ(1, KindOf(p)) << id;
    }
}

TEST_F(InstFactoryTest, StepsAfterConstruction)
{
    CStandIns standIns({ "CInstAllMultiply", "CInstAllCompare", "CInstCodeEdit", "CInstEditFloat" });
    // In fixedType, -1 means that no type may be fixed. In setup it is the value expected when no
    // step sets one.
    struct Case { int id; int kind; int argument; int fixedType; int setup; };
    const Case cases[] =
    {
        { 56, 1044, 0, ConnFloat, -1 },         // Multiply fixed to Float
        { 95, 1048, 0, ConnInt, -1 },           // equal, fixed to Int
        { 1051, 1051, 4, -1, -1 },              // greater than
        { 1052, 1052, 3, -1, -1 },              // greater than or equal
        { 22, 22, 0, -1, 0 },                   // code modes
        { 69, 69, 0, -1, 1 },
        { 154, 154, 0, -1, 2 },
        { 155, 155, 0, -1, 3 },
        { 118, 118, 0, -1, 1 },                 // variable flag
    };
    for (const Case& c : cases)
    {
        CStandIn* p = MakeStandIn(c.id);
        ASSERT_NE(nullptr, p) << c.id;
        EXPECT_EQ(c.kind, KindOf(p)) << c.id;
        // Only these three ids have their argument compared; the 0 in the other rows is not
        // checked.
        if (c.id == 95 || c.id == 1051 || c.id == 1052)
        {
            EXPECT_EQ(c.argument, p->m_argument) << c.id;
        }
        if (c.fixedType >= 0)
        {
            // The whole vector is compared, so fixing the type twice would fail too.
            EXPECT_EQ(std::vector<int>{ c.fixedType }, p->m_fixedTypes) << c.id;
        }
        else
        {
            EXPECT_TRUE(p->m_fixedTypes.empty()) << c.id;
        }
        EXPECT_EQ(c.setup, p->m_setup) << c.id;
    }
}

TEST_F(InstFactoryTest, DevicesHalfMakesTheMarkedIds)
{
    CStandIns standIns({ "CInstPhidgets0_16_16" });
    EXPECT_EQ(nullptr, CreateInstByTypeGeneral(s.Module(), nullptr, s.Module(), 564, 0, 0));
    CInst* p = Make(564);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(564, KindOf(p));
    EXPECT_EQ(nullptr, CreateInstByTypeDevices(s.Module(), nullptr, s.Module(), 3, 0, 0));
}

namespace
{

// Fills the engine's left-output slot while it lives.
class CLeftOutStandIn : public CInst
{
public:
    CLeftOutStandIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInst(pSynth, pParent, pSymbol, x, y), m_pSynth(pSynth)
    {
        // Takes the slot only when it is empty, so a further instance would not displace the
        // first.
        if (m_pSynth && !m_pSynth->GetLeftOut())
            m_pSynth->SetLeftOut(this);
    }
    ~CLeftOutStandIn() override
    {
        // Only the instance that holds the slot empties it; another one going away leaves it as it
        // is.
        if (m_pSynth && m_pSynth->GetLeftOut() == this)
            m_pSynth->SetLeftOut(nullptr);
    }

private:
    CSynth* m_pSynth;
};

}

TEST_F(InstFactoryTest, SecondLeftOutputIsRefusedWhileTheFirstLives)
{
    CScopedKindClass leftOut(CInstFactory::Instance(), { "CInstLeftOut", &CreateInst<CLeftOutStandIn> });
    CInst* pFirst = Make(9, &s.Synth());
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(nullptr, Make(9, &s.Synth()));
    // Destroys the first output, whose destructor empties the engine's slot.
    m_made.clear();
    EXPECT_NE(nullptr, Make(9, &s.Synth())) << "the slot is free again";
    m_made.clear();
    // Without an engine nothing is refused.
    EXPECT_NE(nullptr, Make(9));
    EXPECT_NE(nullptr, Make(9));
}

TEST_F(InstFactoryTest, ModuleInputsAndOutputsJoinTheReceivingModule)
{
    struct Case { int id; int type; bool input; };
    const Case cases[] =
    {
        { 2, ConnString, true }, { 3, ConnFloat, true }, { 75, ConnMono, true }, { 138, ConnTemplate, true },
        { 4, ConnString, false }, { 113, ConnTrigger, false }, { 139, ConnTemplate, false },
    };
    for (const Case& c : cases)
    {
        // A fresh schematic for each case, so the module starts without connectors and a count of
        // 1 can only come from this component.
        CTestSchematic local;
        // Make is not used here, as it would create in the fixture's module and keep the component
        // in m_made.
        CInst* p = CInstFactory::Instance().Create(local.Module(), &local.Synth(), local.Module(),
                                                   static_cast<int16_t>(c.id), 0, 0);
        ASSERT_NE(nullptr, p) << c.id;
        local.Contents()->AddInstance(p);
        if (c.input)
        {
            ASSERT_EQ(1, local.Module()->GetInputCount()) << c.id;
            EXPECT_EQ(c.type, local.Module()->GetInputAt(0)->GetType()) << c.id;
            // The connector at place 0 must also lead back to the component that caused it, not
            // just have the right type.
            EXPECT_EQ(p, local.Module()->GetInputComp(0));
        }
        else
        {
            ASSERT_EQ(1, local.Module()->GetOutputCount()) << c.id;
            EXPECT_EQ(c.type, local.Module()->GetOutputAt(0)->GetType()) << c.id;
            EXPECT_EQ(p, local.Module()->GetOutputComp(0));
        }
    }
    // Without a receiving module there is nowhere to put one.
    EXPECT_EQ(nullptr, CInstFactory::Instance().Create(nullptr, nullptr, nullptr, 3, 0, 0));
}
