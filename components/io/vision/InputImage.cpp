#include "components/io/vision/InputImage.h"

#include "core/Inst.h"
#include "core/InstInput.h"
#include "platform/vision/FrameView.h"
#include "platform/vision/Frames.h"

void InputImage::Fetch(CInst* pInst, uint32_t triggerId, int inIndex)
{
    Release();
    CInstInput* pInput = pInst->GetInputConnector(inIndex);
    // An upstream that has no frame yet may answer an empty matrix: that is
    // no image, as null is (the library refuses empty frames).
    cv::Mat* pImage = pInput->R2L_GetImage(triggerId);
    if (pImage && !vision::IsEmptyFrame(*pImage))
    {
        m_pImage = pImage;
        return;
    }
    if (gfx::Bitmap* pBitmap = pInput->R2L_GetBitmap(triggerId))
    {
        m_pImage = vision::FrameFromBitmap(*pBitmap);
        m_owned = true;
    }
}

void InputImage::Release()
{
    if (m_owned)
        vision::DeleteFrame(m_pImage);
    m_pImage = nullptr;
    m_owned = false;
}
