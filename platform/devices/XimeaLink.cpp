/*
 * Simulates a camera in memory. OpenXimeaLink hands out a link whose GetImage draws a moving ramp
 * from the size and format SetParam last accepted. Open and close counts, sent parameters and the
 * one-shot timeout sit in one process-wide state under a mutex, which the SimulatedXimea functions
 * read, arm and clear. Picture settings, frame count and pixels belong to each link and are not
 * locked.
 */
#include "platform/devices/XimeaLink.h"

#include <cstring>
#include <mutex>

namespace
{
struct CSimulatedState
{
    std::mutex mutex;
    std::vector<SimulatedXimea::Param> params;
    int opens = 0;
    int closes = 0;
    bool timeOutNext = false;
};

CSimulatedState& State()
{
    static CSimulatedState s_state;
    return s_state;
}

// Draws a diagonal ramp in the size and format last asked for (64 x 48,
// mono, until the parameters say otherwise).
class CSimulatedXimea : public CXimeaLink
{
public:
    CSimulatedXimea()
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        ++State().opens;
    }
    ~CSimulatedXimea() override
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        ++State().closes;
    }

    void SetParam(const char* name, const void* value, int size, ParamType type) override
    {
        SimulatedXimea::Param param;
        param.name = name;
        param.isFloat = type == kParamFloat;
        if (size == 4 && param.isFloat)
            std::memcpy(&param.floatValue, value, 4);
        else if (size == 4)
            std::memcpy(&param.intValue, value, 4);
        // Runs before the lock because it changes only this link's own members.
        Apply(param);
        std::lock_guard<std::mutex> lock(State().mutex);
        State().params.push_back(param);
    }

    bool GetImage(int /*timeoutMs*/, XimeaImage* image) override
    {
        {
            // The inner scope frees the mutex before the drawing starts.
            std::lock_guard<std::mutex> lock(State().mutex);
            if (State().timeOutNext)
            {
                State().timeOutNext = false;
                return false;
            }
        }
        // Formats 0 to 3 take 1 to 4 bytes a pixel, so width 64 in format 2 gives rows of 192
        // bytes.
        const int bytes = m_format + 1;
        m_pixels.assign(size_t(m_width) * size_t(m_height) * size_t(bytes), 0);
        // x counts bytes, and x / bytes gives each byte of a pixel the same value: format 2, x 7,
        // y 3, frame 1 gives 2 + 3 + 1 = 6. Sums above 255 wrap.
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width * bytes; ++x)
                m_pixels[size_t(y) * size_t(m_width * bytes) + size_t(x)] = uint8_t(x / bytes + y + m_frame);
        ++m_frame;
        image->buffer = m_pixels.data();
        image->width = m_width;
        image->height = m_height;
        image->format = m_format;
        return true;
    }

    std::string BackEndName() const override { return "simulated"; }

private:
    // A value out of range leaves the earlier setting, though SetParam still records it.
    void Apply(const SimulatedXimea::Param& param)
    {
        if (param.name == "width" && param.intValue > 0 && param.intValue <= 4096)
            m_width = param.intValue;
        else if (param.name == "height" && param.intValue > 0 && param.intValue <= 4096)
            m_height = param.intValue;
        else if (param.name == "imgdataformat" && param.intValue >= 0 && param.intValue <= 3)
            m_format = param.intValue;
    }

    int m_width = 64;
    int m_height = 48;
    int m_format = 0;
    int m_frame = 0;
    std::vector<uint8_t> m_pixels;
};
}

std::unique_ptr<CXimeaLink> OpenXimeaLink(int /*camera*/, bool simulated)
{
    if (!simulated)
        return nullptr;
    return std::make_unique<CSimulatedXimea>();
}

namespace SimulatedXimea
{
std::vector<Param> SentParams()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().params;
}

int Opens()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().opens;
}

int Closes()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().closes;
}

void TimeOutNextImage()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().timeOutNext = true;
}

// Open links live on: one opened before and closed after a Reset leaves Opens at 0 and Closes at
// 1.
void Reset()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().params.clear();
    State().opens = 0;
    State().closes = 0;
    State().timeOutNext = false;
}
}
