// The sample readers with per-instance code: Wave Read mono (349) and
// stereo (342), Wave Read Int (491), Nibbles (482) and Byte (379). Their
// code reads the data pointer and the clamp bound through addresses of this
// component, so a new buffer rewrites two words and a bound, never the code.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/MemBuffer.h"

class CInstFactory;

// The shared state and buffer following of the readers (and the writers
// built on them). The pointer, size and bound change together under the
// global audio lock, which the audio callback holds for a whole block, so a
// block never sees half of a change.
class CInstWaveReaderBase : public CInstDynBase2, public CMemUser
{
public:
    ~CInstWaveReaderBase() override;

    void AfterDuplicate() override;
    void OnInputLinkChanged(int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Disable() override;
    void Enable() override;
    void Reset() override { AfterDuplicate(); }
    // The integer and nibble readers answer their bound.
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    // A link on an input of the asked range asks its upstream for a type.
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;

    void DropMem(MemBuffer* pBlock) override;
    // Pulls input 0 and follows the record.
    void UpdateFromMem();

    MemBuffer* GetHeldMem() const { return m_mem; }
    uint32_t GetDataAddress() const { return m_data; }
    int32_t GetHeldSize() const { return m_size; }
    // Lane 0 of the bound as the code reads it.
    float GetFloatBound() const;
    int32_t GetIntBound() const;
    // Times the code was rebuilt for another channel count.
    int GetVariantSwitches() const { return m_variantSwitches; }

protected:
    enum class EBound
    {
        Float,
        Int,
    };
    // Float bounds: the mono, stereo and byte readers, the mono and stereo
    // writers; Int: the integer and nibble readers, the byte writer.
    // rebuildsPerChannels: the code is rebuilt (and the engine recompiles)
    // when the record's channel count changes. askType, when not 0: a link
    // on inputs firstAsked..lastAsked asks its upstream to adopt that type.
    struct CReaderKind
    {
        EBound boundType;
        bool rebuildsPerChannels;
        int askType = 0;
        int firstAsked = 1;
        int lastAsked = 1;
    };
    CInstWaveReaderBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, const CReaderKind& kind);
    // The variant switch when the channel count changes: by default the
    // text is built again and compiled.
    virtual void SwitchVariant();
    // The engine recompiles with voices cleared; the outputs re-link.
    void RecompileAndRelink();

    // The largest index the code may read for a record (may be below 0:
    // smaller than one step, read as no record).
    virtual int32_t Bound(int32_t size, int32_t channels) const = 0;
    virtual CString BuildText() const = 0;
    // Called once the subclass is complete: builds and compiles the text.
    void BuildCode();

    // Read by the code at these addresses (the component is in low memory).
    uint32_t m_data = 0;
    int32_t m_size = 0;
    uint32_t* m_bound = nullptr;        // four lanes, 16-byte aligned, low memory
    int32_t m_limit = 0;                // writers: the largest index written
    int32_t m_channels = 1;

private:
    void Follow(MemBuffer* pMem);
    void WriteBound(int32_t bound);

    MemBuffer* m_mem = nullptr;
    CReaderKind m_kind;
    int m_variantSwitches = 0;
};

// ---- CInstPolyWaveReadMono ----
class CInstPolyWaveReadMono : public CInstWaveReaderBase
{
public:
    CInstPolyWaveReadMono(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Read"; }
    CString GetDescription() override { return "Reads one sample from a mono wave file"; }

protected:
    int32_t Bound(int32_t size, int32_t /*channels*/) const override { return (size >> 2) - 1; }
    CString BuildText() const override;
};

// ---- CInstPolyWaveRead ----
class CInstPolyWaveRead : public CInstWaveReaderBase
{
public:
    CInstPolyWaveRead(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Read"; }
    CString GetDescription() override { return "Reads two samples for left and right channels from a stereo wave file"; }

protected:
    int32_t Bound(int32_t size, int32_t /*channels*/) const override { return (size >> 3) - 1; }
    CString BuildText() const override;
};

// ---- CInstPolyWaveReadInt ----
class CInstPolyWaveReadInt : public CInstWaveReaderBase
{
public:
    CInstPolyWaveReadInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Read Int"; }
    CString GetDescription() override { return "Reads data from a mem in int size chunks (32 bit)"; }

protected:
    int32_t Bound(int32_t size, int32_t channels) const override { return (channels == 2 ? size >> 3 : size >> 2) - 1; }
    CString BuildText() const override;
};

// ---- CInstPolyWaveReadNibbles ----
class CInstPolyWaveReadNibbles : public CInstWaveReaderBase
{
public:
    CInstPolyWaveReadNibbles(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Read Nibbles"; }
    CString GetDescription() override { return "Reads data from a mem in byte (8 bit) size chunks and outpust this byte as two 4bit nibbles"; }

protected:
    int32_t Bound(int32_t size, int32_t channels) const override { return (channels == 2 ? size >> 1 : size) - 1; }
    CString BuildText() const override;
};

// ---- CInstPolyWaveReadByte ----
class CInstPolyWaveReadByte : public CInstWaveReaderBase
{
public:
    CInstPolyWaveReadByte(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Wave Read Byte"; }
    CString GetDescription() override { return "Reads data from a mem in byte (8 bit) size chunks"; }

protected:
    int32_t Bound(int32_t size, int32_t channels) const override { return (channels == 2 ? size >> 1 : size) - 1; }
    CString BuildText() const override;
};

void RegisterWaveReadKinds(CInstFactory& factory);
