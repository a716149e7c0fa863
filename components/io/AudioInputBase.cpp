// Channel buffers, program text, leaving an engine slot, and the option-list
// base of ASIO In and Direct Sound In (program build, stream walks, output
// placement). Device choice and registration are in the components' files.
#include "components/io/AudioInputBase.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "codegen/CodeWalk.h"
#include "codegen/CompileEntry.h"
#include "core/InstOutput.h"
#include "settings/ProcessFlags.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
// Larger than any schematic: a damaged box width must not wrap the column.
constexpr float kMaxColumn = 255.0f;

// Addresses are below 2^31 (low memory), so %d shows them unsigned.
int AsOperand(uint32_t address)
{
    return static_cast<int32_t>(address);
}

// Everything but the limit: the reads, the advance, and after limitLines
// (which leave the limit in EBX, EBX pushed) the wrap.
CString AudioInputText(uint32_t readPosition, const std::vector<uint32_t>& buffers, int outputs,
                       const CString& limitLines)
{
    // The code names this address twice, to load the position and to store it back, so the
    // position has to stay where it is for as long as the built code can run.
    const int position = AsOperand(readPosition);
    CString text;
    // Leaves the read position in EAX as a byte offset: frame 5 becomes 20, as a float takes 4
    // bytes.
    text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\nshl eax,2;\r\n", position);
    // Stops at the shorter of the two: 2 outputs over 8 buffers give 2 lines, and 4 outputs over 2
    // buffers also give 2.
    const int lines = std::min(outputs, static_cast<int>(buffers.size()));
    for (int i = 0; i < lines; i++)
    {
        // The push and pop keep the byte offset in EAX for the next channel, since adding the
        // buffer address overwrites it.
        text.AppendFormat("push eax;\r\nadd eax,%d;\r\nfld [eax];\r\nfstp out%d[0];\r\npop eax;\r\n",
                          AsOperand(buffers[size_t(i)]), i);
    }
    text.AppendFormat("mov eax,%d;\r\ninc [eax];\r\n", position);
    text += limitLines;
    // The position has already advanced when it is compared. With a limit of 3 the frames read are
    // 0, 1, 2, then 3 is not below 3 and 0 is stored. A limit of 0 resets it after each sample, so
    // frame 0 is read again and again. Both paths meet at "end", where EBX gets back the value
    // pushed by limitLines.
    text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\ncmp eax,ebx;\r\njl end;mov eax,%d;\r\nmov [eax],0;\r\n"
                      "end:pop ebx;\r\n", position, position);
    return text;
}
}

// ---- CChannelBuffers

CChannelBuffers::CChannelBuffers(int channels, int frames)
    : m_channels(std::max(channels, 0)),
      m_frames(std::max(frames, 0)),
      m_pData(static_cast<float*>(LowCalloc(size_t(m_channels) * size_t(m_frames), sizeof(float))))
{
}

CChannelBuffers::~CChannelBuffers()
{
    LowFree(m_pData);
}

float* CChannelBuffers::Channel(int channel) const
{
    if (channel < 0 || channel >= m_channels)
        return nullptr;
    // Channels lie one after another: with 512 frames, channel 2 starts at float 1024.
    return m_pData + size_t(channel) * size_t(m_frames);
}

// With no channels the list is empty, and the program text then only advances and wraps the
// position.
std::vector<uint32_t> CChannelBuffers::Addresses() const
{
    std::vector<uint32_t> addresses;
    for (int c = 0; c < m_channels; c++)
        addresses.push_back(LowAddress32(Channel(c)));
    return addresses;
}

void CChannelBuffers::Zero()
{
    std::fill(m_pData, m_pData + size_t(m_channels) * size_t(m_frames), 0.0f);
}

int CChannelBuffers::CopyIn(int channel, const float* pSource, int frames)
{
    float* pTarget = Channel(channel);
    if (!pTarget)
        return 0;
    // The clamp keeps a long block from running into the next channel: 600 frames into 512 copy
    // 512. Frames past the count keep their earlier samples.
    const int count = std::clamp(frames, 0, m_frames);
    if (pSource)
        std::memcpy(pTarget, pSource, sizeof(float) * size_t(count));
    else
        std::fill(pTarget, pTarget + count, 0.0f);
    return count;
}

// ---- Program text

CString AudioInputTextWithLength(uint32_t readPositionAddress, uint32_t blockLengthAddress,
                                 const std::vector<uint32_t>& buffers, int outputs)
{
    CString limit;
    // The length is fetched from memory for each sample, so a new block length takes effect
    // without a rebuild.
    limit.Format("mov eax,%d;\r\npush ebx;\r\nmov ebx,[eax];\r\n", AsOperand(blockLengthAddress));
    return AudioInputText(readPositionAddress, buffers, outputs, limit);
}

// The limit is written into the text as a number, so changing it needs new text and a new build.
CString AudioInputTextWithLimit(uint32_t readPositionAddress, int limit, const std::vector<uint32_t>& buffers,
                                int outputs)
{
    CString lines;
    lines.Format("push ebx;\r\nmov ebx,%d;\r\n", limit);
    return AudioInputText(readPositionAddress, buffers, outputs, lines);
}

// ---- CAudioInputProgram (the walks of every component with compiled code,
// but for section 0: this program has no initialisation part)

void CAudioInputProgram::Rebuild(const CString& text, bool locked)
{
    auto build = [&]
    {
        m_codeText = text;
        // The old code goes before the new build starts, so a failed build leaves null and not
        // code that belongs to an earlier text.
        m_code.reset();
        CCodeTextError error;
        m_code = BuildCodeFromText(text, nullptr, 0, &error);
        m_buildError = m_code ? CString() : error.m_message;
    };
    if (locked)
    {
        // Held over both the release of the old code and the arrival of the new, so a thread that
        // runs the code under this lock meets neither a freed nor a half-replaced program.
        CGlobalAudioLock lock;
        build();
    }
    else
    {
        build();
    }
}

void CAudioInputProgram::AllocateOffsets(CInst& owner, uint32_t passId, int& offset)
{
    // A component reached through several of its outputs in one pass takes its offsets once; later
    // visits leave the running offset alone.
    if (FirstVisit(m_allocPass, passId))
        AllocateCodeOffsets(owner, m_code.get(), passId, offset, 16, m_outOffsets);
}

int CAudioInputProgram::GetCodeSize(CInst& owner, uint32_t passId, int section)
{
    // A repeated visit adds 0, so code shared by several outputs is counted once per section.
    if (!FirstStageVisit(m_stagePass, passId, section))
        return 0;
    return CodeStageSize(owner, section > 0 ? m_code.get() : nullptr, passId, section);
}

void CAudioInputProgram::Compile(CInst& owner, uint32_t passId, int dataBase, int section, uint8_t* pCode,
                                 int& writePos)
{
    if (FirstStageVisit(m_stagePass, passId, section))
        CompileCodeStage(owner, section > 0 ? m_code.get() : nullptr, passId, dataBase, section, pCode, writePos);
}

void CAudioInputProgram::InitSound(CInst& owner, uint32_t passId, CSoundProcess* pVoices, int lane)
{
    // Keyed by lane as well as pass, because one pass may visit the component for several lanes.
    if (FirstLaneVisit(m_initSoundPass, m_initSoundLane, passId, lane))
        InitCodeLane(owner, m_code.get(), passId, pVoices, lane);
}

int CAudioInputProgram::GetOffset(int outIndex) const
{
    if (outIndex < 0 || outIndex >= static_cast<int>(m_outOffsets.size()))
        return 0;
    return m_outOffsets[size_t(outIndex)];
}

// ---- Engine slots

void LeaveEngineSlot(CSynth* pEngine, const CInst* pInst, CInst* (CSynth::*get)() const,
                     void (CSynth::*set)(CInst*))
{
    if (!pEngine)
        return;
    CGlobalAudioLock lock;
    // Test and clear happen under one lock, so a slot that another component has taken in the
    // meantime keeps its new holder.
    if ((pEngine->*get)() == pInst)
        (pEngine->*set)(nullptr);
}

// ---- CInstAudioInSelector

CInstAudioInSelector::CInstAudioInSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                           int channels, int frames, int blockLength)
    : CInstOptionSelector(pSynth, pParent, pSymbol, x, y),
      m_buffers(channels, frames),
      m_blockLength(std::clamp(blockLength, 0, frames))
{
}

// Members are destroyed in reverse order of declaration, so the program goes before the buffers
// whose addresses its code contains.
CInstAudioInSelector::~CInstAudioInSelector() = default;

// The text depends on the number of outputs, so it has to be built again after that number
// changes.
void CInstAudioInSelector::RebuildProgram()
{
    // The program reads this component's own members: they must be
    // addressable by 32-bit code (components come from low memory).
    const CString text = AudioInputTextWithLength(LowAddress32(&m_readPosition), LowAddress32(&m_blockLength),
                                                  m_buffers.Addresses(), GetOutputCount());
    m_program.Rebuild(text, GetSynth() != nullptr);
}

void CInstAudioInSelector::BeginBlock(int blockLength)
{
    m_readPosition = 0;
    // Keeps the program's reads inside the buffers: a block of 1024 over 512 frames wraps at 512.
    m_blockLength = std::clamp(blockLength, 0, m_buffers.GetFrameCount());
}

void CInstAudioInSelector::ClearBuffers()
{
    // The block length stays as it was, so the program goes on running and reads zeros.
    m_buffers.Zero();
    m_readPosition = 0;
}

void CInstAudioInSelector::PlaceOutput(CInstOutput* pOutput, int index)
{
    const int column = static_cast<int>(std::min(m_width, kMaxColumn));
    pOutput->SetIndex(index);
    // Output 0 sits at row 3, output 1 at row 5.
    pOutput->SetOffset(column, 2 * index + 3);
}

// The index is taken before the output is added, so it equals the output's place in the list. The
// program is not rebuilt here: the new output has no line in it until RebuildProgram runs.
CInstOutput* CInstAudioInSelector::AppendMonoOutput()
{
    const int index = GetOutputCount();
    auto* pOutput = new CInstOutput(this, 0, 0, ConnMono);
    pOutput->SetType(ConnMono);
    PlaceOutput(pOutput, index);
    m_outputs.Add(pOutput);
    return pOutput;
}

void CInstAudioInSelector::RedrawIfShown()
{
    CSynth* pSynth = GetSynth();
    if (pSynth && !IsApplicationMode() && IsInCurrentModule())
    {
        RedrawRequest request;
        request.item = this;
        pSynth->RedrawNow(request);
    }
}

// ---- Stream walks

void CInstAudioInSelector::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    // The output index is ignored in these walks because all outputs share one program, whose pass
    // stamps filter out the repeats.
    m_program.AllocateOffsets(*this, passId, offset);
}

int CInstAudioInSelector::R2L_GetCodeSize(uint32_t passId, int section, int /*outIndex*/)
{
    return m_program.GetCodeSize(*this, passId, section);
}

void CInstAudioInSelector::R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                                       int /*outIndex*/)
{
    m_program.Compile(*this, passId, dataBase, section, pCode, writePos);
}

void* CInstAudioInSelector::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int /*outIndex*/)
{
    m_program.InitSound(*this, passId, pVoices, lane);
    return nullptr;
}
