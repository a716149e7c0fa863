// CInstCustom: the module record (view, caption, position, contents, panel
// size, module id, panel state, flags, after-load byte) with its version
// gates, the copy of a module through a memory file, and built-in modules
// read from "MODULE" resources. The contents record is
// ModuleContentsRecord.cpp.
#include "core/InstCustom.h"

#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstGuiObject.h"
#include "core/InstModuleIO.h"
#include "core/ModulePanelParts.h"
#include "core/ModuleContents.h"
#include "settings/ProcessFlags.h"
#include "core/RecordChecks.h"
#include "core/SaveProgress.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Largest position that FoldPosition leaves alone; 16-bit positions above it are brought back
// below it when a record is read.
constexpr int kMaxGridPosition = 1020;
constexpr int kHostNotifyLoading = 10;
constexpr size_t kResourceHeadBytes = 6;    // uint32 length, uint16 version

// Nesting of module records being read on this thread.
thread_local int s_loadDepth = 0;

// Counts one level of module nesting for as long as a LoadBin call runs. Contents can hold modules
// whose records are read inside their parent's, so without a limit a deeply nested record would
// exhaust the stack.
class CLoadDepthGuard
{
public:
    explicit CLoadDepthGuard(const CString& caption)
    {
        if (++s_loadDepth > kMaxModuleDepth)
        {
            // A constructor that throws gets no destructor call, so the count is taken back here;
            // otherwise each refused record would leave the thread one level deeper for later
            // loads.
            --s_loadDepth;
            ThrowRecordError("Schematic Load: modules nested deeper than %d (inside \"%s\")", kMaxModuleDepth,
                             caption.GetString());
        }
    }
    ~CLoadDepthGuard() { --s_loadDepth; }
    CLoadDepthGuard(const CLoadDepthGuard&) = delete;
    CLoadDepthGuard& operator=(const CLoadDepthGuard&) = delete;
};

// A panel grows with its connectors (two grid units each), never past what
// the largest record could hold.
constexpr int kMaxPanelSize = 2 * kMaxRecordCount + 2;

void CheckPanelArea(const float area[4], const CString& caption)
{
    for (int i = 0; i < 4; i++)
    {
        // The comparison is negated so that NaN, which fails every ordering test, is rejected too.
        // Negative values pass as long as their magnitude is within the limit, which the -1 origin
        // set by LoadTail needs.
        if (!(std::fabs(area[i]) <= kMaxPanelSize))
            ThrowRecordError("Schematic Load: module \"%s\" has a panel area outside its panel",
                             caption.GetString());
    }
}

// A panel start read from a part record: its size and area within bounds.
void CheckLoadedPanel(CInstModStart* pStart, const CString& caption)
{
    if (!pStart)
        return;
    const int w = pStart->GetPanelWidth(), h = pStart->GetPanelHeight();
    if (w < 0 || w > kMaxPanelSize || h < 0 || h > kMaxPanelSize)
        ThrowRecordError("Schematic Load: module \"%s\" has a panel of %d by %d grid units", caption.GetString(),
                         w, h);
    const Area& a = pStart->GetArea();
    const float area[4] = { a.x, a.y, a.width, a.height };
    CheckPanelArea(area, caption);
    // The origin has only two values; the zeros pad it to the four that CheckPanelArea reads.
    const float origin[4] = { pStart->GetOriginX(), pStart->GetOriginY(), 0.0f, 0.0f };
    CheckPanelArea(origin, caption);
}

// Brings a stored 16-bit position into 0 to 1020. The cast makes negatives large first: -1 becomes
// 65535, and taking off 1020 sixty-four times leaves 255. 1020 itself stays and 1021 becomes 1, so
// only a stored 0 gives 0.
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

// Asks about the cancel without advancing the tracker, unlike StepProgress, so LoadBin can look
// again after the contents without counting a second step.
bool IsCancelled(CSynth* pSynth)
{
    CSaveProgress* pProgress = SaveProgressOf(pSynth);
    return pProgress && pProgress->IsAborted();
}

}

// ---- Saving

void CInstCustom::SaveBin(CArchive& ar)
{
    // A cancelled export writes nothing for this module, so what the archive holds after a cancel
    // is not a complete record.
    if (!StepProgress(m_pSynth))
        return;
    // LoadBin does not read this type id: whoever calls it must take the two bytes off the archive
    // first, as Duplicate and LoadResourceRecord do. From here on the order and widths must match
    // LoadBin and LoadTail field by field.
    ar << static_cast<int16_t>((m_flags & kFlagLocked) ? kLockedModuleTypeId : kModuleTypeId);
    ar << m_zoom << m_viewOriginX << m_viewOriginY;
    ar << m_caption;
    // Always 16 bits: the current version reads positions in that width only.
    ar << static_cast<int16_t>(m_x) << static_cast<int16_t>(m_y);
    m_contents->SaveBin(ar);
    ar << m_panelWidth << m_panelHeight;
    // A zero id means none and costs only the flag byte; LoadTail tests bit 0 of that byte before
    // reading an id.
    const bool hasId = m_moduleId != 0;
    ar << static_cast<uint8_t>(hasId ? 1 : 0);
    if (hasId)
        ar << m_moduleId;
    ar << static_cast<uint8_t>(GuiModeForSave());
    const bool gui = IsGuiEnabled();
    ar << static_cast<uint8_t>(gui ? 1 : 0);
    if (gui)
        m_guiPart->Save(ar);
    const bool props = IsPropertiesEnabled();
    ar << static_cast<uint8_t>(props ? 1 : 0);
    if (props)
        m_propertiesPart->Save(ar);
    // The error mark describes the running module, not the document, so it is masked out; LoadTail
    // masks it again when reading.
    ar << static_cast<uint8_t>(m_flags & ~kFlagError);
    // No flag in the record tells whether the shift is there. The reader decides by asking
    // HasPropertiesPanel itself, so both sides must get the same answer at this point.
    if (HasPropertiesPanel())
        ar << m_panelShiftX << m_panelShiftY;
    ar << static_cast<uint8_t>((m_pSynth && AnyFixedStreamInput()) || HasPropertiesPanel() ? 1 : 0);
}

// Packs the two panel pointers into one byte: 0 no panel shown, 1 a properties start alone, 2 a
// front-panel start, 3 a properties start shown with a front panel beside it. ResolveShownPanel is
// the inverse, and a new mode would also need the range check in LoadTail changed.
int CInstCustom::GuiModeForSave() const
{
    if (!m_shownPanel)
        return 0;
    if (m_shownPanel->IsPropertiesStart())
        return m_frontPanel ? 3 : 1;
    return 2;
}

// ---- Loading

void CInstCustom::LoadBin(CArchive& ar, int version)
{
    // The module's own caption has not been read yet, so an error about nesting names the parent
    // where there is one.
    CLoadDepthGuard depth(m_pParentInstCustom ? m_pParentInstCustom->GetCaption() : m_caption);
    if (version < 1 || version > CurrentFileVersion())
        ThrowRecordError("Schematic Load: file version %d cannot be read (this program reads 1 to %d)", version,
                         CurrentFileVersion());
    if (m_pSynth)
    {
        // On a cancel the record is left unread and the module stays as constructed; no exception
        // reports this to the caller.
        if (!StepProgress(m_pSynth))
            return;
        if (IsApplicationMode() && m_pSynth->HasHostCallback())
            m_pSynth->NotifyHost(kHostNotifyLoading, 0);
    }

    // Version 1 records hold a file version where later ones hold the zoom and view origin.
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

    try
    {
        m_contents->LoadBin(ar, version);
        // Once cancelled, the archive position can no longer be relied on to be at the tail, so
        // nothing more is read.
        if (IsCancelled(m_pSynth))
            return;
        LoadTail(ar, version);
    }
    catch (...)
    {
        // What the contents registered stays registered once they are read
        // whole: a failure after them (the panel, the panel parts, the
        // flags) must take it all back as their own failures do, or the
        // engine's next after-load pass meets deleted components.
        m_contents->DiscardFailedLoad();
        throw;
    }
}

void CInstCustom::LoadTail(CArchive& ar, int version)
{
    int32_t width, height;
    ar >> width >> height;
    // Checked before the members are assigned, so a refused size never reaches the module.
    if (width < 0 || width > kMaxPanelSize || height < 0 || height > kMaxPanelSize)
        ThrowRecordError("Schematic Load: module \"%s\" has a panel of %d by %d grid units", m_caption.GetString(),
                         width, height);
    m_panelWidth = width;
    m_panelHeight = height;
    // Very old files: a shown start takes the size, the module gets its box.
    if (version < 53 && m_shownPanel)
    {
        m_shownPanel->SetPanelSize(width, height);
        m_panelWidth = 6;
        // Two grid units per connector on the fuller side plus two, and at least three: 3 inputs
        // and 1 output give 8, no connectors give 3.
        m_panelHeight = std::max(2 * std::max(GetInputCount(), GetOutputCount()) + 2, 3);
    }

    if (version >= 3)
    {
        uint8_t idFlag;
        ar >> idFlag;
        if (idFlag & 1)
            ar >> m_moduleId;
    }
    // Version 54 falls in both this range and the next, so such a record carries the area flags
    // and then the panel mode.
    if (version >= 12 && version <= 54)
    {
        uint8_t areaFlags;
        ar >> areaFlags;
        // With all four low bits set no area is stored; any other pattern is followed by four
        // floats. They are read even when no panel is shown, to keep the archive in step.
        if ((areaFlags & 0x0F) != 0x0F)
        {
            float area[4];
            ar >> area[0] >> area[1] >> area[2] >> area[3];
            CheckPanelArea(area, m_caption);
            if (m_shownPanel)
                m_shownPanel->SetArea(area[0], area[1], area[2], area[3], false);
        }
        else if ((areaFlags & 0x10) && m_shownPanel)
        {
            m_shownPanel->SetArea(-1.0f, 0.0f, static_cast<float>(m_shownPanel->GetPanelWidth()),
                                  static_cast<float>(m_shownPanel->GetPanelHeight()), false);
        }
    }
    uint8_t guiMode = 0;
    if (version >= 54)
    {
        ar >> guiMode;
        if (guiMode > 3)
            ThrowRecordError("Schematic Load: module \"%s\" has panel mode %d (0 to 3 are known)",
                             m_caption.GetString(), guiMode);
    }
    // The mode byte comes before the part records but is applied after them, so that the search
    // for starts runs once the parts are in place.
    LoadPanelParts(ar, version);
    if (version >= 54)
        ResolveShownPanel(guiMode);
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
    // Must follow the panel parts and ResolveShownPanel, since the answer decides whether two more
    // values are taken from the archive.
    if (version >= 69 && HasPropertiesPanel())
        ar >> m_panelShiftX >> m_panelShiftY;

    // The connectors are brought up to date before their types are resolved, and the resolving
    // mark is up only for those two calls.
    UpdateConnectors();
    SetResolvingAtLoad(true);
    ResolveInputTypes();
    ResolveOutputTypes();
    SetResolvingAtLoad(false);
    Resize(static_cast<float>(GetPanelWidth() + 2), static_cast<float>(GetPanelHeight()));

    if (version >= 101)
    {
        // The byte is read even without an engine, which keeps the archive position right; only
        // the registration is skipped.
        uint8_t afterLoad;
        ar >> afterLoad;
        if (afterLoad != 0 && m_pSynth)
            RegisterAfterLoad();
    }
}

void CInstCustom::LoadPanelParts(CArchive& ar, int version)
{
    if (version >= 57)
    {
        uint8_t guiPart;
        ar >> guiPart;
        if (guiPart != 0)
        {
            EnableGuiPart();
            // The part can stay off when the module has its own start. Its stored data would then
            // have no reader and every later field would be misread, so the load stops here.
            if (!IsGuiEnabled())
                ThrowRecordError("Schematic Load: module \"%s\" stores a hidden front panel beside its own Module GUI",
                                 m_caption.GetString());
            m_guiPart->Load(ar, version);
            CheckLoadedPanel(m_guiPart->GetStart(), m_caption);
        }
    }
    if (version >= 67)
    {
        uint8_t propertiesPart;
        ar >> propertiesPart;
        if (propertiesPart != 0)
        {
            EnablePropertiesPart();
            if (!IsPropertiesEnabled())
                ThrowRecordError("Schematic Load: module \"%s\" stores a hidden properties panel beside its own",
                                 m_caption.GetString());
            m_propertiesPart->Load(ar, version);
            CheckLoadedPanel(m_propertiesPart->GetStart(), m_caption);
        }
    }
}

// Sets the pointers that GuiModeForSave turned into a mode. The default branch stands for 2,
// because LoadTail has already refused anything above 3. A start that is not found leaves its
// pointer null, and property windows are made only for one that exists.
void CInstCustom::ResolveShownPanel(int guiMode)
{
    switch (guiMode)
    {
    case 0:
        m_shownPanel = m_frontPanel = nullptr;
        break;
    case 1:
    case 3:
        m_shownPanel = FindPropsStart();
        m_frontPanel = guiMode == 3 ? FindGuiStart() : nullptr;
        if (m_shownPanel)
            CreatePropertyWindows();
        break;
    default:
        m_shownPanel = m_frontPanel = FindGuiStart();
        break;
    }
}

// ---- Copies and built-in modules

CInstCustom* CInstCustom::Duplicate(CInstCustom* pTarget)
{
    // Copies this module by writing its record to memory and reading it back. With a target the
    // copy joins that module's contents and engine; without one it has neither parent nor engine.
    // A CException is shown as a message and gives null, and the duplication count is lowered on
    // that path as well.
    CSynth* pTargetSynth = pTarget ? pTarget->GetSynth() : nullptr;
    if (pTargetSynth)
        pTargetSynth->RaiseDuplicationCount();
    CMemFile file(1024);
    CInstCustom* pCopy = nullptr;
    try
    {
        {
            // The record is written in full before the copy is added to the target, so copying a
            // module into itself does not put the copy into its own record. The inner scope ends
            // the storing archive before the file is rewound.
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
        // Takes the type id that SaveBin wrote first, leaving the archive where LoadBin starts.
        ar >> typeId;
        pCopy->LoadBin(ar, CurrentFileVersion());
        ar.Close();
        pCopy->m_caption = m_caption;
        pCopy->AfterDuplicate();
    }
    catch (const CException& e)
    {
        // Taken out of the target before the delete, so its contents keep no pointer to a
        // destroyed module.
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
        // Needs the six-byte head and at least the two-byte type id. This also keeps the
        // subtraction in the length check from wrapping below zero.
        if (resource.size < kResourceHeadBytes + 2)
            ThrowRecordError("MODULE resource %d is too short", resourceId);
        uint32_t length;
        uint16_t version;
        // Copied bytewise because embedded data need not be aligned for a 32-bit read.
        std::memcpy(&length, resource.data, sizeof(length));
        std::memcpy(&version, resource.data + 4, sizeof(version));
        // The record may be shorter than the space after the head but not longer: a resource of
        // 100 bytes allows a length of 2 to 94.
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
        // The version comes from the resource's own head, so built-in modules of older versions
        // pass through the same gates as documents.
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

// Clears the engine's loading mark for the lifetime of the object. The earlier state is captured
// before the mark is cleared, and the destructor restores that state rather than plain true, so
// these can nest. A null engine is allowed.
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

// Builds a parentless module from a resource and hands it to the caller, who owns it; null means
// the load failed and its message was already shown. The loading mark stays off until the return,
// so the module is completed like a copy made outside a document load.
CInstCustom* LoadModuleResource(int resourceId, CSynth* pSynth)
{
    CLoadingPaused loading(pSynth);
    CInstCustom* pModule = new CInstCustom(pSynth, nullptr, GetSymbolByKind(CInstCustom::kModuleTypeId), 0, 0);
    if (!pModule->LoadResourceRecord(resourceId))
    {
        delete pModule;
        return nullptr;
    }
    // Drops any id stored in the resource; with 0, SaveBin writes none.
    pModule->SetModuleId(0);
    pModule->AfterDuplicate();
    return pModule;
}
