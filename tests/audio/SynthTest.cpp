// The engine as the schematic core sees it: trigger ids, the trigger mode
// and the loop limits it sets, the fan-out and duplication counters, the
// after-load run and its recursive locks, the mouse-capture count and the
// modified flag.
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/Link.h"
#include "settings/ProcessFlags.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

TEST(Synth, TriggerIdsCountUpFromOne)
{
    CSynth synth;
    EXPECT_EQ(1u, synth.NewTriggerId());
    EXPECT_EQ(2u, synth.NewTriggerId());
    EXPECT_EQ(131, CurrentFileVersion());
}

TEST(Synth, TriggerIdsStayUniqueAcrossThreads)
{
    CSynth synth;
    std::vector<uint32_t> ids[4];
    std::vector<std::thread> threads;
    for (auto& list : ids)
        threads.emplace_back([&synth, &list] { for (int i = 0; i < 1000; i++) list.push_back(synth.NewTriggerId()); });
    for (auto& t : threads)
        t.join();
    std::vector<bool> seen(4001, false);
    for (const auto& list : ids)
    {
        for (uint32_t id : list)
        {
            ASSERT_LE(id, 4000u);
            EXPECT_FALSE(seen[id]) << id;
            seen[id] = true;
        }
    }
}

// A window that only records whether it holds the mouse.
class CCaptureRecorder : public CRedrawTarget
{
public:
    bool IsVisible() override { return true; }
    void RedrawItemNow(CInst*) override {}
    void RedrawItemAreaNow(CInst*, const RedrawRect&) override {}
    void RedrawAllNow() override {}
    void UpdateNavigator(int) override {}
    void CaptureMouse(bool on) override { m_captured = on; }
    bool m_captured = false;
};

TEST(Synth, EveryCaptureCountsWithOrWithoutAWindow)
{
    CSynth synth;
    EXPECT_EQ(0, synth.GetCaptureCount());
    synth.CaptureMouse();
    EXPECT_EQ(1, synth.GetCaptureCount());

    CCaptureRecorder wnd;
    synth.SetSchematicWnd(&wnd);
    synth.CaptureMouse();
    EXPECT_TRUE(wnd.m_captured);
    EXPECT_EQ(2, synth.GetCaptureCount());
    // A release gives the mouse back; the count is of captures taken.
    synth.ReleaseMouse();
    EXPECT_FALSE(wnd.m_captured);
    EXPECT_EQ(2, synth.GetCaptureCount());
    synth.SetSchematicWnd(nullptr);
}

TEST(Synth, ModifiedFlagIsStoredAndToldToTheObserver)
{
    CSynth synth;
    EXPECT_FALSE(synth.IsModified());
    synth.SetModified(true);  // no observer: only stored
    EXPECT_TRUE(synth.IsModified());

    std::vector<bool> told;
    synth.SetModifiedObserver([&told](bool modified) { told.push_back(modified); });
    synth.SetModified(false);
    synth.SetModified(true);
    EXPECT_TRUE(synth.IsModified());
    EXPECT_EQ((std::vector<bool> { false, true }), told);
}

TEST(Synth, TriggerModeFollowsTheSettingAndSetsTheLoopLimits)
{
    SetTriggerLimitSetting(1);
    {
        CSynth synth;
        EXPECT_EQ(1, synth.GetTriggerMode());
        EXPECT_EQ(1000, LinkPassLimits::GetPassLimit());
        EXPECT_EQ(10, LinkPassLimits::GetSecondLimit());
        synth.GetLists().SetTriggerMode(500);
        EXPECT_EQ(500, synth.GetTriggerMode());
        EXPECT_EQ(20, LinkPassLimits::GetPassLimit());
        EXPECT_EQ(1, LinkPassLimits::GetSecondLimit());
        synth.GetLists().Reset();                       // back to the setting
        EXPECT_EQ(1, synth.GetTriggerMode());
    }
    SetTriggerLimitSetting(1000);
    CSynth synth;
    EXPECT_EQ(1000, synth.GetTriggerMode());
    EXPECT_EQ(20, LinkPassLimits::GetPassLimit());
}

TEST(Synth, CountersNeverGoBelowZeroForFanOut)
{
    CSynth synth;
    synth.RaiseFanOut();
    synth.RaiseFanOut();
    synth.LowerFanOut();
    EXPECT_EQ(1, synth.GetFanOutCount());
    synth.LowerFanOut();
    synth.LowerFanOut();
    EXPECT_EQ(0, synth.GetFanOutCount());
    synth.RaiseDuplicationCount();
    EXPECT_EQ(1, synth.GetDuplicationCount());
    synth.LowerDuplicationCount();
    EXPECT_EQ(0, synth.GetDuplicationCount());
}

class CAfterLoadInst : public CInst
{
public:
    CAfterLoadInst(CSynth* pSynth, std::vector<int>* pLog, int tag)
        : CInst(pSynth, nullptr, nullptr, 0, 0), m_pSynth(pSynth), m_pLog(pLog), m_tag(tag) {}

    void AfterDuplicate() override
    {
        m_pLog->push_back(m_tag);
        if (m_reRegister)
            m_pSynth->AddAfterLoad(this);               // waits for the next run
        m_reRegister = false;
    }

    bool AfterLoadOnlyWalksTypes() override { return m_onlyWalksTypes; }

    CSynth* m_pSynth;
    std::vector<int>* m_pLog;
    int m_tag;
    bool m_reRegister = true;
    bool m_onlyWalksTypes = true;
};

TEST(Synth, AfterLoadRunsEveryRegisteredComponentOnceInOrder)
{
    CSynth synth;
    std::vector<int> log;
    CAfterLoadInst first(&synth, &log, 1);
    CAfterLoadInst second(&synth, &log, 2);
    second.m_reRegister = false;
    synth.AddAfterLoad(&first);
    synth.AddAfterLoad(&second);
    synth.RunAfterLoad();
    EXPECT_EQ((std::vector<int> { 1, 2 }), log);
    synth.RunAfterLoad();
    EXPECT_EQ((std::vector<int> { 1, 2, 1 }), log);
    synth.RunAfterLoad();
    EXPECT_EQ(3u, log.size());
}

// A module's run takes the entries made since its mark, in order, only when
// each of them does nothing after a load but walk types and nothing from
// before the mark was taken off meanwhile; otherwise all wait for the run
// after the load.
TEST(Synth, ModuleAfterLoadRunsOnlyItsOwnTypeWalkers)
{
    const struct
    {
        const char* name;
        bool secondOnlyWalksTypes;
        bool earlierRemoved;
        std::vector<int> runNow;        // tags run by the module's run
        std::vector<int> runInAll;      // and after the run after the load
    } cases[] = {
        { "type walkers", true, false, { 2, 3 }, { 2, 3, 1 } },
        { "one that does more", false, false, {}, { 1, 2, 3 } },
        { "an earlier entry taken off", true, true, {}, { 2, 3 } },
    };
    for (const auto& c : cases)
    {
        CSynth synth;
        std::vector<int> log;
        CAfterLoadInst earlier(&synth, &log, 1), second(&synth, &log, 2), third(&synth, &log, 3);
        for (CAfterLoadInst* p : { &earlier, &second, &third })
            p->m_reRegister = false;
        second.m_onlyWalksTypes = c.secondOnlyWalksTypes;
        synth.AddAfterLoad(&earlier);
        const CSynth::CAfterLoadMark mark = synth.MarkAfterLoad();
        synth.AddAfterLoad(&second);
        synth.AddAfterLoad(&third);
        if (c.earlierRemoved)
            synth.RemoveAfterLoad(&earlier);
        EXPECT_EQ(!c.runNow.empty(), synth.RunModuleAfterLoad(mark)) << c.name;
        EXPECT_EQ(c.runNow, log) << c.name;
        synth.RunAfterLoad();
        EXPECT_EQ(c.runInAll, log) << c.name;
    }
}

TEST(Synth, LocksAreRecursive)
{
    CSynth synth;
    synth.LockArrays();
    synth.LockArrays();
    synth.UnlockArrays();
    synth.UnlockArrays();
    synth.LockTriggers();
    synth.LockCallback();
    synth.UnlockCallback();
    synth.UnlockTriggers();
    // Another thread can take the array lock once it is free.
    bool taken = false;
    std::thread other([&] { synth.LockArrays(); taken = true; synth.UnlockArrays(); });
    other.join();
    EXPECT_TRUE(taken);
}

}
