// The engine's flat walks (CCodeWalkPlan) do not call the walk functions of
// a component that says they are the base's own (HasPlainCodeStages,
// HasPlainOffsets, HasPlainInitLanes): they do that work from a list
// instead. A class that overrides one of those functions and still says so
// would lose its override without a sound. Every registered class is made
// once by the factory, and each answer is held against the function the
// class really has.
#include "tests/support/StreamHarness.h"

#include "components/Registry.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The base's walks, unchanged: what a plain class reaches.
class CBaseWalksInst : public CInstDynBase2
{
public:
    using CInstDynBase2::CInstDynBase2;
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpmf-conversions"
// GCC's bound member function extension: a pointer to member bound to an
// object and cast to a plain function pointer is the function a virtual
// call on that object reaches. Two objects give the same address exactly
// when their classes share the overrider.
template <class T, class Member>
void* Overrider(T* pObject, Member member)
{
    return reinterpret_cast<void*>((void (*)())(pObject->*member));
}
constexpr bool kCanCompareOverriders = true;
#else
template <class T, class Member>
void* Overrider(T*, Member)
{
    return nullptr;
}
constexpr bool kCanCompareOverriders = false;
#endif

// The walk functions a plain answer lets the lists pass over.
struct CWalkFunctions
{
    void* allocateOffsets = nullptr;
    void* initSound = nullptr;
    void* compile = nullptr;
    void* codeSize = nullptr;
};

CWalkFunctions WalkFunctionsOf(CInst* p)
{
    return { Overrider(p, &CInst::R2L_AllocateOffsets), Overrider(p, &CInst::R2L_InitSound),
             Overrider(p, &CInst::R2L_Compile), Overrider(p, &CInst::R2L_GetCodeSize) };
}

class PlainWalksTest : public ::testing::Test
{
protected:
    PlainWalksTest() { RegisterAllKinds(CInstFactory::Instance()); }

    // One component of every registered class, by class name; each made
    // from the first row of the table that names the class.
    std::map<std::string, CInst*> MakeOneOfEach()
    {
        std::map<std::string, CInst*> made;
        size_t count = 0;
        const CInstKindRow* pRows = CInstFactory::GetRows(&count);
        for (size_t i = 0; i < count; i++)
        {
            const CInstKindRow& row = pRows[i];
            if (made.count(row.className) || !CInstFactory::Instance().FindClass(row.className))
                continue;
            CInst* p = CInstFactory::Instance().Create(h.Module(), &h.Synth(), h.Module(), row.id, 0, 0);
            if (!p)
            {
                m_refused.push_back(row.className);
                continue;
            }
            m_made.emplace_back(p);
            made[row.className] = p;
        }
        return made;
    }

    CStreamHarness h;
    std::vector<std::unique_ptr<CInst>> m_made;     // go before the harness
    std::vector<std::string> m_refused;
};

}

TEST_F(PlainWalksTest, ClassesThatSayTheirWalksAreTheBasesHaveNoOverrideOfThem)
{
    if (!kCanCompareOverriders)
        GTEST_SKIP() << "needs GCC's bound member function extension";
    const CWalkFunctions base = WalkFunctionsOf(h.Add<CBaseWalksInst>(h.MakeMonoKind(1, 1)));

    const std::map<std::string, CInst*> made = MakeOneOfEach();
    for (const std::string& name : m_refused)
        ADD_FAILURE() << name << " is registered but the factory did not make it";
    ASSERT_FALSE(made.empty());
    // Classes of each sort: the comparison must tell them apart.
    int ownOffsets = 0, ownLanes = 0, plainStages = 0;
    for (const auto& [name, pInst] : made)
    {
        const CWalkFunctions own = WalkFunctionsOf(pInst);
        auto* pCode = dynamic_cast<CInstDynBase2*>(pInst);
        // The lists take a component with plain stages or plain lanes for a
        // CInstDynBase2 without asking.
        if (pInst->HasPlainCodeStages() || pInst->HasPlainInitLanes())
        {
            ASSERT_NE(nullptr, pCode) << name;
        }
        if (pInst->HasPlainCodeStages())
        {
            plainStages++;
            EXPECT_EQ(base.compile, own.compile) << name << " compiles its own sections";
            EXPECT_EQ(base.codeSize, own.codeSize) << name << " measures its own sections";
        }
        if (!pCode)
            continue;
        if (own.allocateOffsets != base.allocateOffsets)
        {
            ownOffsets++;
            EXPECT_FALSE(pCode->HasPlainOffsets()) << name << " lays out its own offsets";
        }
        if (own.initSound != base.initSound)
        {
            ownLanes++;
            EXPECT_FALSE(pCode->HasPlainInitLanes()) << name << " writes its own lanes";
        }
    }
    EXPECT_GT(ownOffsets, 0);
    EXPECT_GT(ownLanes, 0);
    EXPECT_GT(plainStages, 0);
}
