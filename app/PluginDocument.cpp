// The plug-in document stream: its fields, their sources in a module and
// the writer. The reader is the plug-in shell's (plugin/PluginInstance.cpp).
#include "app/PluginDocument.h"
#include "app/ExportScopes.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/BitmapStore.h"
#include "core/IndexPath.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/PresetManagerBase.h"
#include "core/SaveProgress.h"
#include "settings/AppSettings.h"
#include "platform/file/Archive.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

void CPluginDocumentFields::Read(CArchive& ar)
{
    // The stream has no tags or lengths between the fields: order and member types are the format.
    // A change here must be made in Write too, and the file version, being field 14, is known only
    // after thirteen fields have been read.
    ar >> m_programCount >> m_parameterCount >> m_pluginId >> m_instrument >> m_viewScale >> m_defaultZoom
       >> m_name >> m_vendor >> m_version >> m_alternateCreate >> m_exportDay >> m_exportMonth >> m_exportYear
       >> m_fileVersion >> m_tablesInMemory >> m_codeBufferSize >> m_triggerLimitMode;
}

void CPluginDocumentFields::Write(CArchive& ar) const
{
    ar << m_programCount << m_parameterCount << m_pluginId << m_instrument << m_viewScale << m_defaultZoom
       << m_name << m_vendor << m_version << m_alternateCreate << m_exportDay << m_exportMonth << m_exportYear
       << m_fileVersion << m_tablesInMemory << m_codeBufferSize << m_triggerLimitMode;
}

void ReadComponentPath(CArchive& ar, std::vector<int32_t>& path)
{
    int32_t count = 0;
    ar >> count;
    // The path is cleared after the count has been read, so a stream that ends before the count
    // leaves the caller's path alone, while one that ends later leaves the positions read so far.
    path.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t position = 0;
        ar >> position;
        path.push_back(position);
    }
}

void WriteComponentPath(CArchive& ar, const std::vector<int32_t>& path)
{
    // The cast fixes the count at 32 bits, whatever the width of size_t. A path of 2 and 0 is
    // written as 2, 2, 0, and an empty one as a single 0.
    ar << static_cast<int32_t>(path.size());
    for (int32_t position : path)
        ar << position;
}

int32_t ParseExportVersion(const CString& text)
{
    CString trimmed = text;
    trimmed.Trim();
    const char* pText = trimmed.GetString();
    if (*pText == '\0')
        return 0;
    char* pEnd = nullptr;
    // strtol sets errno only on an error, so an old ERANGE would otherwise turn a good number into
    // 0.
    errno = 0;
    // A long can be wider than 32 bits: there "3000000000" converts without ERANGE, and only the
    // range test below turns it into 0. " 42 " gives 42.
    const long value = std::strtol(pText, &pEnd, 10);
    // The whole text must be the number: "1.2" or "3a" are not versions.
    if (pEnd == pText || *pEnd != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return int32_t(value);
}

// The module passed in is not tested itself, only what it contains. A null module or one without
// contents answers null, which also ends the recursion.
CInst* FindFirstOfKind(CInstCustom* pModule, int typeId)
{
    CModuleContents* pContents = pModule ? pModule->GetContents() : nullptr;
    if (pContents == nullptr)
        return nullptr;
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (pInst == nullptr)
            continue;
        // A component is compared before its contents are searched, so a matching module wins over
        // a match inside it.
        if (pInst->GetSymbol() && pInst->GetSymbol()->m_kindId == typeId)
            return pInst;
        if (pInst->IsModule())
        {
            // A search without result must not return here: the siblings after this module still
            // have to be looked at.
            if (CInst* pFound = FindFirstOfKind(static_cast<CInstCustom*>(pInst), typeId))
                return pFound;
        }
    }
    return nullptr;
}

namespace
{
// Clamping comes before the cast to 16 bits, which would wrap: 70000 would become 4464 instead of
// 65535, and -1 would become 65535 instead of 0.
int ClampToUint16(int value)
{
    return value < 0 ? 0 : (value > 0xFFFF ? 0xFFFF : value);
}

// The path of pItem from pModule, built with the exporting flag set (so
// that modules left out of exports are not counted); empty without an
// item or when no path can be built.
std::vector<int32_t> ExportPathOf(CInst* pItem, CInstCustom* pModule)
{
    std::vector<int32_t> path;
    // A failed call may leave part of a path behind; clearing it makes the stream carry a count of
    // 0 instead of a wrong position.
    if (pItem != nullptr && !GetPathIndices(pItem, pModule, path))
        path.clear();
    return path;
}

// The bitmap store's snapshot comes back on every way out.
class CBitmapSaveScope
{
public:
    // The constructor prepares the store and the destructor restores it, also when the archive
    // throws in between. Copying is deleted because a second destructor would restore twice.
    explicit CBitmapSaveScope(CBitmapStore& store) : m_store(store) { m_store.PrepareSave(); }
    ~CBitmapSaveScope() { m_store.RestoreAfterSave(); }
    CBitmapSaveScope(const CBitmapSaveScope&) = delete;
    CBitmapSaveScope& operator=(const CBitmapSaveScope&) = delete;

private:
    CBitmapStore& m_store;
};
}

CPluginDocumentFields DescribePluginDocument(CInstCustom* pModule, const CPluginDocumentRequest& request)
{
    CPluginDocumentFields fields;
    // The cast gives null both for a module without a preset manager and for one of another class;
    // the two counts then keep their 0.
    if (auto* pManager = dynamic_cast<CPresetManagerBase*>(pModule->GetPresetManager()))
    {
        fields.m_programCount = uint16_t(ClampToUint16(pManager->GetProgramCount()));
        fields.m_parameterCount = uint16_t(ClampToUint16(pManager->CountAutomatableParameters()));
    }
    // The dialog's kind is split into two fields: 101 gives instrument 1 and alternate create 1,
    // while 1 gives instrument 1 and alternate create 0.
    const int kind = request.kind >= kPluginKindAlternate ? request.kind - kPluginKindAlternate : request.kind;
    fields.m_pluginId = request.pluginId;
    fields.m_instrument = kind != 0 ? 1 : 0;
    fields.m_viewScale = pModule->GetParent() ? pModule->GetParent()->GetZoom() : pModule->GetZoom();
    fields.m_defaultZoom = CAppSettings::Instance().m_defaultZoom;
    fields.m_name = request.name;
    fields.m_vendor = request.vendor;
    fields.m_version = ParseExportVersion(request.versionText);
    fields.m_alternateCreate = request.kind >= kPluginKindAlternate ? 1 : 0;
    const CExportDate today = ExportDateToday();
    fields.m_exportDay = today.day;
    fields.m_exportMonth = today.month;
    fields.m_exportYear = today.year;
    fields.m_tablesInMemory = request.noTableFiles ? 1 : 0;
    fields.m_codeBufferSize = GetMaxCodeSize();
    if (CSynth* pSynth = pModule->GetSynth())
        fields.m_triggerLimitMode = pSynth->GetTriggerMode();
    return fields;
}

bool WritePluginDocument(CInstCustom* pModule, CArchive& ar, const CPluginDocumentRequest& request)
{
    // The module must belong to an engine here, although DescribePluginDocument manages without
    // one.
    CSynth& synth = *pModule->GetSynth();
    // Module and name are recorded before anything is written, so they stay recorded after a
    // cancelled or failed save too.
    synth.SetExportedModule(pModule);
    synth.SetExportedName(request.name);
    DescribePluginDocument(pModule, request).Write(ar);
    {
        // The scope spans the store's own record and the module record, so both are written while
        // the store is in its prepared state.
        CBitmapSaveScope bitmaps(synth.GetBitmapStore());
        synth.GetBitmapStore().SaveBin(ar);
        std::vector<int32_t> presetPath;
        std::vector<int32_t> delayPath;
        {
            CExportingFlags flags(&synth, CAppSettings::Instance().m_saveSseWithPlugin);
            pModule->SaveBin(ar);
            // The paths are built inside this block because their positions depend on the
            // exporting flag that was set for the module record; writing them afterwards no longer
            // needs it.
            presetPath = ExportPathOf(pModule->GetPresetManager(), pModule);
            delayPath = ExportPathOf(FindFirstOfKind(pModule, kDelayCompensationKindId), pModule);
        }
        // Both paths are written even when empty, preset manager first, so that the reader finds
        // two counts in a fixed order.
        WriteComponentPath(ar, presetPath);
        WriteComponentPath(ar, delayPath);
    }
    // The tracker is consulted only after the whole stream has been written; an engine without one
    // counts as not cancelled.
    const CSaveProgress* pProgress = synth.GetSaveProgress();
    return pProgress == nullptr || !pProgress->IsAborted();
}
