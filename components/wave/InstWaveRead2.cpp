// Wave Read (451) and Wave Read Hop (532): template texts per variant, the
// copy and its patching, and the hop.
#include "components/wave/InstWaveRead2.h"

#include "asm/Code.h"
#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <cstring>

// Steps byte by byte because operands in machine code have no alignment, and uses memcpy for the
// same reason. After a match the index moves past the four bytes just written, so the new value is
// not searched. A size below 4 gives 0.
int PatchPlaceholder(uint8_t* pBytes, int size, uint32_t placeholder, uint32_t value)
{
    int count = 0;
    for (int at = 0; at + 4 <= size; at++)
    {
        uint32_t word;
        std::memcpy(&word, pBytes + at, 4);
        if (word != placeholder)
            continue;
        std::memcpy(pBytes + at, &value, 4);
        at += 3;
        count++;
    }
    return count;
}

namespace
{
// The pushes are part of the declarations, so they run before any jump to "end" and match the pops
// in kTail.
const char* const kDeclarations = "float waveindex=0;\r\nfloat protected=0;\r\nfloat zero=0;\r\npush eax;\r\npush ebx;\r\n";

// The null check and the clamp against the bound (both addresses are
// placeholders).
CString CheckAndClamp()
{
    // Patch depends on this order: the first address is that of the data pointer, the second that
    // of the bound. Another address load placed between or before them would receive the wrong
    // value.
    return "mov eax,286331153;\r\nmov eax,[eax];\r\ncmp eax,0;\r\njz end;"
           "mov eax,286331153;\r\nmovaps xmm0,in1;\r\nminps xmm0,[eax];\r\nmaxps xmm0,zero;\r\n";
}

CString X87Conversion()
{
    // Used where cvtps2dq is not: the lanes are spilled to memory and converted singly.
    CString text = "movaps protected,xmm0;\r\n";
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld protected[%d];\r\nfistp waveindex[%d];\r\n", lane, lane);
    return text;
}

// Per lane: data + (index << 3): left to out0, the next float to out1; or
// data + (index << 2) to both.
CString LaneLoads(bool stereo)
{
    CString text;
    for (int lane = 0; lane < 4; lane++)
    {
        // For mono, fst stores without popping and fstp then pops, so one load feeds both outputs
        // and the x87 stack ends level.
        text.AppendFormat("mov eax,waveindex[%d];\r\nshl eax,%d;\r\nmov ebx,eax;\r\nmov eax,286331153;\r\n"
                          "mov eax,[eax];\r\nadd eax,ebx;\r\nfld [eax];\r\n", lane, stereo ? 3 : 2);
        if (stereo)
            text.AppendFormat("fstp out0[%d];\r\nadd eax,4;\r\nfld [eax];\r\nfstp out1[%d];\r\n", lane, lane);
        else
            text.AppendFormat("fst out0[%d];\r\nfstp out1[%d];\r\n", lane, lane);
    }
    return text;
}

const char* const kTail = "end:pop ebx;\r\npop eax;\r\n";

// Process-wide templates; only ever copied.
std::shared_ptr<CCode> s_read2Templates[2];      // [stereo]
// Indexed by both choices that change the hop text. The hop itself needs no slot, since it is
// patched into each copy.
std::shared_ptr<CCode> s_hopTemplates[2][2];     // [stereo][sse2]
}

// ---- CInstPolyWaveRead2 ----

CInstPolyWaveRead2::CInstPolyWaveRead2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPolyWaveRead2(pSynth, pParent, pSymbol, x, y, true)
{
}

CInstPolyWaveRead2::CInstPolyWaveRead2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                       bool buildNow)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Float, true })
{
    // False when called for the hop reader: virtual calls made here would reach this class's
    // BuildText and TemplateSlot, so the derived constructor does the build.
    if (buildNow)
        SwitchVariant();
    RegisterAfterLoad();
}

CString CInstPolyWaveRead2::BuildText() const
{
    // Anything other than two channels is read as single floats, the same one going to both
    // outputs.
    const bool stereo = m_channels == 2;
    CString text = kDeclarations;
    text += CheckAndClamp();
    text += X87Conversion();
    text += LaneLoads(stereo);
    return text + kTail;
}

std::shared_ptr<CCode>* CInstPolyWaveRead2::TemplateSlot() const
{
    // The index must cover each choice BuildText makes, or a template compiled from a different
    // text would be reused.
    return &s_read2Templates[m_channels == 2 ? 1 : 0];
}

// The text holds placeholders where the other readers print their own addresses, so it is
// identical for all instances of a variant and can be compiled once. The addresses go into this
// instance's own copy, under the audio lock because the audio thread may be running it.
void CInstPolyWaveRead2::SwitchVariant()
{
    m_codeText = BuildText();
    std::shared_ptr<CCode>* pSlot = TemplateSlot();
    GetCode(pSlot);
    m_pTemplate = *pSlot;
    CGlobalAudioLock lock;
    if (CCode* pCode = OwnCode())
        Patch(pCode->GetStage(1), pCode->GetStageSize(1));
}

// Expects a copy that still has its placeholders. Run again on a patched one, the search below
// would count the null check first and a lane load second, and write the bound's address into that
// load.
void CInstPolyWaveRead2::Patch(uint8_t* pSection, int size)
{
    PatchPlaceholder(pSection, size, kAddressPlaceholder, LowAddress32(&m_data));
    // The first clamp operand is the bound's address: the data address was
    // written over every placeholder, so the bound's follows the null check.
    const uint32_t dataAddress = LowAddress32(&m_data);
    // "mov eax,<data>; mov eax,[eax]; cmp eax,0; jz end; mov eax,<bound>"
    // puts the bound's immediate after the second B8 opcode.
    int seen = 0;
    // Looks for the opcode 0xB8, mov eax with a constant, followed by the data address; the opcode
    // byte alone could also occur inside another instruction. The first match is the null check
    // and the second the clamp. Adding 4 plus the loop's own step passes the whole five-byte
    // instruction.
    for (int at = 0; at + 5 <= size; at++)
    {
        uint32_t word;
        if (pSection[at] != 0xB8)
            continue;
        std::memcpy(&word, pSection + at + 1, 4);
        if (word != dataAddress)
            continue;
        if (++seen == 2)
        {
            const uint32_t bound = LowAddress32(m_bound);
            std::memcpy(pSection + at + 1, &bound, 4);
            break;
        }
        at += 4;
    }
}

// ---- CInstPolyWaveReadHop ----

CInstPolyWaveReadHop::CInstPolyWaveReadHop(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPolyWaveRead2(pSynth, pParent, pSymbol, x, y, false)
{
    // By now virtual calls reach this class, so its own text, template slot and patching are used.
    SwitchVariant();
}

CString CInstPolyWaveReadHop::GetDescription()
{
    return "Similar to the Wave Read in that this reads samples from a wave and sends them to the left and right "
           "channels. However, for efficiency you may apply a hop to the lookup.\nThe hop is specified as a power "
           "of 2. 0=no hop, 1=lookup every 2 samples, 2=lookup every 4 and so on.\nAs with the Wave Read, if the "
           "supplied wave is mono the same sample is sent to each channel.";
}

uint32_t CInstPolyWaveReadHop::HopMask(int32_t hop)
{
    // Gives the low bits that must be zero for a lookup: hop 0 gives 0, hop 3 gives 7, and values
    // above 12 stay at 4095. A negative hop counts as 0.
    return (1u << std::clamp(hop, 0, 12)) - 1;
}

CString CInstPolyWaveReadHop::BuildText() const
{
    const bool stereo = m_channels == 2;
    CString text = kDeclarations;
    // The lookup runs when the masked bits of ECX are all zero: with hop 2 the mask is 3, so at 0,
    // 4, 8 and so on. Otherwise the jump skips the stores and the outputs are not written. A mask
    // of 0 lets each pass through.
    text += "mov eax,ecx;\r\nand eax,572662306;\r\ncmp eax,0;\r\njnz end;";
    text += CheckAndClamp();
    // cvtps2dq converts the four lanes in one step, so the copy through protected is not needed.
    text += HasSSE2() ? CString("cvtps2dq xmm0,xmm0;\r\nmovaps waveindex,xmm0;\r\n") : X87Conversion();
    if (stereo)
        text += LaneLoads(true);
    else
    {
        // The data pointer stays in EBX for the four lanes, so here EBX must not be used as
        // scratch as LaneLoads does.
        text += "mov eax,286331153;\r\nmov ebx,[eax];\r\n";
        for (int lane = 0; lane < 4; lane++)
            text.AppendFormat("mov eax,waveindex[%d];\r\nshl eax,2;\r\nadd eax,ebx;\r\nfld [eax];\r\n"
                              "fst out0[%d];\r\nfstp out1[%d];\r\n", lane, lane, lane);
    }
    return text + kTail;
}

std::shared_ptr<CCode>* CInstPolyWaveReadHop::TemplateSlot() const
{
    return &s_hopTemplates[m_channels == 2 ? 1 : 0][HasSSE2() ? 1 : 0];
}

void CInstPolyWaveReadHop::SwitchVariant()
{
    CInstPolyWaveRead2::SwitchVariant();
}

void CInstPolyWaveReadHop::Patch(uint8_t* pSection, int size)
{
    // The mask goes in first: an address written earlier could happen to equal the mask
    // placeholder and be overwritten.
    PatchPlaceholder(pSection, size, kHopMaskPlaceholder, HopMask(m_hop));
    CInstPolyWaveRead2::Patch(pSection, size);
}

bool CInstPolyWaveReadHop::ReadHop(uint32_t triggerId)
{
    // An id that is negative as a signed number is replaced by a fresh one for the pull. The raw
    // hop is stored; the clamping happens in HopMask.
    const uint32_t id = static_cast<int32_t>(triggerId) < 0 ? NewTriggerId() : triggerId;
    const int32_t hop = GetInputAt(2)->R2L_GetInt(id);
    if (hop == m_hop)
        return false;
    m_hop = hop;
    return true;
}

void CInstPolyWaveReadHop::AfterDuplicate()
{
    // The buffer comes first, which may already switch the variant for a new channel count; a
    // changed hop then builds and patches once more.
    UpdateFromMem();
    if (ReadHop(NewTriggerId()))
    {
        SwitchVariant();
        RecompileAndRelink();
    }
}

void CInstPolyWaveReadHop::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 2)
    {
        // An unchanged hop stops here, because the mask is part of the code and a change means a
        // recompile that clears the voices.
        if (ReadHop(triggerId))
        {
            SwitchVariant();
            RecompileAndRelink();
        }
        return;
    }
    CInstPolyWaveRead2::L2R_TriggerId(triggerId, inIndex);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPolyWaveRead2", &CreateInst<CInstPolyWaveRead2> },        // 451
    { "CInstPolyWaveReadHop", &CreateInst<CInstPolyWaveReadHop> },    // 532
};
}

void RegisterSharedWaveReadKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
