// Haar Face Detect (596): a trained cascade, loaded once from the XML
// input's file, run over each frame that triggers input 0.
#pragma once
#include "components/io/vision/OpenCVBase.h"
#include "core/Area.h"

#include <memory>

namespace vision
{
class CCascadeDetector;
}

class CInstHaarCascade : public CInstOpenCVBase
{
public:
    CInstHaarCascade(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstHaarCascade() override;

    CString GetDisplayName() override { return "Haar Face Detect"; }
    CString GetDescription() override { return "Finds faces in an image using the Haar Cascade Classifier algorithm"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

    // The detection flags of the Prune and Single inputs.
    static int FlagsOf(bool prune, bool single);

private:
    void Detect();

    Area m_area;
    int m_count = 0;
    std::unique_ptr<vision::CCascadeDetector> m_pCascade;
};
