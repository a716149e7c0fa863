// What the audio inputs share: channel buffers, the per-sample program text,
// the program with its stream walks (CAudioInputProgram), leaving an engine
// slot, and CInstAudioInSelector (base of ASIO In and Direct Sound In). Not
// the components.
#pragma once
#include "asm/Code.h"
#include "audio/SynthInterfaces.h"
#include "core/InstOptionSelector.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInstOutput;
class CSynth;

// channels x frames floats in low memory (the program addresses them),
// zeroed at construction. Main thread builds and zeroes; the audio thread
// writes through Channel() inside the engine's block.
class CChannelBuffers
{
public:
    CChannelBuffers(int channels, int frames);
    ~CChannelBuffers();
    CChannelBuffers(const CChannelBuffers&) = delete;
    CChannelBuffers& operator=(const CChannelBuffers&) = delete;

    int GetChannelCount() const { return m_channels; }
    int GetFrameCount() const { return m_frames; }
    // Null outside 0 .. channel count - 1.
    float* Channel(int channel) const;
    // The 32-bit address of each channel, for program text.
    std::vector<uint32_t> Addresses() const;
    void Zero();
    // Copies min(frames, frame count) samples (none for a negative count)
    // into the channel; a null source zeroes them. Answers the count copied.
    int CopyIn(int channel, const float* pSource, int frames);

private:
    int m_channels;
    int m_frames;
    float* m_pData;     // LowCalloc, owned
};

// The per-sample program of an audio input: stores the sample at the read
// position of buffer i into lane 0 of output i ("out<i>"), advances the read
// position and wraps it to 0 at the limit. Outputs beyond the buffers get no
// line (they stay at their initial 0). The limit is either the int32 at
// blockLengthAddress or the constant limit.
CString AudioInputTextWithLength(uint32_t readPositionAddress, uint32_t blockLengthAddress,
                                 const std::vector<uint32_t>& buffers, int outputs);
CString AudioInputTextWithLimit(uint32_t readPositionAddress, int limit, const std::vector<uint32_t>& buffers,
                                int outputs);

// Main thread: empties the engine's device slot (read by get, written by
// set) under the global audio lock when it still holds pInst, so the audio
// thread never reaches a component that is going. Nothing without an engine.
void LeaveEngineSlot(CSynth* pEngine, const CInst* pInst, CInst* (CSynth::*get)() const,
                     void (CSynth::*set)(CInst*));

// The per-sample program of an audio input and its part in the engine's
// stream walks: the owner's outputs, then its inputs, then the program's
// private variables; sections 1-3 of the program (it has no initialisation
// part). Main thread; the audio thread only runs the code.
class CAudioInputProgram
{
public:
    // Builds text (under the global audio lock when locked is set): the
    // code is null when the text does not build, and the reason is kept.
    void Rebuild(const CString& text, bool locked);

    const CString& GetCodeText() const { return m_codeText; }
    CCode* GetCode() const { return m_code.get(); }
    // Why the last build failed; empty after a good one.
    const CString& GetBuildError() const { return m_buildError; }
    // The data offset of each output's lane block, from the last offset pass.
    const std::vector<int>& GetOutputOffsets() const { return m_outOffsets; }

    void AllocateOffsets(CInst& owner, uint32_t passId, int& offset);
    int GetCodeSize(CInst& owner, uint32_t passId, int section);
    void Compile(CInst& owner, uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos);
    void InitSound(CInst& owner, uint32_t passId, CSoundProcess* pVoices, int lane);
    // 0 for an output the last offset pass did not reach.
    int GetOffset(int outIndex) const;

private:
    CString m_codeText;
    std::unique_ptr<CCode> m_code;
    CString m_buildError;
    std::vector<int> m_outOffsets;
    uint32_t m_allocPass = 0xFFFFFFFFu;
    uint32_t m_initSoundPass = 0xFFFFFFFFu;
    int m_initSoundLane = -1;
    uint32_t m_stagePass[CODE_STAGE_COUNT] = { 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu };
};

// ASIO In and Direct Sound In. Main thread except CopyChannel/BeginBlock,
// which the audio thread calls inside the engine's block under the global
// audio lock.
class CInstAudioInSelector : public CInstOptionSelector, public CAudioDeviceInst, public CAudioInputInst
{
public:
    CInstAudioInSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int channels,
                         int frames, int blockLength);
    ~CInstAudioInSelector() override;

// ---- State the program addresses (tests and the engine's diagnostics)
    int32_t GetReadPosition() const { return m_readPosition; }
    int32_t GetBlockLength() const { return m_blockLength; }
    const CChannelBuffers& GetBuffers() const { return m_buffers; }
    const CString& GetCodeText() const { return m_program.GetCodeText(); }
    CCode* GetCodeObject() const { return m_program.GetCode(); }
    // Why the last program build failed; empty after a good one.
    const CString& GetBuildError() const { return m_program.GetBuildError(); }
    // The data offset of each output's lane block, from the last offset pass.
    const std::vector<int>& GetOutputOffsets() const { return m_program.GetOutputOffsets(); }

// ---- CAudioDeviceInst
    int GetSelectedDevice() override { return GetFirstSelected(); }
    void ResetChoice() override { CInstOptionSelector::ResetChoice(); }

// ---- Stream walks: this component's outputs, then its (absent) inputs,
// then its private variables; sections 1-3 of its code.
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    int R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                     int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    // 0 for an output the last offset pass did not reach.
    int R2L_GetOffset(int outIndex) override { return m_program.GetOffset(outIndex); }
    CCode* R2L_GetCode(uint32_t triggerId, int outIndex) override { return m_program.GetCode(); }

protected:
    // Rebuilds the program for the current output count (under the global
    // audio lock when there is an engine): the code is null when the text
    // does not build.
    void RebuildProgram();
    // Audio thread: a new block of frames (clamped to the buffers) starts.
    void BeginBlock(int blockLength);
    // Zeroes the buffers and rewinds (the choice was reset).
    void ClearBuffers();
    // Appends a Mono output at row 2i + 3 on the box's right edge.
    CInstOutput* AppendMonoOutput();
    // Places output i at row 2i + 3 on the box's right edge and numbers it.
    void PlaceOutput(CInstOutput* pOutput, int index);
    // The redraw after a reset, when the component is shown.
    void RedrawIfShown();

    CChannelBuffers m_buffers;
    int32_t m_readPosition = 0;     // written by the program and by BeginBlock
    int32_t m_blockLength;

private:
    CAudioInputProgram m_program;
};
