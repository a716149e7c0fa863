// Every link, connector, caption and value action, alone and with a copy
// for a synchronised module: after Undo the top module saves as it did
// before Do, after Redo as it did after Do, twice over; and the actions
// free what they hold by their done flag (the sanitizer build watches).
#include "ActionTestSupport.h"

#include "catalogue/ConnType.h"
#include "editor/actions/ConnectorActions.h"
#include "editor/actions/LinkActions.h"
#include "editor/actions/ValueActions.h"
#include "support/CaseNames.h"

#include <functional>
#include <string>

namespace
{
constexpr int kFloat = ComponentKinds::kFloatKind;
constexpr int kMonoIn = ComponentKinds::kMonoInKind;
constexpr int kAdd = ComponentKinds::kAddKind;

// Floats a, b and c feed d (in that order), a also feeds e, and a Mono
// source feeds an Add; the module's link list mixes them.
struct Scene
{
    CInstCustom* module = nullptr;
    CInstRef a, b, c, d, e, mono, add;
};

using MakeAction = std::function<std::unique_ptr<ModifierAction>(CSchematicModifier*, const Scene&)>;

// One row of the table. The action is made by a function because its components exist only once
// the test has built its scene; synced is filled in by AloneAndSynced.
struct UndoCase
{
    const char* name;
    MakeAction make;
    bool synced = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UndoCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.name << (c.synced ? " synced" : " alone");
}

CString EditText(const CInstRef& item)
{
    std::unique_ptr<CStringArray> pText(item.Get()->GetEditText());
    return pText->GetSize() > 0 ? pText->GetAt(0) : CString();
}

class ActionUndoTest : public ActionTest, public ::testing::WithParamInterface<UndoCase>
{
protected:
    // Builds the scene in the given module. The order in which things are made matters, because
    // the cases name links by their place.
    Scene Build(CInstCustom* pModule)
    {
        Scene s;
        s.module = pModule;
        s.a = Make(kFloat, 2, 2, pModule);
        s.b = Make(kFloat, 2, 8, pModule);
        s.c = Make(kFloat, 2, 14, pModule);
        s.d = Make(kFloat, 20, 8, pModule);
        s.e = Make(kFloat, 20, 14, pModule);
        s.mono = Make(kMonoIn, 2, 20, pModule);
        s.add = Make(kAdd, 20, 20, pModule);
        // Input 0 of d gets its links from a, b and c at places 0, 1 and 2, while the module's own
        // list runs a-d, a-e, b-d, mono-add, c-d. The link from b is thus in the middle of both
        // lists at different places (1 and 2), so an Undo that restores only one of the two orders
        // is noticed.
        Wire(s.a, 0, s.d, 0);
        Wire(s.a, 0, s.e, 0);
        Wire(s.b, 0, s.d, 0);
        Wire(s.mono, 0, s.add, 0);
        Wire(s.c, 0, s.d, 0);
        return s;
    }
};

TEST_P(ActionUndoTest, UndoAndRedoGiveBackTheSavedSchematic)
{
    const UndoCase& c = GetParam();
    CInstCustom* pModule = PlaceModule(40, 40);
    const Scene scene = Build(pModule);
    // Stays empty for a case that runs alone, which makes Perform create no copies.
    CInstRef source;
    if (c.synced)
    {
        source = CInstRef(pModule);
        source.SetSyncId(5);
        // The duplicate is made from the finished scene and before the action is built, so it has
        // the same links at the same places and the copied action finds its counterparts there.
        CInstRef copy = source.DuplicateInto(CInstRef(Top()));
        ASSERT_FALSE(copy.IsEmpty());
        copy.SetSyncId(5);
    }
    std::unique_ptr<ModifierAction> action = c.make(&Modifier(), scene);
    // Saves the whole top module, so with a synchronised copy both modules are compared at once.
    const Bytes before = SavedWithConnectors();
    EXPECT_EQ(c.synced ? 1u : 0u, Perform(std::move(action), source));
    const Bytes after = SavedWithConnectors();
    EXPECT_TRUE(Last().ChangedSomething());
    EXPECT_TRUE(before != after) << "Do changed nothing";
    // The second round starts from what Redo left behind. It catches an action that can be undone
    // after Do but not after its own Redo.
    for (int round = 0; round < 2; round++)
    {
        Undo();
        EXPECT_TRUE(before == SavedWithConnectors()) << "after undo " << round;
        Redo();
        EXPECT_TRUE(after == SavedWithConnectors()) << "after redo " << round;
    }
    // Half the cases end undone: the actions then own what Do put in.
    if (c.name[0] < 'M')
        Undo();
}

// Connectors are numbered inputs first, so the output of a Float is 1, or 0 when the last argument
// of ActCreateNewLink asks for output numbers. In ActAddConnector the number is the connector to
// insert after, with -1 for a new first input and -2 for a new first output.
const UndoCase kCases[] = {
    { "CreateFloatLink", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActCreateNewLink>(m, s.c, 1, s.e, 0, 0, false); } },
    { "CreateLinkByRelativeOutput", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActCreateNewLink>(m, s.b, 0, s.e, 0, 0, true); } },
    { "CreateMonoLink", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActCreateNewLink>(m, s.mono, 0, s.add, 1, 0, false); } },
    { "DeleteMiddleLinkOfThree", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActDeleteLink>(m, s.b, 1, s.d, 0); } },
    { "DeleteFirstLinkOfModule", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActDeleteLink>(m, s.a, 1, s.d, 0); } },
    { "DeleteTopLink", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActDeleteTopLink>(m, s.d, 0); } },
    { "MoveLinkToAnotherInput", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActMoveLink>(m, s.d, 0, s.e, 0); } },
    { "MoveNewestLinkToFront", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActMoveLinkPos>(m, s.d, 0, -1, 0); } },
    { "MoveFirstLinkToListLength", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActMoveLinkPos>(m, s.d, 0, 0, 3); } },
    { "AddInputAfterLinkedOne", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActAddConnector>(m, s.d, 0); } },
    { "AddFirstInput", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActAddConnector>(m, s.d, -1); } },
    { "AddFirstOutput", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActAddConnector>(m, s.a, -2); } },
    { "DeleteInputWithThreeLinks", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActDeleteConnector>(m, s.d, 0); } },
    { "DeleteOutputWithTwoLinks", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActDeleteConnector>(m, s.a, 1); } },
    { "MoveLinkedInputDown", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActMoveConnector>(m, s.add, 0, 0); } },
    { "ChangeInputType", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActChangeConnectorType>(m, s.d, 0, ConnInt); } },
    { "RenameConnector", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActRenameConnector>(m, s.d, 0, "level"); } },
    { "RenameComponent", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActRenameComponent>(m, s.a, "first"); } },
    { "ChangeEditText", [](CSchematicModifier* m, const Scene& s)
      { return std::make_unique<ActChangeEdit>(m, s.a, EditText(s.a), "3.5"); } },
};

std::vector<UndoCase> AloneAndSynced()
{
    std::vector<UndoCase> cases;
    for (bool synced : { false, true })
        for (UndoCase c : kCases)
        {
            // Works on a copy of the row, since the table is const and each row is needed once
            // with and once without a synchronised module.
            c.synced = synced;
            cases.push_back(c);
        }
    return cases;
}

// Each name occurs twice in the list, so the suffix is needed to keep test names unique.
// GoogleTest allows only letters, digits and underscores in them, which also limits the names in
// the table.
INSTANTIATE_TEST_SUITE_P(Actions, ActionUndoTest, ::testing::ValuesIn(AloneAndSynced()),
                         [](const ::testing::TestParamInfo<UndoCase>& info)
                         { return std::string(info.param.name) + (info.param.synced ? "_Synced" : "_Alone"); });
}
