// Bitmap arrays, Bitmap Get At and Bitmap Sample & Hold.
#include "components/gui/InstBitmapArrays.h"

#include "catalogue/VQBitmap.h"
#include "components/gui/InstBitmapFiles.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"

namespace
{

// Keeps copies of pictures inside components, hands them out on a pull and writes them into saved
// records. A trigger makes a component pull its inputs, replace its copy and only then fire
// outputs 0 and 1, so the new state is in place before anything downstream hears of it. The arrays
// and the sample-and-hold share one entry layout, written by SavePictureEntry and read by
// LoadPictureEntry, and the two must change together.
void FireBoth(CInst* pInst)
{
    pInst->GetOutputAt(0)->L2R_TriggerId(pInst->NewTriggerId());
    pInst->GetOutputAt(1)->L2R_TriggerId(pInst->NewTriggerId());
}

// Writes uint8 present (and the picture) with the encoder named by the
// input; "none", no picture or a failed encoding write uint8 0.
void SavePictureEntry(CArchive& ar, CInst* pInst, short encoderInput, const gfx::Bitmap* pBitmap)
{
    if (pBitmap)
    {
        // The encoder name is pulled while saving, once for each entry that has a picture, so the
        // input's value at that moment decides the format.
        const CString name = pInst->GetInputAt(encoderInput)->R2L_GetString(pInst->NewTriggerId());
        if (name != "none")
        {
            // The flag goes first; on a failed encoding it would be wrong,
            // so encode once into memory before writing anything.
            std::vector<uint8_t> bytes;
            if (pBitmap->Save(&bytes, BitmapEncoderFromName(name)) == gfx::Ok && !bytes.empty())
            {
                // This is the layout ReadPictureBytes expects after the flag: a 500-byte encoding
                // takes 1 + 4 + 500 = 505 bytes.
                ar << static_cast<uint8_t>(1) << static_cast<int32_t>(bytes.size());
                ar.Write(bytes.data(), bytes.size());
                return;
            }
        }
    }
    ar << static_cast<uint8_t>(0);
}

// Reads uint8 present and, when set, the picture; null for flag 0 or
// length 0.
std::unique_ptr<gfx::Bitmap> LoadPictureEntry(CArchive& ar, CInstCustom* pModule)
{
    uint8_t present;
    ar >> present;
    if (present == 0)
        return nullptr;
    // A length of 0 yields an empty vector, which DecodePicture turns into null, the same result
    // as flag 0.
    return DecodePicture(ReadPictureBytes(ar, pModule));
}

}

// ---- CInstBitmapArrayBase ----

void CInstBitmapArrayBase::StoreAt(int index, std::unique_ptr<gfx::Bitmap> pBitmap)
{
    // The array itself judges the index; a refused one ends here, so the outputs do not announce a
    // change that did not happen.
    if (!m_array.SetAt(index, std::move(pBitmap)))
        return;
    FireBoth(this);
}

void CInstBitmapArrayBase::SaveData(CArchive& ar)
{
    // Empty entries count too and get their flag byte, which keeps the number of entries read
    // equal to the number written.
    ar << static_cast<int32_t>(m_array.GetCount());
    for (int i = 0; i < m_array.GetCount(); i++)
        SavePictureEntry(ar, this, kEncoderInput, m_array.GetAt(i));
}

void CInstBitmapArrayBase::LoadData(CArchive& ar, int /*version*/)
{
    // The old entries go before anything is read, so a load that breaks off cannot leave them
    // mixed with new ones.
    m_array.RemoveAll();
    int32_t count;
    ar >> count;
    // The count is checked before the loop relies on it; an entry takes at least its flag byte.
    CheckCountWithin(ar, count, CBitmapArray::kMaxEntries, 1, "bitmap array entries", GetParent());
    for (int i = 0; i < count; i++)
        m_array.SetAt(i, LoadPictureEntry(ar, GetParent()));
}

// ---- CInstBitmapArray ----

void CInstBitmapArray::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == kClearInput)
    {
        // Clearing is silent: no output fires, and a copy already taken by Bitmap Get At stays as
        // it is.
        m_array.RemoveAll();
        return;
    }
    if (inIndex != 2)
        return;
    const CString path = GetInputAt(0)->R2L_GetString(NewTriggerId());
    const int index = GetInputAt(1)->R2L_GetInt(NewTriggerId());
    if (!CVQBitmap::FileExists(path))
    {
        FireBoth(this);
        return;
    }
    // Through a PNG in memory, so the entry keeps no link to the file.
    std::unique_ptr<gfx::Bitmap> pTemporary(gfx::Bitmap::FromFile(path));
    std::vector<uint8_t> png;
    pTemporary->Save(&png, "image/png");
    std::unique_ptr<gfx::Bitmap> pEntry = DecodePicture(png);
    // A picture that does not decode is stored as a 0 x 0 bitmap, not as null. Bitmap Get At
    // therefore finds an entry, but CopyPicture returns null for it, so its held copy becomes
    // empty and its outputs still fire.
    StoreAt(index, pEntry ? std::move(pEntry) : std::make_unique<gfx::Bitmap>(0, 0));
}

// ---- CInstBitmapArray2 ----

void CInstBitmapArray2::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == kClearInput)
    {
        m_array.RemoveAll();
        return;
    }
    if (inIndex != 2)
        return;
    const int index = GetInputAt(1)->R2L_GetInt(NewTriggerId());
    gfx::Bitmap* pBitmap = GetInputAt(0)->R2L_GetBitmap(NewTriggerId());
    // Only the copy enters the array; the pulled pointer is not kept beyond this call.
    StoreAt(index, CopyPicture(pBitmap, gfx::PixelFormat32bppPARGB));
}

// ---- CInstBitmapGetAt ----

CInstBitmapGetAt::CInstBitmapGetAt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstBitmapGetAt::~CInstBitmapGetAt() = default;

bool CInstBitmapGetAt::TakeEntry()
{
    CBitmapArray* pArray = GetInputAt(0)->R2L_GetBitmapArray(NewTriggerId());
    const int index = GetInputAt(1)->R2L_GetInt(NewTriggerId());
    const gfx::Bitmap* pEntry = pArray ? pArray->GetAt(index) : nullptr;
    if (!pEntry)
        return false;
    // The entry's own pixel format is kept here, whereas the components that take a picture from
    // an input convert it to premultiplied.
    m_copy = CopyPicture(pEntry, pEntry->GetPixelFormat());
    return true;
}

void CInstBitmapGetAt::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // The input is tested first, so a trigger elsewhere pulls nothing and leaves the copy alone.
    if (inIndex != 2 || !TakeEntry())
        return;
    // Both outputs carry this one id, obtained from the incoming trigger; FireBoth takes a new id
    // for each output instead.
    const uint32_t id = RenewTriggerId(triggerId);
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

// Takes the entry again without waiting for input 2, since this class writes no record of its
// copy. Without an entry nothing fires.
void CInstBitmapGetAt::AfterDuplicate()
{
    if (TakeEntry())
        FireBoth(this);
}

// ---- CInstBitmapSH ----

CInstBitmapSH::CInstBitmapSH(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstBitmapSH::~CInstBitmapSH() = default;

void CInstBitmapSH::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1)
        return;
    // With no picture, or one without pixels, at input 0 the held copy becomes null and the
    // outputs fire all the same.
    m_copy = CopyPicture(GetInputAt(0)->R2L_GetBitmap(NewTriggerId()), gfx::PixelFormat32bppPARGB);
    FireBoth(this);
}

void CInstBitmapSH::SaveData(CArchive& ar)
{
    // The encoder name comes from input 2 here, not from kEncoderInput as in the arrays. With
    // "none" the held picture is left out and loads back as null.
    SavePictureEntry(ar, this, 2, m_copy.get());
}

void CInstBitmapSH::LoadData(CArchive& ar, int /*version*/)
{
    m_copy = LoadPictureEntry(ar, GetParent());
}

namespace
{
// A component kind is registered through its row here, so a new one needs both its class name and
// its CreateInst instance.
const CInstClassRow s_classes[] =
{
    { "CInstBitmapArray", &CreateInst<CInstBitmapArray> },      // 269
    { "CInstBitmapArray2", &CreateInst<CInstBitmapArray2> },    // 280
    { "CInstBitmapGetAt", &CreateInst<CInstBitmapGetAt> },      // 270
    { "CInstBitmapSH", &CreateInst<CInstBitmapSH> },            // 281
};
}

void RegisterBitmapArrayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
