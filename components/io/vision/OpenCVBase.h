// The bases of the image components. Frames travel on Bitmap links as
// matrices (R2L_GetImage) with a drawing-layer view next to them
// (R2L_GetBitmap); both stay the producer's and are valid until its next
// step. A consumer that keeps a frame longer shares or copies it.
#pragma once
#include "core/Inst.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <string>

// Every component that uses the image library: the start-up check of
// missing libraries asks NeedsOpenCV.
class CInstOpenCVBase : public CInst
{
public:
    using CInst::CInst;
    bool NeedsOpenCV() override { return true; }
};

// One image in (input 0), one image out (output 0): a trigger on input 0
// runs a step and passes the trigger on; a pull before the first step
// computes one (unless the kind says its steps must not run on a pull).
class CInstOpenCVProcessor : public CInstOpenCVBase
{
public:
    using CInstOpenCVBase::CInstOpenCVBase;
    ~CInstOpenCVProcessor() override;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;
    cv::Mat* R2L_GetImage(uint32_t triggerId, int outIndex) override;

    // One step: fetch input 0, let the kind compute the output (or drop it
    // when no image came), renew the view.
    virtual void ProcessFrame(uint32_t triggerId);
    virtual bool ComputesOnPull() { return true; }
    // pOutput is null for a component outside a document; the kind may
    // re-make it to any size and type.
    virtual void ProcessImage(const cv::Mat& /*input*/, cv::Mat* /*pOutput*/) {}
    // The view is made from the output image when it is next pulled, so a
    // step whose view nobody reads costs no copy.
    void RebuildBitmap();

protected:
    cv::Mat* GetOutputImage() const { return m_pOutputImage; }
    // Makes an empty output image when there is none (inside a document).
    cv::Mat* EnsureOutputImage();
    void DropOutputImage();

private:
    cv::Mat* m_pOutputImage = nullptr;
    std::unique_ptr<gfx::Bitmap> m_pOutputView;
    bool m_viewStale = false;
};

// The shared reporter of errors the image library raises inside a step:
// "OpenCV Error: <text>" in one message box per process, then silence (a
// broken frame source would otherwise raise one box per frame).
void ReportOpenCvError(CInst* pInst, const std::string& text);
// Lets the next error show its message again (tests).
void ResetOpenCvErrorReport();
