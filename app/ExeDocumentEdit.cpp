// CEXEDoc's editing part: `runtime -edit <file>` reads a document stream
// file (plain or zipped, or none yet) into the document and saves it back
// the way it was stored, through a temporary file renamed over the old one.
#include "app/ExeDocument.h"

#include "app/SchematicArchive.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "platform/file/Archive.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/File.h"
#include "platform/file/MemFile.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace
{
// Where a new document's top module sits in the root module (as a loaded one).
constexpr int kNewTopModuleX = 10;
constexpr int kNewTopModuleY = 10;

// The file's name without its folder and its last extension.
CString StemOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return CString(name.c_str());
}

// "The file <path> cannot be opened for editing: <why>."
CString OpenError(const std::string& path, const char* why)
{
    CString text;
    text.Format("The file %s cannot be opened for editing: %s.", path.c_str(), why);
    return text;
}
}

bool CEXEDoc::OpenForEdit(const std::string& path, CString* pError)
{
    m_editing = true;
    m_editPath = path;
    m_fileSeen = false;
    // The document's name and folder (snapshots are named after it; relative
    // file names start from its folder).
    std::error_code absoluteError;
    const std::filesystem::path whole = std::filesystem::absolute(path, absoluteError);
    GetSynth().SetDocumentPath(SystemPathFromPosix(absoluteError ? path : whole.string()));
    std::string bytes;
    CFileException fileError(CFileException::none, 0, "");
    if (!ReadWholeFile(path.c_str(), &bytes, &fileError))
    {
        if (fileError.m_lOsError == ENOENT)
        {
            StartEmptyDocument(StemOf(path));
            return true;
        }
        // A folder or a device is no schematic file: say so rather than
        // "is a directory" from a read that was never tried.
        const char* pWhy = fileError.m_cause == CFileException::invalidFile || fileError.m_lOsError == EISDIR
                               ? "it is not a file"
                               : std::strerror(fileError.m_lOsError != 0 ? fileError.m_lOsError : EIO);
        *pError = OpenError(path, pWhy);
        return false;
    }
    NoteFileBytes(bytes);
    CMemFile file(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    try
    {
        m_readZipped = IsSchematicZipArchive(&file);
        ReadSchematicFile(&file, [this](CArchive& ar) { ReadDocumentStream(ar); });
    }
    catch (const CException& e)
    {
        const CString why = CString("it holds no whole schematic (") + e.GetErrorMessage() + ")";
        *pError = OpenError(path, why.GetString());
        return false;
    }
    if (m_pTopModule == nullptr)
    {
        *pError = OpenError(path, "it holds no schematic");
        return false;
    }
    return true;
}

void CEXEDoc::StartEmptyDocument(const CString& title)
{
    m_fields = CDocumentStreamFields();
    m_fields.m_viewScale = 1.0f;
    m_fields.m_defaultZoom = CAppSettings::Instance().m_defaultZoom;
    m_fields.m_title = title;
    m_fields.m_secondName = title;
    // Room for the code, as an export writes it: the field becomes the
    // process's code-buffer size when applied (here and at every later
    // open), and a size of 0 would let no audio section compile.
    m_fields.m_codeBufferSize = GetMaxCodeSize();
    ApplyFields();
    m_header = CDocumentStreamHeader();
    m_tail = CDocumentStreamTail();
    CInstCustom* pRoot = m_synth.GetRootModule();
    pRoot->SetZoom(m_viewScale);
    auto top = std::unique_ptr<CInstCustom>(new CInstCustom(&m_synth, pRoot, nullptr, kNewTopModuleX, kNewTopModuleY));
    top->SetCaption(title);
    m_pTopModule = top.release();
    pRoot->GetContents()->AddInstance(m_pTopModule);
    m_synth.Recompile(true);
}

std::string CEXEDoc::WriteEditedStream()
{
    CMemFile stream(64 * 1024);
    const auto write = [this](CArchive& ar)
    {
        m_header.Write(ar);
        m_fields.Write(ar);
        m_synth.GetBitmapStore().PrepareSave();
        m_synth.GetBitmapStore().SaveBin(ar);
        m_synth.GetBitmapStore().RestoreAfterSave();
        if (m_pTopModule != nullptr)
            m_pTopModule->SaveBin(ar);
        m_tail.Write(ar);
    };
    if (m_readZipped)
    {
        SchematicZipArchive zip(&stream, false);
        zip.SetAlwaysZip(true);
        write(zip.GetArchive());
        zip.Close();
    }
    else
    {
        CArchive ar(&stream, CArchive::store);
        write(ar);
        ar.Close();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetLength()));
}

bool CEXEDoc::SaveEdited(CString* pError)
{
    std::string bytes;
    try
    {
        bytes = WriteEditedStream();
    }
    catch (const CException& e)
    {
        pError->Format("The schematic could not be written: %s. The file %s is unchanged.", e.GetErrorMessage(),
                       m_editPath.c_str());
        return false;
    }
    if (!WriteFileAtomically(m_editPath, bytes, AtomicFileMode::document))
    {
        pError->Format("The file %s could not be saved: %s. The file on disk is unchanged.", m_editPath.c_str(),
                       std::strerror(errno));
        return false;
    }
    NoteFileBytes(bytes);
    return true;
}

void CEXEDoc::NoteFileBytes(const std::string& bytes)
{
    m_fileSeen = true;
    m_fileLength = bytes.size();
    m_fileHash = std::hash<std::string_view>()(bytes);
}

bool CEXEDoc::IsFileChangedOnDisk() const
{
    std::string bytes;
    if (!ReadWholeFile(m_editPath.c_str(), &bytes))
        return false;
    return !m_fileSeen || bytes.size() != m_fileLength || std::hash<std::string_view>()(bytes) != m_fileHash;
}
