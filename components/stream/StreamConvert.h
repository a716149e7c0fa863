// The stream conversions: event values into streams (Int to PolyInt, Float
// to Poly), int and float lanes (PolyInt to Poly, Poly to PolyInt), Pack and
// Unpack of Mono4, table lookup (Float Array to Poly), capture (Poly to
// Graph) and Poly To Poly, which has no stream behaviour.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/ValueTypes.h"

class CInstFactory;

// Main thread for everything below; the audio thread only runs the code.
// Members whose code reads a block of their own embed its address; the
// main thread writes those blocks without a lock, so a sample may see a
// block partly old and partly new.

// Each sample copies the four lanes of its own cell to the output; the
// cell holds the last integer pulled through input 0.
class CInstIntToPolyInt : public CInstDynBase2
{
public:
    CInstIntToPolyInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstIntToPolyInt() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;

    const int32_t* GetCell() const { return m_pCell; }

private:
    void PullValue(uint32_t triggerId);

    int32_t* m_pCell;   // four lanes, 16-byte aligned, low memory
};

// Not a code component: a 16-byte output whose lanes it writes when a
// voice group is initialised, with the float input's value at that moment.
class CInstFloatToPoly : public CInst
{
public:
    CInstFloatToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstFloatToPoly() override;
    CString GetDisplayName() override;
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int lane, int outIndex) override;
    int R2L_GetOffset(int outIndex) override { return m_outOffset; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

    float GetValue() const { return m_value; }

private:
    int m_outOffset = 0;
    uint32_t m_allocPass = 0xFFFFFFFFu;
    uint32_t m_initPass = 0xFFFFFFFFu;
    float m_value = 0.0f;
};

// Both compiled once per class, in their SSE2 or x87 form by the engine's
// SSE2 flag at the first instance; round to nearest, ties to even.
class CInstPolyIntToPoly : public CInstDynBase2
{
public:
    CInstPolyIntToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyIntToPoly() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    static CString ProgramText(bool sse2);
};

class CInstPolyToPolyInt : public CInstDynBase2
{
public:
    CInstPolyToPolyInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyToPolyInt() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    void AfterDuplicate() override;
    // Once per pass: the requested kind goes upstream through input 0.
    int R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    static CString ProgramText(bool sse2);
};

// Lane 0 of input n into lane n of the Mono4 output.
class CInstPack : public CInstDynBase2
{
public:
    CInstPack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPack() override;
    // Lane 0 of each input, gathered in registers and stored with one
    // 16-byte store: a reader's 16-byte load is forwarded from that store,
    // where four 4-byte stores would stall it. The lanes are the bits of
    // the inputs (the x87 load and store this replaces also kept them, and
    // only quietened a signalling NaN, which stream code never makes).
    static CString ProgramText();
    CString GetDisplayName() override;
    CString GetDescription() override;
    void AfterDuplicate() override;
    bool AfterLoadOnlyWalksTypes() override { return true; }
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
};

// Lane n of the Mono4 input into lane 0 of output n; lanes 1 to 3 of every
// output stay 0, their initial value.
class CInstUnpack : public CInstDynBase2
{
public:
    CInstUnpack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstUnpack() override;
    // Each output written whole with one 16-byte store (lane 0 the input's
    // lane, lanes 1 to 3 zero): a reader's 16-byte load is forwarded from
    // it, where a 4-byte store into lane 0 would stall the load. Lanes are
    // moved as bits (the x87 load and store this replaces kept them too, and
    // only quietened a signalling NaN, which stream code never makes). With
    // SSE4.1 one insertps per output; without, shuffles against a zero.
    // With AVX each output has its own register, made from the input alone
    // (vinsertps): no output waits for the one before, and each is still in
    // its register after the text for a reader that follows.
    enum class EForms
    {
        Sse,
        Sse41,
        Avx,
    };
    static CString ProgramText(EForms forms);
    CString GetDisplayName() override;
    CString GetDescription() override;
    void AfterDuplicate() override;
    bool AfterLoadOnlyWalksTypes() override { return true; }
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
};

// out lane k = table[in1 lane k & 2047]. The program is compiled once for
// the class with a placeholder where the address of the instance's table
// pointer goes; each instance patches its own copy.
class CInstGraphToPoly : public CInstDynBase2
{
public:
    static constexpr int kTableSize = 2048;
    static constexpr uint32_t kPlaceholder = 0x11111111u;

    CInstGraphToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstGraphToPoly() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    int R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;

    const float* GetTable() const { return m_pTable; }
    // How many placeholders the instance's copy had (4 when the copy was
    // patched).
    int GetPatchCount() const { return m_patchCount; }
    // The program reading the table's address from the 32-bit cell at
    // tableCell (kPlaceholder in the shared code, patched per instance).
    static CString ProgramText(uint32_t tableCell = kPlaceholder);

private:
    void FillTable();
    void PatchTableAddress();

    float* m_pTable;                // kTableSize floats, low memory
    uint32_t m_tableAddress = 0;    // what the code reads: the table's address
    int m_patchCount = 0;
};

// Passes its Poly input through and captures lane 0 of the first 2048
// samples after its variables were initialised; the Float Array output
// reads the capture.
class CInstPolyToGraph : public CInstDynBase2
{
public:
    static constexpr int kCaptureSize = 2048;

    CInstPolyToGraph(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyToGraph() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void AfterDuplicate() override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;

private:
    uint8_t* m_pBlock;      // the allocation (low memory)
    uint8_t* m_pCapture;    // its first 16-byte-aligned address: 2048 + 1 cells of 16 bytes
    FloatVector m_array;
};

// No stream behaviour of its own: every stream operation is CInst's.
class CInstPolyToPoly : public CInst
{
public:
    CInstPolyToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyToPoly() override;
    CString GetDisplayName() override;
};

// Registers the classes of this file with the factory. Once at start-up.
void RegisterStreamConvertKinds(CInstFactory& factory);
