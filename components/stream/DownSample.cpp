// CInstOSdown: the two-turn loop of the per-sample section. The bytes are
// written here rather than assembled: the loop must enclose code that the
// input writes between its head and its tail.
#include "components/stream/DownSample.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"

namespace
{
constexpr int kSampleSection = 1;

void AppendInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(v >> shift));
}
}

std::vector<uint8_t> DownSampleHead()
{
    // push rax; mov eax,2; push rax (the loop starts at this last push)
    return { 0x50, 0xB8, 0x02, 0x00, 0x00, 0x00, 0x50 };
}

std::vector<uint8_t> DownSampleTail(int upstreamBytes, int32_t in, int32_t out)
{
    // pop rax; dec eax; cmp eax,0
    std::vector<uint8_t> bytes { 0x58 };
    // FF C8: in long mode 0x48 is a REX prefix, not "dec eax", and the
    // count would never reach 0.
    bytes.insert(bytes.end(), { 0xFF, 0xC8 });
    bytes.insert(bytes.end(), { 0x3D, 0x00, 0x00, 0x00, 0x00 });
    // jne back to the loop start, the head's last push (each turn pushes
    // the count and pops it after the upstream code): relative to the end
    // of this instruction.
    const int afterJump = 1 + upstreamBytes + int(bytes.size()) + 6;
    bytes.insert(bytes.end(), { 0x0F, 0x85 });
    AppendInt32(bytes, -afterJump);
    // pop rax; movaps xmm0,[rbp+in]; movaps [rbp+out],xmm0
    bytes.push_back(0x58);
    bytes.insert(bytes.end(), { 0x0F, 0x28, 0x85 });
    AppendInt32(bytes, in);
    bytes.insert(bytes.end(), { 0x0F, 0x29, 0x85 });
    AppendInt32(bytes, out);
    return bytes;
}

CInstOSdown::CInstOSdown(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
}

void CInstOSdown::R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                              int /*outIndex*/)
{
    if (!FirstCodeStageVisit(passId, section))
        return;
    CInstInput* pInput = GetInputCount() > 0 ? GetInputAt(0) : nullptr;
    if (section != kSampleSection)
    {
        if (pInput)
            pInput->R2L_Compile(passId, dataBase, section, pCode, writePos);
        return;
    }
    const int32_t in = pInput ? pInput->R2L_GetOffset() : 0;
    const int32_t out = R2L_GetOffset(0);
    for (uint8_t b : DownSampleHead())
        pCode[writePos++] = b;
    const int upstreamStart = writePos;
    if (pInput)
        pInput->R2L_Compile(passId, dataBase, section, pCode, writePos);
    for (uint8_t b : DownSampleTail(writePos - upstreamStart, in, out))
        pCode[writePos++] = b;
}

int CInstOSdown::R2L_GetCodeSize(uint32_t passId, int section, int /*outIndex*/)
{
    if (!FirstCodeStageVisit(passId, section))
        return 0;
    CInstInput* pInput = GetInputCount() > 0 ? GetInputAt(0) : nullptr;
    const int upstream = pInput ? pInput->R2L_GetCodeSize(passId, section) : 0;
    return upstream + (section == kSampleSection ? kOwnBytes : 0);
}

static const CInstClassRow s_downSampleClasses[] =
{
    { "CInstOSdown", &CreateInst<CInstOSdown> },    // 368
};

void RegisterDownSampleKinds(CInstFactory& factory)
{
    factory.AddClasses(s_downSampleClasses);
}
