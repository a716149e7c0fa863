// The two-channel ring between libvlc's decoding thread (the writer) and the
// audio thread (the reader). Each side moves its own index and re-centres it
// half a ring from the other when their distance leaves N/4 .. 3N/4; the
// reader zeroes what it takes, so a starved ring gives silence, never old
// samples again.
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

    std::mutex m_lock;              // the reader against Reset and Zero
    std::vector<float> m_samples;   // left at 0 .. N-1, right at N .. 2N-1
    int m_length = 0;
    std::atomic<int> m_write { 0 };
    std::atomic<int> m_read { 0 };
};
