// Video Save (600): records the frames arriving at Src into an AVI file
// between Start and Stop; Rec tells whether a file is open. Main thread.
#pragma once
#include "components/io/vision/OpenCVBase.h"

#include <cstdint>
#include <memory>

class CInstFactory;
class VideoFileWriter;

class CInstVideoSave : public CInstOpenCVBase
{
public:
    CInstVideoSave(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstVideoSave() override;

    CString GetDisplayName() override { return "Video Save"; }
    CString GetDescription() override { return "Records and saves a video out to an AVI file"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int /*inIndex*/) override { return false; }

    bool IsRecording() const;

private:
    void Start();
    void WriteCurrentFrame();

    std::unique_ptr<VideoFileWriter> m_pWriter;    // open while recording
};

// The codec code of the Codec text: "IYUV" for an empty text or one of 1
// to 3 characters, -1 for a text that reads as -1 (ask for a compressor),
// else the first four characters (the first in the lowest byte).
int32_t VideoCodecFromText(const CString& codec);

void RegisterVideoSaveKinds(CInstFactory& factory);
