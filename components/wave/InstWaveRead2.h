// The readers with shared patched code: Wave Read (451) and Wave Read Hop
// (532). Each class and variant (stereo, mono) assembles its text once per
// process; an instance copies that template and writes its own addresses
// over the placeholders in the copy.
#pragma once
#include "components/wave/InstWaveRead.h"

#include <memory>

// The placeholder numbers the template texts carry.
constexpr uint32_t kAddressPlaceholder = 0x11111111u;      // 286331153
constexpr uint32_t kHopMaskPlaceholder = 0x22222222u;      // 572662306

// Replaces every 32-bit little-endian occurrence of placeholder in the
// bytes by value; answers how many it replaced.
int PatchPlaceholder(uint8_t* pBytes, int size, uint32_t placeholder, uint32_t value);

// ---- CInstPolyWaveRead2 ----
class CInstPolyWaveRead2 : public CInstWaveReaderBase
{
public:
    CInstPolyWaveRead2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Read"; }
    CString GetDescription() override
    {
        return "Reads samples from a wave and sends them to the left and right channels. If the supplied wave is "
               "mono the same sample is sent to each channel.";
    }

    // The template this instance copied (tests compare them).
    const CCode* GetTemplate() const { return m_pTemplate.get(); }

protected:
    // buildNow false: a subclass builds its own variant once complete.
    CInstPolyWaveRead2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool buildNow);
    int32_t Bound(int32_t size, int32_t channels) const override { return (channels == 2 ? size >> 3 : size >> 2) - 1; }
    CString BuildText() const override;
    // Text with placeholders, template copy, then this instance's values.
    void SwitchVariant() override;
    virtual std::shared_ptr<CCode>* TemplateSlot() const;
    virtual void Patch(uint8_t* pSection, int size);

    std::shared_ptr<CCode> m_pTemplate;     // kept: the copy's source
};

// ---- CInstPolyWaveReadHop ----
class CInstPolyWaveReadHop : public CInstPolyWaveRead2
{
public:
    CInstPolyWaveReadHop(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void AfterDuplicate() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Wave Read Hop"; }
    CString GetDescription() override;

    // 2^h - 1 with h the hop clamped to 0..12.
    static uint32_t HopMask(int32_t hop);
    int32_t GetHop() const { return m_hop; }

protected:
    CString BuildText() const override;
    void SwitchVariant() override;
    std::shared_ptr<CCode>* TemplateSlot() const override;
    void Patch(uint8_t* pSection, int size) override;

private:
    // Pulls the hop; true when it changed.
    bool ReadHop(uint32_t triggerId);

    int32_t m_hop = 0;      // as pulled, unclamped
};

void RegisterSharedWaveReadKinds(CInstFactory& factory);
