// Web Cam (648): grabs frames from a camera (platform/vision/Camera.h), or
// from the simulated camera while the settings simulate the devices. Each
// frame is a matrix of its own: a consumer that shares one keeps it when
// the next is grabbed.
#pragma once
#include "components/io/vision/OpenCVBase.h"

#include <memory>

namespace vision
{
class CCamera;
}

class CInstCapture : public CInstOpenCVProcessor
{
public:
    CInstCapture(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstCapture() override;

    CString GetDisplayName() override { return "Web Cam"; }
    CString GetDescription() override { return "Captures an image from the default connected web cam connected"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int /*inIndex*/) override { return false; }
    void ProcessFrame(uint32_t triggerId) override;
    bool ComputesOnPull() override { return false; }

    bool IsOpen() const { return m_pCapture != nullptr; }
    // What is open ("simulated camera 0", "camera 1"); empty when closed.
    std::string DescribeCapture() const;

private:
    void Open();
    void Close();
    bool GrabInto(cv::Mat& output);

    std::unique_ptr<vision::CCamera> m_pCapture;
};
