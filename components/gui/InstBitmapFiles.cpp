// Bitmap, Bitmap Load and Bitmap Save, and the picture-record helpers.
#include "components/gui/InstBitmapFiles.h"

#include "audio/Synth.h"
#include "catalogue/PictureFiles.h"
#include "catalogue/VQBitmap.h"
#include "core/BitmapStore.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <climits>

// Turns pictures into record bytes and back, and runs the components that load, hold and save
// picture files. The Bitmap component holds an entry of a CBitmapStore, the engine's or the
// process-wide one, and gives it back through Release. Bitmap Load owns its picture outright, and
// Bitmap Save keeps none. Triggers pull the path first, then do the file work, then fire outputs.
// The byte helpers also serve the bitmap arrays, so a change to their layout affects those records
// too.
CString BitmapEncoderFromName(const CString& name)
{
    static const char* const s_names[] = { "bmp", "jpeg", "gif", "tiff", "png" };
    for (const char* known : s_names)
    {
        if (name == known)
            return CString("image/") + known;
    }
    // Any other name means PNG, including "none"; a caller that gives "none" a meaning of its own
    // must test for it first.
    return "image/png";
}

bool WritePictureBytes(CArchive& ar, const gfx::Bitmap& bitmap, const char* mimeType)
{
    std::vector<uint8_t> bytes;
    // Encoding goes to memory first, so false means that nothing has been written and the caller
    // can still put a zero length in its place. The size must also fit the int32 length field.
    if (bitmap.Save(&bytes, mimeType) != gfx::Ok || bytes.empty() || bytes.size() > size_t(INT32_MAX))
        return false;
    ar << static_cast<int32_t>(bytes.size());
    ar.Write(bytes.data(), bytes.size());
    return true;
}

std::vector<uint8_t> ReadPictureBytes(CArchive& ar, CInstCustom* pModule)
{
    int32_t length;
    ar >> length;
    // The check has to come before the casts to size_t below, which would turn a negative length
    // into a huge one.
    CheckCountWithin(ar, length, INT32_MAX, 1, "picture bytes", pModule);
    // In chunks, so that a length the archive cannot check costs no more
    // memory than the data really there.
    constexpr size_t kChunk = 1 << 20;
    std::vector<uint8_t> bytes;
    while (bytes.size() < static_cast<size_t>(length))
    {
        const size_t start = bytes.size();
        // A length of 2,500,000 is read as 1,048,576, 1,048,576 and 402,848 bytes; the buffer
        // grows only after the previous chunk has arrived in full.
        const size_t chunk = std::min(kChunk, static_cast<size_t>(length) - start);
        bytes.resize(start + chunk);
        // A short read throws instead of returning a partial picture, and the bytes gathered so
        // far are dropped.
        if (ar.Read(bytes.data() + start, chunk) != chunk)
            throw CArchiveException(CArchiveException::endOfFile, "picture data cut short");
    }
    return bytes;
}

std::unique_ptr<gfx::Bitmap> DecodePicture(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    return std::unique_ptr<gfx::Bitmap>(gfx::Bitmap::FromMemory(bytes.data(), bytes.size()));
}

std::unique_ptr<gfx::Bitmap> CopyPicture(const gfx::Bitmap* pBitmap, int pixelFormat)
{
    // A picture without pixels is treated like no picture, so callers have a single null case to
    // handle.
    if (!pBitmap || pBitmap->GetWidth() == 0 || pBitmap->GetHeight() == 0)
        return nullptr;
    return std::unique_ptr<gfx::Bitmap>(pBitmap->Clone(0, 0, static_cast<int>(pBitmap->GetWidth()),
                                                       static_cast<int>(pBitmap->GetHeight()),
                                                       static_cast<gfx::PixelFormat>(pixelFormat)));
}

namespace
{

void FireOutputs(CInst* pInst, std::initializer_list<short> outputs)
{
    // The outputs fire in the order listed, each with a new trigger id.
    for (short i : outputs)
        pInst->GetOutputAt(i)->L2R_TriggerId(pInst->NewTriggerId());
}

}

// ---- CInstBitmapFile ----

CInstBitmapFile::CInstBitmapFile(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    AddToRunningList();
}

CInstBitmapFile::~CInstBitmapFile()
{
    // The entry belongs to the store, so the hold is given back here and the object is not
    // deleted.
    if (m_pHeld)
        Store().Release(m_pHeld, false);
}

CString CInstBitmapFile::GetDescription()
{
    return "Stores a bitmap. Bitmaps can be loaded by supplying a path to the bitmap file on your hard disk.\nOnce "
           "the bitmap has been loaded it is stored in the component and the reference to the original path is no "
           "longer needed";
}

CBitmapStore& CInstBitmapFile::Store()
{
    // The store is looked up anew on each call; an entry goes back to the store it came from only
    // while GetSynth() gives the same answer.
    CSynth* pSynth = GetSynth();
    return pSynth ? pSynth->GetBitmapStore() : GetProcessBitmapStore();
}

void CInstBitmapFile::Hold(CVQBitmap* pBitmap)
{
    // Releases the old entry and then just stores the new pointer; no hold is added here for
    // pBitmap.
    if (m_pHeld)
        Store().Release(m_pHeld, GetSynth() != nullptr);
    m_pHeld = pBitmap;
}

void CInstBitmapFile::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1)
        return;
    const CString path = GetInputAt(0)->R2L_GetString(NewTriggerId());
    // The old entry is given up before the load, so after a failure the component holds nothing,
    // and no output fires.
    Hold(nullptr);
    CString refusal;
    m_pHeld = Store().AddFromFile(path, &refusal);
    // A refusal text leads to a message; a failure without one stays silent.
    if (m_pHeld)
        FireOutputs(this, { 0, 1, 2 });
    else if (!refusal.IsEmpty())
        ShowMessage(refusal, MB_ICONWARNING);
}

gfx::Bitmap* CInstBitmapFile::R2L_GetBitmap(uint32_t /*triggerId*/, int /*outIndex*/)
{
    return m_pHeld ? m_pHeld->m_bitmap.get() : nullptr;
}

int CInstBitmapFile::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    if (!m_pHeld)
        return 0;
    // Output 1 gives the width and output 2 the height, matching the outputs fired after a load.
    return outIndex == 1 ? m_pHeld->m_width : outIndex == 2 ? m_pHeld->m_height : 0;
}

void CInstBitmapFile::StopRunning()
{
    CInst::StopRunning();
    // Without an engine the picture stays held while stopped, and StartRunning has nothing to
    // restore.
    if (!GetSynth() || !m_pHeld)
        return;
    // The position must be read while the entry is still held, because after Release the pointer
    // may no longer be used. StartRunning turns it back into an entry, which relies on the store
    // keeping its order in between.
    m_rememberedPosition = Store().IndexOf(m_pHeld);
    Store().Release(m_pHeld, false);
    m_pHeld = nullptr;
}

void CInstBitmapFile::StartRunning()
{
    if (!GetSynth() || m_rememberedPosition < 0)
        return;
    Hold(Store().GetAt(m_rememberedPosition));
    // Resetting to -1 makes a second start without a stop do nothing, so it cannot replace a
    // picture loaded since.
    m_rememberedPosition = -1;
}

void CInstBitmapFile::Disable()
{
    CInst::Disable();
    // Disabling gives the store entry up just as stopping does, and Enable takes it back by its
    // remembered position.
    StopRunning();
}

void CInstBitmapFile::Enable()
{
    CInst::Enable();
    StartRunning();
}

void CInstBitmapFile::SaveData(CArchive& ar)
{
    CSynth* pSynth = GetSynth();
    if (pSynth && pSynth->GetBitmapsByIndex())
    {
        // In this form the record holds just a position, with -1 for no picture, so it can only be
        // read against a store with the same order.
        ar << static_cast<uint8_t>(1) << static_cast<int32_t>(m_pHeld ? Store().IndexOf(m_pHeld) : -1);
        return;
    }
    ar << static_cast<uint8_t>(0);
    // Whichever of the three tests fails, no length has been written yet, so a single 0 completes
    // the record and loads back as no picture.
    if (!m_pHeld || !m_pHeld->m_keptBitmap || !WritePictureBytes(ar, *m_pHeld->m_keptBitmap, "image/png"))
        ar << static_cast<int32_t>(0);
}

void CInstBitmapFile::LoadData(CArchive& ar, int version)
{
    Hold(nullptr);
    // Records before version 79 have no mode byte and begin directly with the picture length.
    if (version >= 79)
    {
        uint8_t mode;
        ar >> mode;
        if (mode != 0)
        {
            int32_t position;
            ar >> position;
            if (position >= 0)
                m_pHeld = Store().GetAt(position);
            return;
        }
    }
    const std::vector<uint8_t> bytes = ReadPictureBytes(ar, GetParent());
    if (bytes.empty())
        return;
    // The new object is owned here until Add takes it, which is why the failure path below deletes
    // it.
    CVQBitmap* pBitmap = CVQBitmap::FromEncoded(bytes.data(), bytes.size());
    // A damaged picture loads as no picture rather than an entry without
    // pixels that the store would keep.
    if (!pBitmap || !pBitmap->m_bitmap || !pBitmap->m_keptBitmap)
    {
        delete pBitmap;
        return;
    }
    // The pointer kept is the one Add returns, not pBitmap, so the component holds what the store
    // says is its entry.
    m_pHeld = Store().Add(pBitmap);
}

// ---- CInstBitmapLoad ----

CInstBitmapLoad::CInstBitmapLoad(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstBitmapLoad::~CInstBitmapLoad() = default;

void CInstBitmapLoad::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == 2)
    {
        // Clearing drops the picture without firing an output.
        m_bitmap.reset();
        return;
    }
    if (inIndex != 1)
        return;
    const CString path = GetInputAt(0)->R2L_GetString(NewTriggerId());
    CString refusal;
    std::unique_ptr<gfx::Bitmap> pTemporary;
    // A missing file leaves both pTemporary and refusal empty, so no message appears and the held
    // picture stays.
    if (CVQBitmap::FileExists(path))
        pTemporary = LoadPictureWithin(path, PictureLimits::FromSettings(), "\"" + path + "\"", &refusal);
    // A refused file, like a missing one, keeps the held picture.
    if (!refusal.IsEmpty())
        ShowMessage(refusal, MB_ICONWARNING);
    if (pTemporary)
    {
        // Through a BMP in memory, so the held picture keeps no link to
        // the file.
        m_bitmap.reset();
        // The bytes live in a member so that they last as long as the picture decoded from them;
        // that is also why the old picture is dropped before they are cleared.
        m_bmpBytes.clear();
        pTemporary->Save(&m_bmpBytes, "image/bmp");
        // When encoding gives no bytes, a 0 x 0 picture takes the place of the old one.
        m_bitmap.reset(m_bmpBytes.empty() ? new gfx::Bitmap(0, 0)
                                          : gfx::Bitmap::FromMemory(m_bmpBytes.data(), m_bmpBytes.size()));
    }
    // Both outputs fire after every load attempt, whether or not the picture changed.
    FireOutputs(this, { 0, 1 });
}

// ---- CInstBitmapSave ----

CString CInstBitmapSave::GetDescription()
{
    return "Saves a Bitmap to a file given by a specified full file path. You can choose from 5 different bitmap "
           "encoder types";
}

void CInstBitmapSave::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 2)
        return;
    gfx::Bitmap* pBitmap = GetInputAt(0)->R2L_GetBitmap(NewTriggerId());
    // Without a picture neither path nor encoder is pulled, and the output stays quiet.
    if (!pBitmap)
        return;
    const CString path = GetInputAt(1)->R2L_GetString(NewTriggerId());
    // The file format follows the encoder name at input 3, not the extension in the path.
    const CString mime = BitmapEncoderFromName(GetInputAt(3)->R2L_GetString(NewTriggerId()));
    // A failed write is not reported as finished.
    if (pBitmap->Save(path, mime) == gfx::Ok)
        FireOutputs(this, { 0 });
}

namespace
{
// These rows are all that RegisterBitmapFileKinds hands to the factory; another file component
// needs its own.
const CInstClassRow s_classes[] =
{
    { "CInstBitmapFile", &CreateInst<CInstBitmapFile> },    // 105
    { "CInstBitmapLoad", &CreateInst<CInstBitmapLoad> },    // 276
    { "CInstBitmapSave", &CreateInst<CInstBitmapSave> },    // 274
};
}

void RegisterBitmapFileKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
