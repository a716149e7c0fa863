/*
 * Passes each frame that arrives on to the window code and keeps a shared reference to it for
 * later pulls. The holder m_pShown is made on the first trigger that finds a synth and the
 * library, then reused until the destructor deletes it.
 */
#include "components/io/vision/ImageShow.h"

#include "components/io/vision/ImageShowWindow.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "platform/vision/Frames.h"

CInstImShow::~CInstImShow()
{
    vision::DeleteFrame(m_pShown);
}

void CInstImShow::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0)
        return;
    const cv::Mat* pImage = GetInputConnector(0)->R2L_GetImage(triggerId);
    const CString name = GetInputConnector(1)->R2L_GetString(triggerId);
    if (!m_pShown && GetSynth() && CheckOpenCvDlls(true, true))
        m_pShown = vision::NewFrame();
    if (!pImage || !m_pShown)
        return;
    vision::ShareFrame(*m_pShown, *pImage);
    m_hasImage = true;
    ShowFrameInWindow(name, *m_pShown);
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

cv::Mat* CInstImShow::R2L_GetImage(uint32_t /*triggerId*/, int /*outIndex*/)
{
    // The holder can exist before any image has come, so m_hasImage tells whether it holds a
    // frame.
    return m_hasImage ? m_pShown : nullptr;
}
