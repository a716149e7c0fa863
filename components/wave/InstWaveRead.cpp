// The per-instance sample readers: their code texts, bounds and the
// following of the buffer on input 0.
#include "components/wave/InstWaveRead.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/mem/LowMemory.h"

#include <cstring>

namespace
{
// Gives an address as the signed number that "%d" prints into the code text. An address from
// 0x80000000 up prints as negative but keeps the same 32 bits.
int Operand(const void* p)
{
    return static_cast<int32_t>(LowAddress32(p));
}

// Declarations, register saves, the null check and the bound's address in
// EAX. "jz end;" runs straight into the next line.
CString ReaderHead(const char* declarations, const uint32_t* pData, const uint32_t* pBound)
{
    CString text = declarations;
    text += "push eax;\r\npush ebx;\r\n";
    // The text holds the address of m_data and not its value: the first mov loads that address,
    // the second the pointer stored there. Follow can therefore switch buffers without touching
    // the code. A zero pointer jumps to the tail, past the stores, and leaves the outputs
    // unwritten.
    text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\ncmp eax,0;\r\njz end;", Operand(pData));
    text.AppendFormat("mov eax,%d;\r\n", Operand(pBound));
    return text;
}

// Index lanes clamped to 0..bound (bound at [EAX]) and made integers.
CString FloatClamp()
{
    // Limits first to the bound, then to zero: with a bound of 999, 1500.7 gives 999 and -3 gives
    // 0. A NaN index becomes the bound, because minps returns its second operand when either one
    // is NaN.
    CString text = "movaps xmm0,in1;\r\nminps xmm0,[eax];\r\nmaxps xmm0,zero;\r\nmovaps protected,xmm0;\r\n";
    // The x87 unit converts one value at a time, hence the trip through memory for each lane.
    // fistp rounds by the current rounding mode, to nearest by default, so 2.6 reads sample 3.
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld protected[%d];\r\nfistp waveindex[%d];\r\n", lane, lane);
    return text;
}

// The integer clamp: two selects from pcmpgtd masks, joined by addps.
CString IntClamp()
{
    // The first mask is set where the bound exceeds the index: against a bound of 99, index 40
    // selects itself and index 120 selects the bound. The second is set where that result is above
    // zero, so -5 selects zero. The input lanes are taken as integers, with no conversion, so the
    // bound has to be stored as an integer too.
    return "movaps xmm0,[eax];movaps xmm1,in1;movaps xmm2,xmm0;movaps xmm3,xmm1;pcmpgtd xmm0,xmm1;"
           "movaps xmm4,xmm0;andnps xmm0,xmm2;andps xmm4,xmm3;addps xmm0,xmm4;"
           "movaps xmm1,zero;movaps xmm2,xmm0;movaps xmm3,xmm1;pcmpgtd xmm0,xmm1;"
           "movaps xmm4,xmm0;andps xmm0,xmm2;andnps xmm4,xmm3;addps xmm0,xmm4;movaps waveindex,xmm0;\r\n";
}

// EAX = data + (index lane << shift).
CString LaneDataAddress(int lane, int shift, const uint32_t* pData)
{
    // The shift is the log2 of the step in bytes: 0 for bytes, 2 for single floats, 3 for stereo
    // frames. Index 10 with shift 3 lies 80 bytes into the data. EBX is used as scratch, which is
    // why the head saves it.
    CString text;
    text.AppendFormat("mov eax,waveindex[%d];\r\n", lane);
    if (shift > 0)
        text.AppendFormat("shl eax,%d;\r\n", shift);
    text.AppendFormat("mov ebx,eax;\r\nmov eax,%d;\r\nmov eax,[eax];\r\nadd eax,ebx;\r\n", Operand(pData));
    return text;
}

// Target of the null check's jump. The pops mirror the two pushes in ReaderHead, so a body that
// pushes anything must pop it again before it gets here.
const char* const kTail = "end:pop ebx;\r\npop eax;\r\n";
}

// ---- CInstWaveReaderBase ----

CInstWaveReaderBase::CInstWaveReaderBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                         const CReaderKind& kind)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_kind(kind)
{
    // The 16-byte alignment is required: minps and movaps fault on a memory operand that is not
    // aligned. Low memory keeps the address within the 32 bits the code text can hold.
    m_bound = static_cast<uint32_t*>(LowCalloc(4, sizeof(uint32_t), 16));
}

CInstWaveReaderBase::~CInstWaveReaderBase()
{
    // Unregisters first, or the record would keep a pointer to a destroyed user.
    if (m_mem)
        m_mem->RemoveUser(this);
    LowFree(m_bound);
}

// Left to the constructors of the concrete classes, since BuildText is pure virtual here and a
// call from the base constructor could not reach the subclass's version.
void CInstWaveReaderBase::BuildCode()
{
    m_codeText = BuildText();
    RebuildCode();
    RegisterAfterLoad();
}

void CInstWaveReaderBase::AfterDuplicate()
{
    // Repeats the type requests for the asked inputs, then picks up the buffer. Reset takes this
    // same path.
    if (m_kind.askType != 0)
    {
        for (int i = m_kind.firstAsked; i <= m_kind.lastAsked; i++)
            L2R_LinkChanged(NewTriggerId(), i);
    }
    UpdateFromMem();
}

void CInstWaveReaderBase::OnInputLinkChanged(int /*inIndex*/)
{
    UpdateFromMem();
}

void CInstWaveReaderBase::L2R_LinkChanged(uint32_t passId, int inIndex)
{
    // Links in the asked range are answered with a type request upstream and do not reach the base
    // class; the others take the normal route.
    if (m_kind.askType != 0 && inIndex >= m_kind.firstAsked && inIndex <= m_kind.lastAsked)
        GetInputAt(static_cast<short>(inIndex))->R2L_SetInOutType(NewTriggerId(), m_kind.askType);
    else
        CInstDynBase2::L2R_LinkChanged(passId, inIndex);
}

float CInstWaveReaderBase::R2L_GetFloat(uint32_t, int)
{
    // Integer readers answer with their bound converted to float. The stored word cannot be read
    // as a float directly, because its bits are those of an integer.
    return m_kind.boundType == EBound::Float ? GetFloatBound() : static_cast<float>(GetIntBound());
}

int CInstWaveReaderBase::R2L_GetInt(uint32_t, int)
{
    return m_kind.boundType == EBound::Int ? GetIntBound() : 0;
}

float CInstWaveReaderBase::GetFloatBound() const
{
    float value;
    // The bound is kept as raw 32-bit words, so its bits are copied into a float. Lane 0 is
    // enough, as WriteBound stores the same word in all four.
    std::memcpy(&value, m_bound, 4);
    return value;
}

int32_t CInstWaveReaderBase::GetIntBound() const
{
    return static_cast<int32_t>(m_bound[0]);
}

void CInstWaveReaderBase::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == 0)
        UpdateFromMem();
}

void CInstWaveReaderBase::Disable()
{
    CInstDynBase2::Disable();
    // The local copy is needed because DropMem compares its argument with m_mem and then clears
    // m_mem. With the member cleared, the pull in Enable follows the record again even if it is
    // the same one.
    if (MemBuffer* pMem = m_mem)
    {
        pMem->RemoveUser(this);
        DropMem(pMem);
    }
}

void CInstWaveReaderBase::Enable()
{
    CInstDynBase2::Enable();
    UpdateFromMem();
}

void CInstWaveReaderBase::UpdateFromMem()
{
    MemBuffer* pMem = GetInputAt(0)->R2L_GetMem(NewTriggerId());
    // Following the same record again would be wasted work, so repeated triggers and link changes
    // end here. A null pull goes on to Follow, which clears the pointer and bound.
    if (pMem && pMem == m_mem)
        return;
    Follow(pMem);
}

void CInstWaveReaderBase::Follow(MemBuffer* pMem)
{
    if (m_mem)
        m_mem->RemoveUser(this);
    m_mem = pMem;
    if (pMem)
        pMem->AddUser(this);
    // Held until the end so that pointer, size and bound change as one. RecompileAndRelink takes
    // the lock again inside this scope, so the lock has to allow nesting on one thread.
    CGlobalAudioLock lock;
    if (!pMem)
    {
        m_data = 0;
        m_size = 0;
        WriteBound(0);
        return;
    }
    // m_channels starts at 1, so a first mono record causes no rebuild while a first stereo one
    // does. It keeps its value when the record goes away, so the same layout coming back costs no
    // recompile.
    if (m_kind.rebuildsPerChannels && pMem->channels != m_channels)
    {
        m_channels = pMem->channels;
        ++m_variantSwitches;
        SwitchVariant();
        RecompileAndRelink();
    }
    // For the stereo reader, 4000 bytes give 500 frames and a bound of 499; 4 bytes give -1, which
    // is treated as no record.
    const int32_t bound = Bound(pMem->size, pMem->channels);
    // A record smaller than one step is read as no record: the code never
    // loads outside the block.
    m_data = bound >= 0 && pMem->data ? LowAddress32(pMem->data) : 0;
    m_size = m_data ? pMem->size : 0;
    WriteBound(m_data ? bound : 0);
}

void CInstWaveReaderBase::RecompileAndRelink()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->Recompile(true);
    CGlobalAudioLock lock;
    // One id is shared by all outputs, so the re-links belong to a single pass.
    const uint32_t id = NewTriggerId();
    for (int i = 0; i < GetOutputCount(); i++)
        GetOutputAt(static_cast<short>(i))->L2R_ReLink(id);
}

void CInstWaveReaderBase::SwitchVariant()
{
    // Follow stores the new m_channels before calling this, so a BuildText that depends on it sees
    // the new count.
    m_codeText = BuildText();
    RebuildCode();
}

void CInstWaveReaderBase::WriteBound(int32_t bound)
{
    m_limit = bound;
    // The word takes the format the clamp compares in: a bound of 499 is stored as 0x43F98000 for
    // a float reader and as 0x1F3 for an integer one. All four lanes get it because the clamp
    // works on four indices at once.
    uint32_t word = static_cast<uint32_t>(bound);
    if (m_kind.boundType == EBound::Float)
    {
        const float value = static_cast<float>(bound);
        std::memcpy(&word, &value, 4);
    }
    for (int lane = 0; lane < 4; lane++)
        m_bound[lane] = word;
}

void CInstWaveReaderBase::DropMem(MemBuffer* pBlock)
{
    // A call for a record that is no longer the held one is ignored, so it cannot clear the
    // pointer to its successor.
    if (!pBlock || pBlock != m_mem)
        return;
    CGlobalAudioLock lock;
    m_mem = nullptr;
    m_data = 0;
    m_size = 0;
    WriteBound(0);
}

// ---- The five readers ----

CInstPolyWaveReadMono::CInstPolyWaveReadMono(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Float, false, ConnPoly })
{
    // This kind asks the source of input 1 for ConnPoly, the default asked range being that one
    // input.
    BuildCode();
}

CString CInstPolyWaveReadMono::BuildText() const
{
    CString text = ReaderHead("float waveindex=0;\r\nfloat protected=0;\r\nfloat zero=0;\r\n", &m_data, m_bound);
    text += FloatClamp();
    for (int lane = 0; lane < 4; lane++)
    {
        // Shift 2, as the index counts single floats.
        text += LaneDataAddress(lane, 2, &m_data);
        text.AppendFormat("fld [eax];\r\nfstp out0[%d];\r\n", lane);
    }
    return text + kTail;
}

CInstPolyWaveRead::CInstPolyWaveRead(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Float, false, ConnPoly })
{
    BuildCode();
}

CString CInstPolyWaveRead::BuildText() const
{
    CString text = ReaderHead("float waveindex=0;\r\nfloat protected=0;\r\nfloat zero=0;\r\n", &m_data, m_bound);
    text += FloatClamp();
    for (int lane = 0; lane < 4; lane++)
    {
        // Shift 3, as the index counts frames of two floats. Index 10 reads the left sample at
        // byte 80 and the right one at byte 84.
        text += LaneDataAddress(lane, 3, &m_data);
        text.AppendFormat("fld [eax];\r\nfstp out0[%d];\r\nadd eax,4;\r\nfld [eax];\r\nfstp out1[%d];\r\n", lane, lane);
    }
    return text + kTail;
}

CInstPolyWaveReadInt::CInstPolyWaveReadInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Int, true })
{
    // The text is the same for any channel count; what differs is the bound, which Bound halves
    // for two channels.
    BuildCode();
}

CString CInstPolyWaveReadInt::BuildText() const
{
    CString text = ReaderHead("float waveindex=0;\r\nfloat protected=0;\r\nint zero=0;\r\nfloat ttt=0;\r\n", &m_data, m_bound);
    text += IntClamp();
    for (int lane = 0; lane < 4; lane++)
    {
        // The 32 bits are moved through EAX unchanged, so a float in the buffer arrives as its bit
        // pattern and not as a rounded number.
        text += LaneDataAddress(lane, 2, &m_data);
        text.AppendFormat("mov eax,[eax];\r\nmov out0[%d],eax;\r\n", lane);
    }
    return text + kTail;
}

CInstPolyWaveReadNibbles::CInstPolyWaveReadNibbles(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Int, true })
{
    BuildCode();
}

CString CInstPolyWaveReadNibbles::BuildText() const
{
    CString text = ReaderHead("float waveindex=0;\r\nfloat protected=0;\r\nint zero=0;\r\nfloat ttt=0;\r\n", &m_data, m_bound);
    text += IntClamp();
    for (int lane = 0; lane < 4; lane++)
    {
        // Masks the loaded word down to one byte and keeps it on the stack while the shift
        // destroys EAX: 0xA7 gives 10 on out0 and 7 on out1.
        text += LaneDataAddress(lane, 0, &m_data);
        text.AppendFormat("mov eax,[eax];\r\nand eax,255;\r\npush eax;\r\nshr eax,4;\r\nmov out0[%d],eax;\r\n"
                          "pop eax;\r\nand eax,15;\r\nmov out1[%d],eax;\r\n", lane, lane);
    }
    return text + kTail;
}

CInstPolyWaveReadByte::CInstPolyWaveReadByte(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Float, true })
{
    BuildCode();
}

CString CInstPolyWaveReadByte::BuildText() const
{
    CString text = ReaderHead("float waveindex=0;\r\nfloat protected=0;\r\nfloat zero=0;\r\nfloat ttt=0;\r\n", &m_data, m_bound);
    text += FloatClamp();
    for (int lane = 0; lane < 4; lane++)
    {
        // The byte goes through ttt because fild loads from memory and not from a register. A byte
        // of 200 comes out as 200.0, without scaling.
        text += LaneDataAddress(lane, 0, &m_data);
        text.AppendFormat("mov eax,[eax];\r\nand eax,255;\r\nmov ttt[%d],eax;\r\nfild ttt[%d];\r\nfstp out0[%d];\r\n",
                          lane, lane, lane);
    }
    return text + kTail;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPolyWaveReadMono", &CreateInst<CInstPolyWaveReadMono> },          // 349
    { "CInstPolyWaveRead", &CreateInst<CInstPolyWaveRead> },                  // 342
    { "CInstPolyWaveReadInt", &CreateInst<CInstPolyWaveReadInt> },            // 491
    { "CInstPolyWaveReadNibbles", &CreateInst<CInstPolyWaveReadNibbles> },    // 482
    { "CInstPolyWaveReadByte", &CreateInst<CInstPolyWaveReadByte> },          // 379
};
}

void RegisterWaveReadKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
