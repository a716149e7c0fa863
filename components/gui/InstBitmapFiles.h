// Pictures from and to files: Bitmap (kept in the schematic through the
// engine's bitmap store), Bitmap Load (kept in memory only) and Bitmap Save;
// and the encoder-name rule and picture-record helpers that the storing
// components share.
#pragma once
#include "core/Inst.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CBitmapStore;
class CInstFactory;

// "bmp", "jpeg", "gif", "tiff" or "png" (case counts) give "image/<name>";
// any other text, the empty one included, gives "image/png".
CString BitmapEncoderFromName(const CString& name);

// Writes int32 length and the bytes of the picture encoded as mimeType;
// false (nothing written) when it cannot be encoded.
bool WritePictureBytes(CArchive& ar, const gfx::Bitmap& bitmap, const char* mimeType);
// Reads int32 length and that many bytes, the length checked against the
// bytes the archive still holds (a damaged count fails the load). Empty
// for length 0.
std::vector<uint8_t> ReadPictureBytes(CArchive& ar, CInstCustom* pModule);
// The decoded picture, or null for no bytes; bytes that do not decode give
// a picture without pixels (width and height 0), which draws nothing.
std::unique_ptr<gfx::Bitmap> DecodePicture(const std::vector<uint8_t>& bytes);
// A copy of the whole picture in the format; null for null or a picture
// without pixels.
std::unique_ptr<gfx::Bitmap> CopyPicture(const gfx::Bitmap* pBitmap, int pixelFormat);

// ---- CInstBitmapFile ----
// Holds one use of a stored picture. Record: uint8 mode; 1: int32 store
// position (-1: none); 0 (and files before version 79, without the mode
// byte): int32 length and a PNG.
class CInstBitmapFile : public CInst
{
public:
    CInstBitmapFile(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBitmapFile() override;

    CVQBitmap* GetHeld() const { return m_pHeld; }

    CString GetDisplayName() override { return "Bitmap"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId, int outIndex) override { return m_pHeld; }
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    // Stopping (also when taken out of the schematic) hands the use back
    // and remembers the store position; starting takes it again.
    void StopRunning() override;
    void StartRunning() override;
    void Disable() override;
    void Enable() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

private:
    CBitmapStore& Store();
    void Hold(CVQBitmap* pBitmap);

    CVQBitmap* m_pHeld = nullptr;       // one use of a store entry
    int m_rememberedPosition = -1;      // while stopped
};

// ---- CInstBitmapLoad ----
class CInstBitmapLoad : public CInst
{
public:
    CInstBitmapLoad(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBitmapLoad() override;

    CString GetDisplayName() override { return "Bitmap Load"; }
    CString GetDescription() override { return "Loads a bitmap specified by an input path"; }
    bool TriggerOnConnect(int inIndex) override { return false; }
    // Input 1 loads (a missing file keeps the held picture; "Done" fires
    // either way), input 2 clears.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override { return m_bitmap.get(); }

private:
    std::unique_ptr<gfx::Bitmap> m_bitmap;
    std::vector<uint8_t> m_bmpBytes;    // the BMP encoding of the last file loaded
};

// ---- CInstBitmapSave ----
class CInstBitmapSave : public CInst
{
public:
    using CInst::CInst;

    CString GetDisplayName() override { return "Bitmap Save"; }
    CString GetDescription() override;
    // Input 2 saves; "Finished" fires only when the file was written.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
};

void RegisterBitmapFileKinds(CInstFactory& factory);
