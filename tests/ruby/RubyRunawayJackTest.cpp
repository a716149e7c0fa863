// A script that runs away while the engine plays in real time on a private
// JACK server (the dummy back end): Frame Sync calls the script every block
// and, after twenty calls, the script loops for ever, raises every time or
// allocates for ever. The driver misses no block and the engine's sample
// counter keeps the server's pace; a real GTK window (under Xvfb) answers a
// redraw within a bound all along; the component ends off (excessive
// processing) or, for the raising script, with its error shown. Skipped
// without jackd or a display; each case runs in its own process.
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

struct RunawayCase
{
    const char* name;
    const char* code;
    bool switchedOff;       // else: on, its error shown
};

void PrintTo(const RunawayCase& c, std::ostream* os)
{
    *os << c.name;
}

const RunawayCase kRunawayCases[] = {
    { "LoopsForEver", "def event i, v\n @n = (@n || 0) + 1\n loop {} if @n > 20\nend", true },
    { "RaisesEveryTime", "def event i, v\n @n = (@n || 0) + 1\n raise 'again' if @n > 20\nend", false },
    { "AllocatesForEver",
      "def event i, v\n @n = (@n || 0) + 1\n return if @n <= 20\n kept = []\n loop { kept << 'x' * 4096 }\nend", true },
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

    // Two seconds: the script turns after twenty blocks (about 0.4 s).
    std::chrono::milliseconds slowest(0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end)
    {
        slowest = std::max(slowest, window.RoundTrip(std::chrono::seconds(2)));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int missed = pDriver->GetMissedBlocks() - missedBefore;
    const uint32_t frames = counter() - counterBefore;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    pOut->ClearOption(0);

    // The build may cost a block; the script never does. The engine kept
    // the server's pace all along.
    EXPECT_LE(missed, 1) << missed << " blocks missed";
    EXPECT_GE(double(frames), 0.85 * seconds * kRate) << seconds << " s";
    EXPECT_LE(double(frames), 1.05 * seconds * kRate + kPeriod) << seconds << " s";
    EXPECT_LT(slowest.count(), 250) << "the window's slowest redraw, ms";
    if (GetParam().switchedOff)
    {
        EXPECT_TRUE(pScript->IsOff());
        EXPECT_EQ(CString(CInstRubyEditE::kExcessiveMessage), pScript->GetErrorText());
    }
    else
    {
        EXPECT_FALSE(pScript->IsOff());
        EXPECT_TRUE(pScript->HasError());
        EXPECT_NE(-1, pScript->GetErrorText().Find("again")) << pScript->GetErrorText().Std();
    }
    EXPECT_TRUE(s.Module()->GetErrorFlag());
}

INSTANTIATE_TEST_SUITE_P(Scripts, RubyRunawayJackTest, ::testing::ValuesIn(kRunawayCases),
                         [](const auto& info) { return std::string(info.param.name); });
