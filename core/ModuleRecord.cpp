// CInstCustom: the module record (view, caption, position, contents, panel
// size, module id, panel state, flags, after-load byte) with its version
// gates, the copy of a module through a memory file, and built-in modules
// read from "MODULE" resources. The contents record is
// ModuleContentsRecord.cpp.
#include "core/InstCustom.h"

#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstModuleIO.h"
#include "core/ModuleContents.h"
#include "settings/ProcessFlags.h"
#include "core/RecordChecks.h"
#include "core/SaveProgress.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MessageService.h"

#include <cstring>
#include <vector>

namespace
{

constexpr int kMaxGridPosition = 1020;
constexpr int kHostNotifyLoading = 10;
constexpr size_t kResourceHeadBytes = 6;    // uint32 length, uint16 version

// Nesting of module records being read on this thread.
thread_local int s_loadDepth = 0;

class CLoadDepthGuard
{
public:
    explicit CLoadDepthGuard(const CString& caption)
    {
        if (++s_loadDepth > kMaxModuleDepth)
        {
            --s_loadDepth;
            ThrowRecordError("Schematic Load: modules nested deeper than %d (inside \"%s\")", kMaxModuleDepth,
                             caption.GetString());
        }
    }
    ~CLoadDepthGuard() { --s_loadDepth; }
    CLoadDepthGuard(const CLoadDepthGuard&) = delete;
    CLoadDepthGuard& operator=(const CLoadDepthGuard&) = delete;
};

uint16_t FoldPosition(int value)
{
    uint16_t folded = static_cast<uint16_t>(value);
    while (folded > kMaxGridPosition)
        folded = static_cast<uint16_t>(folded - kMaxGridPosition);
    return folded;
}

// The stepping of an export's tracker; false when it was cancelled.
bool StepProgress(CSynth* pSynth)
{
    CSaveProgress* pProgress = SaveProgressOf(pSynth);
    if (!pProgress)
        return true;
    if (pProgress->IsAborted())
        return false;
    pProgress->Step(true);
    return true;
}

bool IsCancelled(CSynth* pSynth)
{
    CSaveProgress* pProgress = SaveProgressOf(pSynth);
    return pProgress && pProgress->IsAborted();
}

}

// ---- Saving

void CInstCustom::SaveBin(CArchive& ar)
{
    if (!StepProgress(m_pSynth))
        return;
    ar << static_cast<int16_t>((m_flags & kFlagLocked) ? kLockedModuleTypeId : kModuleTypeId);
    ar << m_zoom << m_viewOriginX << m_viewOriginY;
    ar << m_caption;
    // Always 16 bits: the current version reads positions in that width only.
    ar << static_cast<int16_t>(m_x) << static_cast<int16_t>(m_y);
    m_contents->SaveBin(ar);
    ar << m_panelWidth << m_panelHeight;
    const bool hasId = m_moduleId != 0;
    ar << static_cast<uint8_t>(hasId ? 1 : 0);
    if (hasId)
        ar << m_moduleId;
    // No panel is shown and the module has no GUI or properties part: the
    // panel components that would make them are not part of the core.
    ar << static_cast<uint8_t>(0);      // GUI mode
    ar << static_cast<uint8_t>(0);      // GUI part present
    ar << static_cast<uint8_t>(0);      // properties part present
    ar << static_cast<uint8_t>(m_flags & ~kFlagError);
    ar << static_cast<uint8_t>(m_pSynth && AnyFixedStreamInput() ? 1 : 0);
}

// ---- Loading

void CInstCustom::LoadBin(CArchive& ar, int version)
{
    CLoadDepthGuard depth(m_pParentInstCustom ? m_pParentInstCustom->GetCaption() : m_caption);
    if (version < 1 || version > CurrentFileVersion())
        ThrowRecordError("Schematic Load: file version %d cannot be read (this program reads 1 to %d)", version,
                         CurrentFileVersion());
    if (m_pSynth)
    {
        if (!StepProgress(m_pSynth))
            return;
        if (IsApplicationMode() && m_pSynth->HasHostCallback())
            m_pSynth->NotifyHost(kHostNotifyLoading, 0);
    }

    if (version == 1)
    {
        ar >> m_fileVersion;
    }
    else
    {
        float zoom;
        ar >> zoom >> m_viewOriginX >> m_viewOriginY;
        SetZoom(zoom);
    }
    ar >> m_caption;
    if (version >= 121)
    {
        int16_t x, y;
        ar >> x >> y;
        m_x = FoldPosition(x);
        m_y = FoldPosition(y);
    }
    else
    {
        uint8_t x, y;
        ar >> x >> y;
        m_x = x;
        m_y = y;
    }

    m_contents->LoadBin(ar, version);
    if (IsCancelled(m_pSynth))
        return;
    LoadTail(ar, version);
}

void CInstCustom::LoadTail(CArchive& ar, int version)
{
    int32_t width, height;
    ar >> width >> height;
    // A panel grows with its connectors (two grid units each), never past
    // what the largest record could hold.
    constexpr int kMaxPanelSize = 2 * kMaxRecordCount + 2;
    if (width < 0 || width > kMaxPanelSize || height < 0 || height > kMaxPanelSize)
        ThrowRecordError("Schematic Load: module \"%s\" has a panel of %d by %d grid units", m_caption.GetString(),
                         width, height);
    m_panelWidth = width;
    m_panelHeight = height;

    if (version >= 3)
    {
        uint8_t idFlag;
        ar >> idFlag;
        if (idFlag & 1)
            ar >> m_moduleId;
    }
    if (version >= 12 && version <= 54)
    {
        // The old panel area belongs to a panel start component; without
        // one there is nothing to give it to.
        uint8_t areaFlags;
        ar >> areaFlags;
        if ((areaFlags & 0x0F) != 0x0F)
        {
            float area[4];
            ar >> area[0] >> area[1] >> area[2] >> area[3];
        }
    }
    if (version >= 54)
    {
        uint8_t guiMode;
        ar >> guiMode;      // no start components register here: nothing shows
    }
    if (version >= 57)
    {
        uint8_t guiPart;
        ar >> guiPart;
        if (guiPart != 0)
            ThrowRecordError("Schematic Load: module \"%s\" has a front-panel part, which this program cannot read",
                             m_caption.GetString());
    }
    if (version >= 67)
    {
        uint8_t propertiesPart;
        ar >> propertiesPart;
        if (propertiesPart != 0)
            ThrowRecordError("Schematic Load: module \"%s\" has a properties part, which this program cannot read",
                             m_caption.GetString());
    }
    // Loading the contents may have raised the error flag; the stored byte
    // never carries it.
    const bool hadError = GetErrorFlag();
    if (version >= 67)
    {
        uint8_t flags;
        ar >> flags;
        m_flags = static_cast<uint8_t>(flags & ~kFlagError);
        if (hadError)
            m_flags |= kFlagError;
    }

    UpdateConnectors();
    SetResolvingAtLoad(true);
    ResolveInputTypes();
    ResolveOutputTypes();
    SetResolvingAtLoad(false);
    Resize(static_cast<float>(m_panelWidth + 2), static_cast<float>(m_panelHeight));

    if (version >= 101)
    {
        uint8_t afterLoad;
        ar >> afterLoad;
        if (afterLoad != 0 && m_pSynth)
            RegisterAfterLoad();
    }
}

// ---- Copies and built-in modules

CInstCustom* CInstCustom::Duplicate(CInstCustom* pTarget)
{
    CSynth* pTargetSynth = pTarget ? pTarget->GetSynth() : nullptr;
    if (pTargetSynth)
        pTargetSynth->RaiseDuplicationCount();
    CMemFile file(1024);
    CInstCustom* pCopy = nullptr;
    try
    {
        {
            CArchive ar(&file, CArchive::store);
            SaveBin(ar);
            ar.Close();
        }
        file.SeekToBegin();
        if (pTarget)
        {
            pCopy = new CInstCustom(pTargetSynth, pTarget, m_pSymbol, m_x, m_y);
            pTarget->GetContents()->AddInstance(pCopy);
        }
        else
        {
            pCopy = new CInstCustom(nullptr, nullptr, nullptr, 0, 0);
        }
        CArchive ar(&file, CArchive::load);
        int16_t typeId;
        ar >> typeId;
        pCopy->LoadBin(ar, CurrentFileVersion());
        ar.Close();
        pCopy->m_caption = m_caption;
        pCopy->AfterDuplicate();
    }
    catch (const CException& e)
    {
        if (pCopy && pTarget)
            pTarget->GetContents()->RemoveInst(pCopy);
        delete pCopy;
        pCopy = nullptr;
        ShowMessage(e.GetErrorMessage());
    }
    if (pTargetSynth)
        pTargetSynth->LowerDuplicationCount();
    return pCopy;
}

bool CInstCustom::LoadResourceRecord(int resourceId)
{
    CResourceData resource;
    if (!FindEmbeddedResource("MODULE", static_cast<unsigned>(resourceId), &resource))
        return false;
    try
    {
        if (resource.size < kResourceHeadBytes + 2)
            ThrowRecordError("MODULE resource %d is too short", resourceId);
        uint32_t length;
        uint16_t version;
        std::memcpy(&length, resource.data, sizeof(length));
        std::memcpy(&version, resource.data + 4, sizeof(version));
        if (length < 2 || length > resource.size - kResourceHeadBytes)
            ThrowRecordError("MODULE resource %d claims %u bytes and holds %zu", resourceId, length,
                             resource.size - kResourceHeadBytes);
        std::vector<uint8_t> bytes(resource.data + kResourceHeadBytes,
                                   resource.data + kResourceHeadBytes + length);
        CMemFile file;
        file.Attach(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        int16_t typeId;
        ar >> typeId;
        CInstCustom::LoadBin(ar, version);     // also from a derived constructor
        ar.Close();
        file.Detach();
    }
    catch (const CException& e)
    {
        CString text;
        text.Format("MODULE resource %d: %s", resourceId, e.GetErrorMessage());
        ShowMessage(text);
        return false;
    }
    return true;
}

CLoadingPaused::CLoadingPaused(CSynth* pSynth) : m_pSynth(pSynth), m_was(pSynth && pSynth->IsLoading())
{
    if (m_pSynth)
        m_pSynth->SetLoading(false);
}

CLoadingPaused::~CLoadingPaused()
{
    if (m_pSynth)
        m_pSynth->SetLoading(m_was);
}

CInstCustom* LoadModuleResource(int resourceId, CSynth* pSynth)
{
    CLoadingPaused loading(pSynth);
    CInstCustom* pModule = new CInstCustom(pSynth, nullptr, GetSymbolByKind(CInstCustom::kModuleTypeId), 0, 0);
    if (!pModule->LoadResourceRecord(resourceId))
    {
        delete pModule;
        return nullptr;
    }
    pModule->SetModuleId(0);
    pModule->AfterDuplicate();
    return pModule;
}
