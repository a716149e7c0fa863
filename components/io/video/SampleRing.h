// The two-channel ring between libvlc's decoding thread (the writer) and the
// audio thread (the reader). Each side moves its own index and re-centres it
// half a ring from the other when their distance leaves N/4 .. 3N/4; the
// reader zeroes what it takes, so a starved ring gives silence, never old
// samples again. A stream's start is no steady state: libvlc hands over
// more than a second at once, and the distance would settle wherever that
// burst left it. Until the reader has taken a whole ring after a reset, it
// moves to half a ring behind the writer whenever it is more than two of
// its blocks further behind, so the latency from then on is half the ring
// (the steady state's jitter stays within two blocks: no move after the
// burst).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CSampleRing
{
public:
    // Main thread, with no writer running: N samples a channel, zeroed,
    // writer half a ring ahead of the reader. N below 1 leaves no ring.
    void Reset(int length);
    // Main thread, with no writer running: every sample 0.
    void Zero();
    // Main thread, when a paused writer is told to play on: the reader ran
    // on through the pause and came nearer, so the writer's next write goes
    // half a ring ahead of it where it is nearer than that. Playing on then
    // starts with a fresh start's lead, not with what was left of it (a
    // quarter of a ring at worst, too little for a decoder that a busy
    // machine holds back).
    void Rejoin() { m_rejoin.store(true, std::memory_order_release); }
    int GetLength() const { return m_length; }
    int GetWriteIndex() const { return m_write.load(std::memory_order_acquire); }
    int GetReadIndex() const { return m_read.load(std::memory_order_acquire); }

    // Writer: frames of 16-bit samples (channels interleaved; one channel
    // feeds both sides, more than two give their first two), each /32767.
    // Answers the distance between the indices found before writing.
    int Write(const int16_t* pSamples, int channels, int frames);
    // Reader: frames samples a channel into left and right (zeroes when
    // there is no ring), zeroing them in the ring.
    void Read(float* pLeft, float* pRight, int frames);

private:
    // The index half a ring from other, when index is too near or too far.
    int Centred(int index, int other) const;
    // Reader, under the lock: read, or, while the stream starts, half a
    // ring behind write when the start's burst left it further behind
    // (what it skips is zeroed).
    int SettledRead(int read, int write, int frames);

    std::mutex m_lock;              // the reader against Reset and Zero
    std::vector<float> m_samples;   // left at 0 .. N-1, right at N .. 2N-1
    int m_length = 0;
    std::atomic<int> m_write { 0 };
    std::atomic<int> m_read { 0 };
    std::atomic<bool> m_rejoin { false };
    int64_t m_takenSinceReset = 0;  // the reader's, under the lock
};
