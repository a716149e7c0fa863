// Copies of pictures kept in the schematic: Bitmap Array from File, Bitmap
// Array from Bitmap, Bitmap Get At and Bitmap Sample & Hold.
#pragma once
#include "core/BitmapArray.h"
#include "core/Inst.h"

#include <memory>

class CInstFactory;

// ---- CInstBitmapArrayBase ----
// The array, Clear, the BitmapArray pull and the saved record shared by the
// two array components: int32 count, then per entry uint8 present and,
// when 1, int32 length and the picture encoded with the "Enc" input's
// encoder ("none": not stored). An entry stored with flag 0 or length 0
// reads back as an empty entry, so later entries keep their index.
class CInstBitmapArrayBase : public CInst
{
public:
    using CInst::CInst;

    CBitmapArray& GetArray() { return m_array; }
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId, int outIndex) override { return &m_array; }
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

protected:
    static constexpr short kEncoderInput = 3;
    static constexpr short kClearInput = 4;
    // Grows the array and puts the picture at the index; then outputs 0
    // and 1 fire. A negative index, or one at CBitmapArray::kMaxEntries or
    // beyond, is refused: nothing changes and nothing fires.
    void StoreAt(int index, std::unique_ptr<gfx::Bitmap> pBitmap);

    CBitmapArray m_array;
};

// ---- CInstBitmapArray ----
class CInstBitmapArray : public CInstBitmapArrayBase
{
public:
    using CInstBitmapArrayBase::CInstBitmapArrayBase;
    CString GetDisplayName() override { return "Bitmap Array from File"; }
    CString GetDescription() override { return "Stores an array of bitmaps. Bitmaps are inserted by loading them from a file"; }
    // Input 2 loads the file at input 0 into the index at input 1 (through
    // a PNG in memory); a missing file changes nothing, "Load complete"
    // fires either way. Input 4 clears.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
};

// ---- CInstBitmapArray2 ----
class CInstBitmapArray2 : public CInstBitmapArrayBase
{
public:
    using CInstBitmapArrayBase::CInstBitmapArrayBase;
    CString GetDisplayName() override { return "Bitmap Array from Bitmap"; }
    CString GetDescription() override { return "Collection of bitmaps that can be set one by one by index"; }
    // Input 2 stores a premultiplied copy of input 0's picture (none: an
    // empty entry) at the index; input 4 clears.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
};

// ---- CInstBitmapGetAt ----
class CInstBitmapGetAt : public CInst
{
public:
    CInstBitmapGetAt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBitmapGetAt() override;

    CString GetDisplayName() override { return "Bitmap Get At"; }
    CString GetDescription() override { return "Extracts a bitmap from an array of bitmaps"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override { return m_copy.get(); }

private:
    // Copies the entry; false (copy kept) for no array, an index outside
    // it or an empty entry.
    bool TakeEntry();

    std::unique_ptr<gfx::Bitmap> m_copy;
};

// ---- CInstBitmapSH ----
// Record: uint8 present; when 1, int32 length and the encoded picture.
class CInstBitmapSH : public CInst
{
public:
    CInstBitmapSH(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBitmapSH() override;

    CString GetDisplayName() override { return "Bitmap Sample & Hold"; }
    CString GetDescription() override { return "Holds the state of an input bitmap when it receives a trigger"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override { return m_copy.get(); }
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

private:
    std::unique_ptr<gfx::Bitmap> m_copy;
};

void RegisterBitmapArrayKinds(CInstFactory& factory);
