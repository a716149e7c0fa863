// Ximea Camera (1024): grabs images from a Ximea industrial camera through
// its link (platform/devices/XimeaLink.h; the simulated camera while
// "Simulated Devices" is set) and offers them as a drawing-layer view only;
// image components convert it on input.
#pragma once
#include "core/Inst.h"
#include "platform/devices/XimeaLink.h"
#include "platform/graphics/Image.h"

#include <memory>

class CInstXimea : public CInst
{
public:
    using CInst::CInst;
    ~CInstXimea() override;

    CString GetDisplayName() override { return "Ximea Camera"; }
    CString GetDescription() override { return "Captures an image from any connected Ximea camera"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Linking a parameter input applies it at once; linking Camera, Open,
    // Close or Grab does nothing.
    bool TriggerOnConnect(int inIndex) override { return inIndex >= 4; }
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;

    virtual void Grab(uint32_t triggerId);

    bool IsOpen() const { return m_pDevice != nullptr; }
    // The value sent for the Sample input, and for the Format input.
    static int DownsamplingOf(int sample);
    static int FormatOf(int format);

private:
    void Open();
    // Drops the view (telling downstream when notify is set and there was
    // one) and closes the camera.
    void Close(bool notify);
    // Sends the parameter of input inIndex when that input is linked.
    void SendParameter(int inIndex, uint32_t triggerId);

    std::unique_ptr<CXimeaLink> m_pDevice;
    std::unique_ptr<gfx::Bitmap> m_pView;
};
