// CFrameCapture: the hand-over of captured samples between the thread that
// runs the block and the interpreter thread.
#include "ruby/ScriptFrames.h"

#include <algorithm>

CFrameCapture::CFrameCapture(int maxSamples)
{
    m_samples.reserve(static_cast<size_t>(std::max(maxSamples, 0)));
}

void CFrameCapture::Publish(const float* pRing, int ringLength, int write, int count)
{
    count = std::min(count, ringLength);
    if (count < 1 || !pRing || write < 0 || write > ringLength)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_samples.resize(static_cast<size_t>(count));
    const int start = write - count;
    if (start < 0)
    {
        // The oldest part wraps from the end of the ring.
        std::copy(pRing + ringLength + start, pRing + ringLength, m_samples.begin());
        std::copy(pRing, pRing + write, m_samples.begin() - start);
    }
    else
        std::copy(pRing + start, pRing + write, m_samples.begin());
    m_serial.fetch_add(1, std::memory_order_release);
}

bool CFrameCapture::TakeNewer(uint64_t* pSerial, std::vector<float>& out) const
{
    if (m_serial.load(std::memory_order_acquire) == *pSerial)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    out.assign(m_samples.begin(), m_samples.end());
    *pSerial = m_serial.load(std::memory_order_relaxed);
    return true;
}

uint64_t CFrameCapture::GetSerial() const
{
    return m_serial.load(std::memory_order_acquire);
}

