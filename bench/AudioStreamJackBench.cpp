// audio_stream_jack_bench [seconds] [file.wav]: a wave file of one click a
// second played by Audio Stream In into ASIO Out on a private JACK dummy
// server (48 kHz, 1024-frame blocks) for that many seconds (60), heard by a
// JACK client of its own. Each click's way from libvlc's delivery (the
// decoded-frame counter, polled every millisecond) to the output (the frame
// time of the cycle that played it); its bound is half the ring plus two
// blocks. The latencies' drift over the run (least squares) must stay under
// a block, and after the first second every click must follow the last by
// exactly a second of frames: anything else means an index was re-centred
// (or samples were lost). Exits 1 when a bound is missed. Not a test.
#include "audio/AsioDriverHost.h"
#include "audio/SynthInterfaces.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/io/video/AudioStreamIn.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/SyncEvent.h"
#include "platform/audio/AudioDriver.h"
#include "platform/thread/MainLoop.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/support/InterleavedWave.h"
#include "tests/support/JackCapture.h"
#include "tests/support/TextSource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr int kRate = 48000;
constexpr int kPeriod = 1024;
constexpr int kAudioStreamInKind = 603;
constexpr int kAsioOutKind = 160;
constexpr float kClick = 0.9f;

// The frame of click k in the file: a quarter second into second k.
int64_t ClickFrame(int k) { return int64_t(k) * kRate + kRate / 4; }

bool WriteClickFile(const std::string& path, int seconds)
{
    std::vector<float> samples(size_t(seconds) * kRate * 2, 0.0f);
    for (int k = 0; ClickFrame(k) < int64_t(seconds) * kRate; k++)
    {
        samples[size_t(ClickFrame(k)) * 2] = kClick;
        samples[size_t(ClickFrame(k)) * 2 + 1] = kClick;
    }
    return WriteInterleavedWave(path, samples, 2, kRate);
}

// When the decoded-frame counter first passed a value: (server clock µs,
// frames delivered so far), one entry per change.
struct Delivery
{
    jack_time_t time;
    int64_t frames;
};

// The time the counter first exceeded frame; 0 when it never did.
jack_time_t DeliveredAt(const std::vector<Delivery>& deliveries, int64_t frame)
{
    const auto it = std::find_if(deliveries.begin(), deliveries.end(),
                                 [frame](const Delivery& d) { return d.frames > frame; });
    return it == deliveries.end() ? 0 : it->time;
}

// The output frames where a click starts.
std::vector<size_t> HeardClicks(const std::vector<float>& left)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < left.size(); i++)
        if (left[i] > kClick / 2 && (at.empty() || i - at.back() > kRate / 2))
            at.push_back(i);
    return at;
}

// The least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = double(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); i++)
    {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0.0 ? 0.0 : (n * sxy - sx * sy) / d;
}

struct Run
{
    std::vector<Delivery> deliveries;
    std::vector<float> left;
    std::vector<jack_time_t> frameTimes;    // the server clock of each heard click
    std::vector<size_t> clicks;
    jack_time_t started = 0;                // the server clock when Start was triggered
    int ringLength = 0;
    int block = 0;
};

// Plays the file for seconds into the server's graph and keeps what the
// listener heard and when libvlc delivered.
bool Play(const std::string& path, int seconds, Run* pRun)
{
    // The name's kind outlives the engine that deletes the component.
    CSymbol nameKind;
    nameKind.AddOutputAt(ConnString, 6, 3, "");
    CSynth synth;
    synth.SetSampleRate(kRate, true);
    CInstCustom* pTop = synth.GetRootModule();
    auto* pName = new CTextSource(&synth, pTop, &nameKind, 0, 0);
    pTop->GetContents()->AddInstance(pName);
    auto* pIn = new CInstAudioStreamIn(&synth, pTop, GetSymbolByKind(kAudioStreamInKind), 10, 0);
    pTop->GetContents()->AddInstance(pIn);
    auto* pOut = dynamic_cast<CInstAsioOut*>(pTop->NewInst(&synth, pTop, kAsioOutKind, 20, 0));
    if (!pOut)
        return false;
    pTop->GetContents()->AddInstance(pOut);
    pOut->SelectOption(0, true);
    if (pOut->GetInputCount() < 2 || synth.GetAsioBufferSize() != kPeriod)
    {
        std::puts("audio_stream_jack_bench: ASIO Out did not start on JACK");
        return false;
    }
    pTop->AddLink(pName, pIn, 0, 0);
    pTop->AddLink(pIn, pOut, 0, 0);
    pTop->AddLink(pIn, pOut, 1, 1);
    synth.Recompile(true);

    CJackCapture listener("bench-listener");
    if (!listener.IsOpen() || !listener.ConnectFrom("schematic:playback_1", 0) ||
        !listener.ConnectFrom("schematic:playback_2", 1))
    {
        std::puts("audio_stream_jack_bench: the listener did not connect");
        return false;
    }
    pRun->block = listener.GetBlockSize();
    listener.Record(size_t(seconds + 2) * kRate);
    pName->m_text = path.c_str();
    pRun->started = jack_get_time();
    pIn->L2R_TriggerId(synth.NewTriggerId(), 1);
    if (!pIn->IsRunning())
    {
        std::printf("audio_stream_jack_bench: %s\n", pIn->GetStartError().c_str());
        return false;
    }
    pRun->ringLength = pIn->GetRingLength();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int64_t last = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        const int64_t frames = pIn->GetFramesReceived();
        if (frames != last)
            pRun->deliveries.push_back({ jack_get_time(), frames });
        last = frames;
        SyncEventQueue::Instance().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    listener.Stop();
    pIn->L2R_TriggerId(synth.NewTriggerId(), 3);
    pRun->left = listener.GetSamples(0);
    pRun->clicks = HeardClicks(pRun->left);
    for (size_t at : pRun->clicks)
        pRun->frameTimes.push_back(listener.GetTimeOfFrame(listener.GetFirstFrame() + jack_nframes_t(at)));
    synth.StopAsio(true);
    CAsioDriverHost::Instance().UnloadDriver();
    return true;
}
}

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 60;
    const std::string path = argc > 2 ? argv[2] : "audio-stream-jack-bench.wav";
    if (!WriteClickFile(path, seconds + 3))
    {
        std::printf("audio_stream_jack_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    CJackTestServer server(kRate, kPeriod);
    if (!server.IsRunning())
    {
        std::puts("audio_stream_jack_bench: jackd (dummy back end) did not start");
        return 1;
    }
    InitMainThread();
    SymbolLibrary::Build();
    RegisterAsioOutKinds(CInstFactory::Instance());
    InstallAsioDriverHost();
    CAsioDriverHost::Instance().SetDriverTable({ { "JACK", [] { return CreateAudioDriverJack(); } } });
    Run run;
    if (!Play(path, seconds, &run) || run.deliveries.empty())
    {
        std::puts("audio_stream_jack_bench: nothing was decoded");
        return 1;
    }

    // Each heard click belongs to the last click delivered before it: the
    // bound (half a second and two blocks) is well under the second between
    // clicks.
    const jack_time_t started = run.deliveries.front().time;
    const double bound = run.ringLength / 2 + 2 * run.block;
    std::vector<double> when;
    std::vector<double> latency;
    double worst = 0.0;
    for (jack_time_t heard : run.frameTimes)
    {
        jack_time_t delivered = 0;
        for (int k = 0; DeliveredAt(run.deliveries, ClickFrame(k)) != 0; k++)
            if (DeliveredAt(run.deliveries, ClickFrame(k)) <= heard)
                delivered = DeliveredAt(run.deliveries, ClickFrame(k));
        if (delivered == 0)
            continue;
        when.push_back(double(heard - started) / 1e6);
        latency.push_back(double(heard - delivered) * kRate / 1e6);
        worst = std::max(worst, latency.back());
    }
    int recentred = 0;
    for (size_t j = 1; j < run.clicks.size(); j++)
        if (double(run.frameTimes[j - 1] - started) > 1e6 && run.clicks[j] - run.clicks[j - 1] != size_t(kRate))
            recentred++;
    const double drift = latency.size() > 1 ? Slope(when, latency) * (when.back() - when.front()) : 0.0;
    const auto [low, high] = std::minmax_element(latency.begin(), latency.end());
    const bool enough = int(latency.size()) >= seconds - 2;

    std::printf("Audio Stream In on JACK dummy, %d s: ring %d frames, block %d; %zu clicks heard\n", seconds,
                run.ringLength, run.block, latency.size());
    if (!latency.empty())
        std::printf("delivery to output: %.0f .. %.0f frames (%.1f .. %.1f ms), worst %.0f, bound %.0f %s\n", *low,
                    *high, *low * 1000.0 / kRate, *high * 1000.0 / kRate, worst, bound,
                    worst <= bound ? "ok" : "MISSED");
    // libvlc runs ahead of its clock: what it hands over at once when the
    // stream starts decides where the writer's index settles.
    std::printf("delivered by the first poll (%.1f ms after the start): %lld frames (ring %d)\n",
                double(run.deliveries.front().time - run.started) / 1000.0, (long long)run.deliveries.front().frames,
                run.ringLength);
    std::printf("drift over the run: %.1f frames (bound %d) %s\n", drift, run.block,
                std::abs(drift) < run.block ? "ok" : "MISSED");
    std::printf("re-centrings after the first second: %d %s\n", recentred, recentred == 0 ? "ok" : "MISSED");
    if (!enough)
        std::printf("too few clicks heard: %zu of at least %d\n", latency.size(), seconds - 2);
    const bool ok = enough && worst <= bound && std::abs(drift) < run.block && recentred == 0;
    SetAudioDriverHost(nullptr);
    return ok ? 0 : 1;
}
