// Image Show (649): shows each frame that arrives at input 0 in the window
// named by input 1, keeps a shared reference to it and offers it on
// output 0.
#pragma once
#include "components/io/vision/OpenCVBase.h"

class CInstImShow : public CInst
{
public:
    using CInst::CInst;
    ~CInstImShow() override;

    CString GetDisplayName() override { return "Image Show"; }
    CString GetDescription() override { return "Shows an image on a window"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    cv::Mat* R2L_GetImage(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int /*inIndex*/) override { return false; }
    bool NeedsOpenCV() override { return true; }

private:
    cv::Mat* m_pShown = nullptr;
    bool m_hasImage = false;
};
