// The Ximea camera's seam: open a camera by number, set named parameters
// (4-byte integers or floats), fetch the next image, close. The back end is
// the simulated camera (tests and computers without the camera; it names
// itself "simulated"); the vendor's library is not wrapped yet, so without
// the simulation no camera opens.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An image as the camera hands it out: its pixels stay the link's until
// the next GetImage or Close. Formats: 0 8-bit mono, 1 16-bit, 2 24-bit,
// 3 32-bit; rows (format + 1) x width bytes apart.
struct XimeaImage
{
    const uint8_t* buffer = nullptr;
    int width = 0;
    int height = 0;
    int format = 0;
};

class CXimeaLink
{
public:
    enum ParamType
    {
        kParamInt = 0,
        kParamFloat = 1,
    };

    virtual ~CXimeaLink() = default;
    // value points at 4 bytes of the type; the camera's answer is not kept.
    virtual void SetParam(const char* name, const void* value, int size, ParamType type) = 0;
    // False (nothing in *image) when no image came within timeoutMs.
    virtual bool GetImage(int timeoutMs, XimeaImage* image) = 0;
    virtual std::string BackEndName() const = 0;
};

// The camera of that number, simulated when simulated is set; null when it
// does not open.
std::unique_ptr<CXimeaLink> OpenXimeaLink(int camera, bool simulated);

// The simulated cameras, process-wide (tests drive them).
namespace SimulatedXimea
{
struct Param
{
    std::string name;
    bool isFloat = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
};
// Every parameter set since the last Reset, oldest first.
std::vector<Param> SentParams();
// Cameras opened and closed since the last Reset.
int Opens();
int Closes();
// The next GetImage times out (once).
void TimeOutNextImage();
void Reset();
}
