// CModuleFileEntry: the version-gated header and the lazy module read.
#include "app/ModuleFile.h"
#include "settings/AppFolders.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "core/ModuleSmallComponents.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"
#include "platform/ui/MessageService.h"

#include <memory>

namespace
{
// Skips count bytes without allocating for them: a damaged length meets
// the end of the file instead.
void SkipBytes(CArchive& ar, uint32_t count)
{
    // The skip goes through a fixed buffer in slices of at most 4096 bytes, so memory use does not
    // grow with count: 10000 bytes are read as 4096, 4096 and 1808.
    uint8_t buffer[4096];
    while (count > 0)
    {
        const size_t want = count < sizeof buffer ? count : sizeof buffer;
        if (ar.Read(buffer, want) != want)
            throw CArchiveException(CArchiveException::endOfFile, "module file ends inside its header");
        count -= static_cast<uint32_t>(want);
    }
}

bool ReadFlag(CArchive& ar)
{
    uint8_t value = 0;
    ar >> value;
    return value != 0;
}

// The kind id of the edition flag component (CInstVQHX).
constexpr int kEditionFlagKindId = 526;

bool HasTag(CInst* pInst, const char* tag)
{
    return pInst->GetSymbol() != nullptr && pInst->GetSymbol()->HasTag(tag);
}

// The first edition flag of the module tree, depth first; null when none.
CInstVQHX* FindEditionFlag(CInstCustom* pModule)
{
    // A nested module is searched to its end before the next sibling is looked at. The kind id is
    // compared before the cast to CInstVQHX, because the cast itself checks nothing.
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* p = pContents->GetInstAt(i);
        if (p->GetSymbol() != nullptr && p->GetSymbol()->m_kindId == kEditionFlagKindId)
            return static_cast<CInstVQHX*>(p);
        if (p->IsModule())
        {
            if (CInstVQHX* pFound = FindEditionFlag(static_cast<CInstCustom*>(p)))
                return pFound;
        }
    }
    return nullptr;
}
}

CModuleFileEntry::~CModuleFileEntry()
{
    DeleteModule();
}

void CModuleFileEntry::DeleteModule()
{
    // The pointer is cleared as well, since EnsureLoaded takes a non-null one to mean that the
    // module is in memory.
    delete m_pModule;
    m_pModule = nullptr;
}

bool CModuleFileEntry::EnsureLoaded()
{
    // After a header-only load this reads the whole file again from the remembered path. Load gets
    // m_path by reference here, so it must not change m_path before it has opened the file.
    return m_pModule != nullptr || Load(m_path, false);
}

// Reads the header and, unless headerOnly is set, the module that follows it in the same archive.
// On failure the entry holds no module and m_loadError says why. Success does not promise a
// module: after a header-only load m_pModule may still be null, and users of it go through
// EnsureLoaded.
bool CModuleFileEntry::Load(const CString& path, bool headerOnly, int* pVersion)
{
    DeleteModule();
    m_loadError.Empty();
    CFile file;
    CFileException openError(CFileException::none, 0, "");
    if (!file.OpenForReading(path, &openError))
    {
        m_loadError = openError.GetErrorMessage();
        return false;
    }
    try
    {
        CArchive ar(&file, CArchive::load, 4096);
        int16_t version = 0;
        ar >> version >> m_name;
        // Handed out before the range check, so the caller learns the version of a refused file
        // too.
        if (pVersion != nullptr)
            *pVersion = version;
        if (m_name.IsEmpty())
            m_name = "Unnamed Module";
        if (version > CurrentFileVersion() || version < 0)
        {
            m_loadError.Format("module file version %d is not supported", version);
            return false;
        }
        ReadHeader(ar, version);
        // Below version 9 ReadHeader takes nothing from the archive, so the module is read even
        // when only the header was asked for.
        if (!headerOnly || version < 9)
            ReadModule(ar, version);
        ar.Close();
    }
    catch (const CException& e)
    {
        DeleteModule();
        m_loadError = e.GetErrorMessage();
        return false;
    }
    m_path = path;
    if (m_pModule != nullptr)
    {
        m_pModule->AfterDuplicate();
        m_pModule->ResolveWirelessOuts();
        m_pModule->AfterDuplicate();
    }
    // Returns at once when the header was complete. For a header-only load of a version 50 file it
    // calls EnsureLoaded, which enters Load again for the module; that inner call does the
    // analysis and sets m_headerPresent, and the outer one then stops at its second check.
    Analyse(false);
    return true;
}

// Works out from the module itself what newer files store in their header. With force the values
// are computed again even when the header supplied them.
void CModuleFileEntry::Analyse(bool force)
{
    if (!force && m_headerPresent)
        return;
    // A load of a file without a full header analyses what it read itself.
    if (!EnsureLoaded() || (!force && m_headerPresent))
        return;
    m_glyphs.clear();
    for (int i = 0; i < m_pModule->GetInputCount(); i++)
        if (CInstInput* pInput = m_pModule->GetInputAt(static_cast<short>(i)))
            m_glyphs.push_back(pInput->GetGlyphIndex());
    for (int i = 0; i < m_pModule->GetOutputCount(); i++)
        if (CInstOutput* pOutput = m_pModule->GetOutputAt(static_cast<short>(i)))
            m_glyphs.push_back(pOutput->GetGlyphIndex());
    m_symbolFlags = HasTag(m_pModule, "high");
    m_beta = HasTag(m_pModule, "beta");
    m_unmarked = !HasTag(m_pModule, "rel") && !HasTag(m_pModule, "vqhx");
    m_helpText = m_pModule->GetHelpText();
    if (CInstVQHX* pFlag = FindEditionFlag(m_pModule))
        m_hostMarker = pFlag->IsHidden() ? 2 : 1;
    m_hasPanel = m_pModule->HasPanelStart();
    // A negative size counts as not measured, so Measure asks the module again instead of keeping
    // the stored size.
    m_width = -1.0f;
    m_height = -1.0f;
    Measure();
    m_headerPresent = true;
}

bool CModuleFileEntry::Measure()
{
    if (m_width >= 0.0f && m_height >= 0.0f)
        return true;
    if (!EnsureLoaded())
        return false;
    int x = 0, y = 0, width = 0, height = 0;
    // Taken at zoom 1; GetWidth and GetHeight scale it.
    m_pModule->GetRect(&x, &y, &width, &height, 1.0f);
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    return true;
}

float CModuleFileEntry::GetWidth(float zoom)
{
    return Measure() ? zoom * m_width : 0.0f;
}

float CModuleFileEntry::GetHeight(float zoom, bool wideMargin)
{
    // The margin is added before scaling and so grows with the zoom: height 10 at zoom 2 gives 24
    // with the wide margin and 20.8 without.
    return Measure() ? zoom * (m_height + (wideMargin ? 2.0f : 0.4f)) : 0.0f;
}

CInstCustom* CModuleFileEntry::CreateInstance(CInstCustom* pTarget, int x, int y, float zoom)
{
    CInst* pCopy = nullptr;
    if (pTarget == nullptr)
        m_loadError = "there is no module to insert it into";
    else if (EnsureLoaded())
        pCopy = m_pModule->Duplicate(pTarget);
    if (pCopy == nullptr)
    {
        if (m_loadError.IsEmpty())
            m_loadError = "its module could not be copied";
        CString text;
        text.Format("The module \"%s\" (%s) cannot be inserted: %s", m_name.GetString(), DisplayPath(m_path).GetString(),
                    m_loadError.GetString());
        ShowMessage(text, MB_OK | MB_ICONERROR);
        return nullptr;
    }
    auto* pModule = static_cast<CInstCustom*>(pCopy);
    // Written as a negation so that a NaN is caught along with zero and negative zooms, before the
    // divisions below.
    if (!(zoom > 0.0f))
        zoom = 1.0f;        // a view without a zoom places at its grid units
    // Adding 0.5 before the truncating cast rounds coordinates of zero or more to the nearest
    // unit: x = 101 at zoom 2 gives 50.5, then 51.
    pModule->MoveTo(static_cast<short>(x / zoom + 0.5f), static_cast<short>(y / zoom + 0.5f), zoom);
    pModule->ResolveWirelessOuts();
    return pModule;
}

void CModuleFileEntry::ReadHeader(CArchive& ar, int version)
{
    // The fields have no markers in the file, so each version test must match what that version
    // wrote, in this order; one wrong read shifts everything after it, the module included. A
    // field the version lacks keeps the value it had.
    if (version >= 9)
    {
        uint32_t blobLength = 0;
        ar >> blobLength;
        SkipBytes(ar, blobLength);
    }
    if (version >= 77)
    {
        int32_t count = 0;
        ar >> count;
        m_glyphs.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t glyph = 0;
            ar >> glyph;
            m_glyphs.push_back(glyph);
        }
        m_symbolFlags = ReadFlag(ar);
        m_beta = ReadFlag(ar);
        m_unmarked = ReadFlag(ar);
        ar >> m_helpText;
    }
    if (version >= 91)
    {
        ar >> m_category;
        // From version 91 on the stored header is enough for Analyse to leave the module unread.
        m_headerPresent = true;
    }
    if (version >= 100 && version <= 114)
        m_hostMarker = ReadFlag(ar) ? 1 : 0;
    else if (version >= 115)
        ar >> m_hostMarker;
    if (version >= 122)
        m_hasPanel = ReadFlag(ar);
    if (version >= 123)
        ar >> m_width >> m_height;
    ReadTags(ar, version);
}

void CModuleFileEntry::ReadTags(CArchive& ar, int version)
{
    if (version < 130)
    {
        if (m_secondList.empty() && !m_category.IsEmpty())
            m_tags.push_back(m_category);
        return;
    }
    // Stored tags count only for an entry that has none of either kind yet.
    const bool keep = m_tags.empty() && m_secondList.empty();
    int32_t count = 0;
    ar >> count;
    for (int32_t i = 0; i < count; ++i)
    {
        CString tag;
        ar >> tag;
        // Tags that are not kept are still read, because the module's data starts right after
        // them.
        if (keep)
            m_tags.push_back(tag);
    }
}

void CModuleFileEntry::ReadModule(CArchive& ar, int version)
{
    int16_t typeId = 0;
    // Read to move the archive on to the module's data; the value is not used.
    ar >> typeId;
    // A module of no engine and no parent, as the toolbox shows it; the
    // schematic's copy is made from it by duplication.
    // The module kind's descriptor gives it its box and lets it be copied.
    auto module = std::make_unique<CInstCustom>(nullptr, nullptr, GetSymbolByKind(CInstCustom::kModuleTypeId), 0, 0);
    // The local owner frees a half-read module if this throws, so m_pModule only ever receives one
    // that was read to its end.
    module->LoadBin(ar, version);
    m_pModule = module.release();
}
