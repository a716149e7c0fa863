// A script that runs away while the engine plays in real time on a private
// JACK server (the dummy back end): Frame Sync calls the script every block
// and, after twenty calls, the script loops for ever, raises every time or
// allocates for ever. The engine's sample counter keeps the server's pace;
// the script costs no more than the block in which it turned (switched off,
// or its first error): on a busy machine the server misses blocks now and
// then whatever its clients do (a script that never turns sees them too), so
// only the misses around the turn are the script's. A real GTK window (under
// Xvfb) answers a redraw within a bound all along; the component ends off
// (excessive processing) or, for the raising script, with its error shown.
// Skipped without jackd or a display; each case runs in its own process.
#include "ruby/RubyTestSupport.h"

#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "components/io/AsioOut.h"
#include "core/InstCustom.h"
#include "platform/audio/AudioDriver.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "tests/platform/audio/JackTestServer.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{

constexpr int kRate = 48000;
constexpr int kPeriod = 1024;
constexpr int kFloatKind = 11;
constexpr int kSineKind = 33;
constexpr int kAsioOutKind = 160;
constexpr int kFrameSyncKind = 1035;

enum class Ends
{
    Off,            // switched off for excessive processing
    ErrorShown,     // on, its error shown
};

struct RunawayCase
{
    const char* name;
    const char* code;
    Ends ends;
};

void PrintTo(const RunawayCase& c, std::ostream* os)
{
    *os << c.name;
}

const RunawayCase kRunawayCases[] = {
    { "LoopsForEver", "def event i, v\n @n = (@n || 0) + 1\n loop {} if @n > 20\nend", Ends::Off },
    { "RaisesEveryTime", "def event i, v\n @n = (@n || 0) + 1\n raise 'again' if @n > 20\nend", Ends::ErrorShown },
    { "AllocatesForEver",
      "def event i, v\n @n = (@n || 0) + 1\n return if @n <= 20\n kept = []\n loop { kept << 'x' * 4096 }\nend", Ends::Off },
};

// A shown top-level window and how often it drew.
class CProbeWindow
{
public:
    CProbeWindow()
    {
        m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(m_pWindow), 200, 100);
        g_signal_connect(m_pWindow, "draw", G_CALLBACK(OnDraw), &m_draws);
        gtk_widget_show(m_pWindow);
    }
    ~CProbeWindow() { gtk_widget_destroy(m_pWindow); }
    CProbeWindow(const CProbeWindow&) = delete;
    CProbeWindow& operator=(const CProbeWindow&) = delete;

    // Asks for a redraw and runs the main loop until the window drew:
    // the time it took; bound when it never drew within bound.
    std::chrono::milliseconds RoundTrip(std::chrono::milliseconds bound)
    {
        const int before = m_draws;
        const auto start = std::chrono::steady_clock::now();
        gtk_widget_queue_draw(m_pWindow);
        while (m_draws == before && std::chrono::steady_clock::now() - start < bound)
        {
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    // Runs the main loop until the window has drawn once.
    bool WaitForFirstDraw(std::chrono::milliseconds bound)
    {
        const auto start = std::chrono::steady_clock::now();
        while (m_draws == 0 && std::chrono::steady_clock::now() - start < bound)
        {
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_draws > 0;
    }

private:
    static gboolean OnDraw(GtkWidget*, cairo_t*, gpointer pCount)
    {
        ++*static_cast<int*>(pCount);
        return FALSE;
    }

    GtkWidget* m_pWindow = nullptr;
    int m_draws = 0;
};

class RubyRunawayJackTest : public CRubyTest, public ::testing::WithParamInterface<RunawayCase>
{
protected:
    void TearDown() override
    {
        s.Synth().StopAsio(true);
        CAsioDriverHost::Instance().UnloadDriver();
        CAsioDriverHost::Instance().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }
};

}

TEST_P(RubyRunawayJackTest, TheEngineKeepsItsBlocksTheWindowAnswersAndTheComponentGoesOff)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CJackTestServer server(kRate, kPeriod);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    InitMainThread();
    InstallAsioDriverHost();
    CAsioDriverHost::Instance().SetDriverTable({ { "JACK", [] { return CreateAudioDriverJack(); } } });
    CProbeWindow window;
    ASSERT_TRUE(window.WaitForFirstDraw(std::chrono::seconds(5)));

    // A sine for the output to play, the script on Frame Sync's blocks.
    CInst* pFrequency = Make(kFloatKind, 2, 2);
    TypeLine(pFrequency, "0.0183333333");
    CInst* pSine = Make(kSineKind, 10, 2);
    Link(pFrequency, 0, pSine, 0);
    CRubyRecordSpec spec;
    spec.code = GetParam().code;
    spec.inputs = { { ConnValue, "block" } };
    spec.outputs = { { ConnValue, "" } };
    CInstRubyEditE* pScript = Script(spec);
    ASSERT_TRUE(pScript->HasEventMethod()) << pScript->GetErrorText().Std();
    Link(Make(kFrameSyncKind, 2, 10), 0, pScript, 0);
    auto* pOut = static_cast<CInstAsioOut*>(Make(kAsioOutKind, 30, 2));
    pOut->RefreshOptions();
    pOut->SelectOption(0, true);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_GE(pOut->GetInputCount(), 1);
    Link(pSine, 0, pOut, 0);
    const auto counter = [pOut] {
        CGlobalAudioLock lock;
        return pOut->GetSampleCounter();
    };
    CAudioDriver* pDriver = CAsioDriverHost::Instance().GetDriver();
    ASSERT_NE(nullptr, pDriver);
    const int missedBefore = pDriver->GetMissedBlocks();
    const uint32_t counterBefore = counter();
    const auto begin = std::chrono::steady_clock::now();
    s.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());

    // Two seconds: the script turns after twenty blocks (about 0.4 s). The
    // misses the script may have cost: from the last look before the turn
    // was seen to the look after the one that saw it (the server reports a
    // miss on a thread of its own, a little later).
    std::chrono::milliseconds slowest(0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int missedBeforeTurn = -1;      // at the last look before the turn
    int looksSinceTurn = -1;
    int missedAroundTurn = 0;
    int missedSoFar = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        slowest = std::max(slowest, window.RoundTrip(std::chrono::seconds(2)));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int missedNow = pDriver->GetMissedBlocks() - missedBefore;
        if (looksSinceTurn < 0 && (pScript->IsOff() || pScript->HasError()))
        {
            looksSinceTurn = 0;
            missedBeforeTurn = missedSoFar;
        }
        else if (looksSinceTurn >= 0 && ++looksSinceTurn == 1)
            missedAroundTurn = missedNow - missedBeforeTurn;
        missedSoFar = missedNow;
    }
    const int missed = pDriver->GetMissedBlocks() - missedBefore;
    const uint32_t frames = counter() - counterBefore;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    pOut->ClearOption(0);

    // Turning costs the script's block at most; the engine kept the
    // server's pace all along.
    EXPECT_GE(looksSinceTurn, 1) << "the script turned, and was watched after";
    EXPECT_LE(missedAroundTurn, 1) << missedAroundTurn << " blocks missed around the turn, " << missed << " in all";
    EXPECT_GE(double(frames), 0.85 * seconds * kRate) << seconds << " s";
    EXPECT_LE(double(frames), 1.05 * seconds * kRate + kPeriod) << seconds << " s";
    EXPECT_LT(slowest.count(), 250) << "the window's slowest redraw, ms";
    // The module's flag is set from the main loop the window's round trips ran.
    RunPendingWork();
    switch (GetParam().ends)
    {
    case Ends::Off:
        EXPECT_TRUE(pScript->IsOff());
        EXPECT_EQ(CString(CInstRubyEditE::kExcessiveMessage), pScript->GetErrorText());
        break;
    case Ends::ErrorShown:
        EXPECT_FALSE(pScript->IsOff());
        EXPECT_TRUE(pScript->HasError());
        EXPECT_NE(-1, pScript->GetErrorText().Find("again")) << pScript->GetErrorText().Std();
        break;
    }
    EXPECT_TRUE(s.Module()->GetErrorFlag());
}

INSTANTIATE_TEST_SUITE_P(Scripts, RubyRunawayJackTest, ::testing::ValuesIn(kRunawayCases),
                         [](const auto& info) { return std::string(info.param.name); });
