// CModuleFileEntry: the version-gated header and the lazy module read.
#include "app/ModuleFile.h"

#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"

#include <memory>

namespace
{
// Skips count bytes without allocating for them: a damaged length meets
// the end of the file instead.
void SkipBytes(CArchive& ar, uint32_t count)
{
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
}

CModuleFileEntry::~CModuleFileEntry()
{
    DeleteModule();
}

void CModuleFileEntry::DeleteModule()
{
    delete m_pModule;
    m_pModule = nullptr;
}

bool CModuleFileEntry::EnsureLoaded()
{
    return m_pModule != nullptr || Load(m_path, false);
}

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
        m_pModule->AfterDuplicate();
    }
    return true;
}

void CModuleFileEntry::ReadHeader(CArchive& ar, int version)
{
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
        if (keep)
            m_tags.push_back(tag);
    }
}

void CModuleFileEntry::ReadModule(CArchive& ar, int version)
{
    int16_t typeId = 0;
    ar >> typeId;
    // A module of no engine and no parent, as the toolbox shows it; the
    // schematic's copy is made from it by duplication.
    auto module = std::make_unique<CInstCustom>(nullptr, nullptr, nullptr, 0, 0);
    module->LoadBin(ar, version);
    m_pModule = module.release();
}
