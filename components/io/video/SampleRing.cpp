// CSampleRing: the writer's and the reader's steps.
#include "components/io/video/SampleRing.h"

#include <algorithm>
#include <cstdlib>

// The lock keeps out only the reader. Write takes no lock, so a writer running now could still be
// using the storage that assign replaces. For N = 1000 the write index starts at 500 and the read
// index at 0.
void CSampleRing::Reset(int length)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_length = std::max(length, 0);
    m_samples.assign(size_t(m_length) * 2, 0.0f);
    m_write.store(m_length / 2, std::memory_order_release);
    m_read.store(0, std::memory_order_release);
    m_rejoin.store(false, std::memory_order_release);
    m_takenSinceReset = 0;
}

void CSampleRing::Zero()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::fill(m_samples.begin(), m_samples.end(), 0.0f);
}

// Indices wrap, so an absolute distance of N/4 .. 3N/4 leaves at least a quarter ring either way
// round. With N = 1000, index 900 against other 100 is 800 apart and moves to 600; 700 against 100
// stays.
int CSampleRing::Centred(int index, int other) const
{
    const int distance = std::abs(other - index);
    if (distance >= m_length / 4 && distance <= 3 * m_length / 4)
        return index;
    return (other + m_length / 2) % m_length;
}

int CSampleRing::Write(const int16_t* pSamples, int channels, int frames)
{
    const int n = m_length;
    if (n < 1 || !pSamples || channels < 1 || frames < 1)
        return 0;
    const int read = m_read.load(std::memory_order_acquire);
    const int before = m_write.load(std::memory_order_relaxed);
    const int distance = std::abs(read - before);
    int write = Centred(before, read);
    // The exchange stands first, so one write uses up the request whether or not the index moves.
    // With N = 1000, read 600 and write 900 pass Centred, but the lead of 300 is under 500, so
    // writing goes on at 100.
    if (m_rejoin.exchange(false, std::memory_order_acq_rel) && (write - read + n) % n < n / 2)
        write = (read + n / 2) % n;
    float* pLeft = m_samples.data();
    float* pRight = pLeft + n;
    const int second = channels >= 2 ? 1 : 0;
    for (int i = 0; i < frames; i++)
    {
        const int16_t* pFrame = pSamples + size_t(i) * size_t(channels);
        const int position = (write + i) % n;
        pLeft[position] = float(pFrame[0] / 32767.0);
        pRight[position] = float(pFrame[second] / 32767.0);
    }
    // Stored after the samples, with release, so a reader that loads this index also sees them.
    m_write.store(int((int64_t(write) + frames) % n), std::memory_order_release);
    return distance;
}

// With N = 1000 and blocks of 50, write 900 and read 200 are 700 apart, over the limit of 600: 200
// .. 399 are zeroed and reading goes on at 400.
int CSampleRing::SettledRead(int read, int write, int frames)
{
    const int n = m_length;
    if (m_takenSinceReset >= n)
        return read;
    m_takenSinceReset += std::max(frames, 0);
    // The steady state's jitter (a decoder's chunk against a block) stays
    // within two blocks: only the start's burst goes further.
    const int behind = (write - read + n) % n;
    if (behind <= n / 2 + 2 * std::max(frames, 0))
        return read;
    const int settled = (write - n / 2 + n) % n;
    for (int position = read; position != settled; position = (position + 1) % n)
    {
        m_samples[size_t(position)] = 0.0f;
        m_samples[size_t(position + n)] = 0.0f;
    }
    return settled;
}

void CSampleRing::Read(float* pLeft, float* pRight, int frames)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const int n = m_length;
    if (n < 1)
    {
        std::fill(pLeft, pLeft + std::max(frames, 0), 0.0f);
        std::fill(pRight, pRight + std::max(frames, 0), 0.0f);
        return;
    }
    const int write = m_write.load(std::memory_order_acquire);
    const int read = SettledRead(Centred(m_read.load(std::memory_order_relaxed), write), write, frames);
    float* pRingLeft = m_samples.data();
    float* pRingRight = pRingLeft + n;
    for (int i = 0; i < frames; i++)
    {
        const int position = (read + i) % n;
        pLeft[i] = pRingLeft[position];
        pRight[i] = pRingRight[position];
        pRingLeft[position] = 0.0f;
        pRingRight[position] = 0.0f;
    }
    m_read.store(int((int64_t(read) + std::max(frames, 0)) % n), std::memory_order_release);
}
