/*
 * Records the frames on input 0 to an AVI file. A trigger on Start opens the file from the current
 * frame and settings, each trigger on the source input appends a frame while the file is open, and
 * Stop closes it. The writer's open state is the only record of whether a recording runs, and the
 * output reports it.
 */
#include "components/io/vision/VideoSave.h"

#include "components/io/vision/InputImage.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "platform/file/PosixPath.h"
#include "platform/vision/Frames.h"
#include "platform/vision/VideoFileWriter.h"
#include "settings/AppFolders.h"

#include <cstdlib>

namespace
{
enum EInput
{
    kSrc = 0,
    kPath = 1,
    kCodec = 2,
    kRate = 3,
    kStart = 4,
    kStop = 5,
};
constexpr int kDefaultRate = 30;
}

// Empty text and text under four characters give IYUV, and longer text gives the code of its first
// four characters, so "MJPGx" counts as MJPG.
int32_t VideoCodecFromText(const CString& codec)
{
    const std::string& text = codec.Std();
    if (text.empty())
        return FourCharCode('I', 'Y', 'U', 'V');
    // Tested before the length, since "-1" has only two characters. atoi reads just the leading
    // number, so "-1 abc" gives -1 as well.
    if (std::atoi(text.c_str()) == -1)
        return -1;
    if (text.size() < 4)
        return FourCharCode('I', 'Y', 'U', 'V');
    return FourCharCode(text[0], text[1], text[2], text[3]);
}

CInstVideoSave::CInstVideoSave(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOpenCVBase(pSynth, pParent, pSymbol, x, y), m_pWriter(std::make_unique<VideoFileWriter>())
{
}

CInstVideoSave::~CInstVideoSave() = default;    // the writer finishes the file

bool CInstVideoSave::IsRecording() const
{
    return m_pWriter->IsOpen();
}

bool CInstVideoSave::R2L_GetBoolean(uint32_t /*triggerId*/, int /*outIndex*/)
{
    return IsRecording();
}

void CInstVideoSave::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Path, codec and rate do nothing when triggered; Start reads them, so a change takes effect
    // with the next recording.
    if (inIndex != kSrc && inIndex != kStart && inIndex != kStop)
        return;
    if (!CheckOpenCvDlls(true, true) || !GetSynth())
        return;
    switch (inIndex)
    {
    case kSrc:
        WriteCurrentFrame();
        break;
    case kStart:
        Start();
        // Triggered even when Start opened nothing; the receiver pulls the output to learn the
        // state.
        GetOutputAt(0)->L2R_TriggerId(triggerId);
        break;
    case kStop:
        m_pWriter->Release();
        GetOutputAt(0)->L2R_TriggerId(triggerId);
        break;
    }
}

void CInstVideoSave::WriteCurrentFrame()
{
    // Checked before the fetch, so no frame is pulled from upstream while nothing is being
    // recorded.
    if (!IsRecording())
        return;
    InputImage frame;
    frame.Fetch(this, NewTriggerId(), kSrc);
    // A step without an image is skipped and the recording goes on.
    if (frame.Get())
        m_pWriter->Write(*frame.Get());
}

void CInstVideoSave::Start()
{
    // Ends a running recording first. Every early return below therefore leaves the component not
    // recording.
    m_pWriter->Release();
    InputImage frame;
    frame.Fetch(this, NewTriggerId(), kSrc);
    // The file's frame size comes from this frame, so without one there is nothing to open.
    if (!frame.Get())
        return;
    CString path = GetInputAt(kPath)->R2L_GetString(NewTriggerId());
    const CString codecText = GetInputAt(kCodec)->R2L_GetString(NewTriggerId());
    int rate = GetInputAt(kRate)->R2L_GetInt(NewTriggerId());
    const int32_t codec = VideoCodecFromText(codecText);
    // Zero and negative rates become 30.
    if (rate <= 0)
        rate = kDefaultRate;
    if (path.IsEmpty())
        return;
    // Only AVI files: another extension (also ".AVI") records nothing.
    const CString extension = SplitFileExtension(path);
    if (!extension.IsEmpty() && extension != ".avi")
        return;
    path += ".avi";
    const vision::FrameShape shape = vision::ShapeOf(*frame.Get());
    // Width is the column count and height the row count. The frame that set the size is also
    // written as the first one, so the recording doesn't wait for the next trigger.
    if (m_pWriter->Open(MapToPosixPath(path.Std().c_str()), codec, static_cast<double>(rate), shape.cols, shape.rows))
        m_pWriter->Write(*frame.Get());
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstVideoSave", &CreateInst<CInstVideoSave> },    // 600
};
}

void RegisterVideoSaveKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
