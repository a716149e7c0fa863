// The image on one input of an image component, for the length of a step:
// the upstream frame itself, or a frame made (and owned) here from an
// upstream that offers only a drawing-layer bitmap.
#pragma once
#include <cstdint>

class CInst;
namespace cv
{
class Mat;
}

class InputImage
{
public:
    InputImage() = default;
    ~InputImage() { Release(); }
    InputImage(const InputImage&) = delete;
    InputImage& operator=(const InputImage&) = delete;

    // Reads input inIndex of pInst: the first link's frame, else its bitmap
    // converted, else nothing.
    void Fetch(CInst* pInst, uint32_t triggerId, int inIndex);
    // Frees a converted frame; empties.
    void Release();

    cv::Mat* Get() const { return m_pImage; }
    bool IsOwned() const { return m_owned; }

private:
    cv::Mat* m_pImage = nullptr;
    bool m_owned = false;
};
