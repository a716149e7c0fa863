// CInstVQPlugin: loading a plug-in (plain file names only), its connectors,
// and forwarding triggers, data allocation, lane initialisation and frames.
#include "components/stream/InstVQPlugin.h"

#include "components/stream/PluginChooser.h"

#include "audio/RedrawQueue.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/file/PosixPath.h"
#include "platform/ui/MessageService.h"
#include "settings/AppFolders.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
// A name inside the plug-in folder: no separators, not "." or "..".
bool IsPlainFileName(const CString& name)
{
    return !name.IsEmpty() && name.FindOneOf("/\\") < 0 && name != "." && name != "..";
}

// The plug-in may return null for a connector's name; the label is then an empty string, as
// building a CString from null is avoided here.
CString NameOr(const char* pName)
{
    return pName ? CString(pName) : CString();
}
}

CInstVQPlugin::CInstVQPlugin(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstFrameBase(pSynth, pParent, pSymbol, x, y)
{
}

CInstVQPlugin::~CInstVQPlugin()
{
    // Also right for a component that never loaded anything: ReleasePlugin tests each pointer
    // before it calls through it.
    ReleasePlugin();
}

void CInstVQPlugin::ReleasePlugin()
{
    // The object was made by the plug-in: only the plug-in may free it.
    if (m_pPlugin && m_pPlugin->functions && m_pPlugin->functions->Release)
        m_pPlugin->functions->Release(m_pPlugin);
    m_pPlugin = nullptr;
    // Must follow Release: the plug-in was handed this table's address at start and may still call
    // through it while it frees itself.
    m_pHost.reset();
    m_loaded = false;
}

// ---- Geometry

void CInstVQPlugin::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    // Connector n sits at row 2n + 3, so a side with c connectors needs 2c + 2 rows. With 4
    // inputs, 1 output and the default area height of 6 the candidates are 10, 4 and 8: the box
    // gets 10 rows and the last input, at row 9, still lies inside.
    const float rows = std::max({ 2.0f * float(GetInputCount()) + 2.0f, 2.0f * float(GetOutputCount()) + 2.0f,
                                  m_areaHeight + 2.0f });
    *pX = int((float(m_x) - 1.0f) * scale);
    *pY = int(float(m_y) * scale);
    *pW = int((m_areaWidth + 4.0f) * scale);
    *pH = int(rows * scale);
}

bool CInstVQPlugin::HitTestControl(float x, float y)
{
    // The area counts as a control only while no plug-in is held; with the default size it spans 1
    // to 7 in both directions, edges included.
    return !m_pPlugin && x >= 1.0f && x <= m_areaWidth + 1.0f && y >= 1.0f && y <= m_areaHeight + 1.0f;
}

std::string CInstVQPlugin::PluginFolder()
{
    return MapToPosixPath(GetInstallFolder().GetString()) + "/VQPlugins";
}

CString CInstVQPlugin::ChoosePlugin()
{
    // The files of the "VQPlugins" folder, by name.
    std::vector<std::string> names;
    // With an error code passed in, a missing or unreadable folder gives an empty range, not an
    // exception, and the dialog then gets an empty list.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PluginFolder(), error))
    {
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order. The comparison is by character code, so "Zoom"
    // comes before "alpha".
    std::sort(names.begin(), names.end());
    std::vector<PluginChoice> entries;
    for (const std::string& name : names)
        entries.push_back({ name.c_str(), name.c_str(), name.c_str(), CString() });
    return ChoosePluginEntry(entries);
}

void CInstVQPlugin::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent || pEvent->m_kind != 0)
        return;
    const CString name = ChoosePlugin();
    if (!name.IsEmpty())
        LoadPlugin(name);
}

// ---- Loading

bool CInstVQPlugin::LoadPlugin(const CString& name)
{
    return LoadPluginFrom(PluginFolder(), name);
}

bool CInstVQPlugin::LoadPluginFrom(const std::string& folder, const CString& name)
{
    if (!IsPlainFileName(name))
    {
        ShowMessage("plugin names are plain file names: " + name);
        return false;
    }
    // A second plug-in would append its connectors to the first one's and
    // leave the first object running: refused.
    if (m_pPlugin)
    {
        ShowMessage("a plugin is already loaded in this component");
        return false;
    }
    const std::string path = folder + "/" + name.GetString();
    // RTLD_NOW resolves the functions the plug-in needs here, so a missing one fails the load and
    // not a later call. RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
    // afterwards.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
    {
        CString message;
        message.Format("error loading %s", path.c_str());
        ShowMessage(message);
        return false;
    }
    auto entry = reinterpret_cast<PluginMainFunction>(dlsym(module, "main"));
    if (!entry)
    {
        dlclose(module);
        ShowMessage("error trying to find plugin's main");
        return false;
    }
    // The table is filled before the entry call because the plug-in receives its address there and
    // may use it at once. The owner pointer comes back as the first argument of both host
    // functions, which are static and have no other way to find the component.
    m_pHost = std::make_unique<PluginHost>();
    m_pHost->GetOutputOffset = &CInstVQPlugin::HostOutputOffset;
    m_pHost->GetInputOffset = &CInstVQPlugin::HostInputOffset;
    m_pHost->owner = this;
    m_pPlugin = entry(m_pHost.get());
    // The order of the tests matters: BuildConnectors calls through the function table without
    // checking it. After a failure ReleasePlugin leaves m_pPlugin null, so another plug-in can be
    // chosen.
    if (!m_pPlugin || !m_pPlugin->functions || !BuildConnectors())
    {
        ReleasePlugin();
        ShowMessage("error starting the plugin " + name);
        return false;
    }
    m_module = module;      // stays loaded: its code may still be referenced
    if (CSynth* pSynth = GetSynth())
    {
        RedrawRequest request;
        request.item = this;
        request.navigator = true;
        pSynth->RedrawNow(request);
    }
    // Set once the connectors exist: OnFrame, OnFrameAllocate and OnFrameInit test this flag and
    // do nothing before it.
    m_loaded = true;
    return true;
}

bool CInstVQPlugin::BuildConnectors()
{
    const PluginFunctions* f = m_pPlugin->functions;
    const int nIn = f->GetInputCount(m_pPlugin);
    const int nOut = f->GetOutputCount(m_pPlugin);
    // Both counts are checked before the first connector is made, so a refusal leaves nothing to
    // undo.
    if (nIn < 0 || nIn > PLUGIN_MAX_CONNECTORS || nOut < 0 || nOut > PLUGIN_MAX_CONNECTORS)
        return false;
    for (int i = 0; i < nIn; i++)
    {
        // i is the plug-in's own number for the connector, n its place in the component: the first
        // goes to row 3, the second to row 5.
        const int n = GetInputCount();
        const int type = f->GetInputType(m_pPlugin, i);
        auto* pInput = new CInstInput(this, 0, 2 * n + 3, type);
        pInput->SetType(type);
        pInput->SetIndex(n);
        pInput->SetLabel(NameOr(f->GetInputName(m_pPlugin, i)));
        m_inputs.Add(pInput);
    }
    for (int i = 0; i < nOut; i++)
    {
        const int n = GetOutputCount();
        const int type = f->GetOutputType(m_pPlugin, i);
        auto* pOutput = new CInstOutput(this, 8, 2 * n + 3, type);
        pOutput->SetType(type);
        pOutput->SetIndex(n);
        pOutput->SetLabel(NameOr(f->GetOutputName(m_pPlugin, i)));
        m_outputs.Add(pOutput);
    }
    return true;
}

// ---- Host functions

int32_t CInstVQPlugin::HostOutputOffset(void* owner, int32_t outIndex)
{
    auto* p = static_cast<CInstVQPlugin*>(owner);
    // An exception cannot cross the plug-in's frames: -1 says "no such output".
    if (outIndex < 0 || outIndex >= p->GetOutputCount())
        return -1;
    const std::vector<int>& offsets = p->GetOutputOffsets();
    // An output that exists but has no entry in the offset list gives 0, which the plug-in can
    // tell from the -1 for a bad index.
    return size_t(outIndex) < offsets.size() ? offsets[size_t(outIndex)] : 0;
}

int32_t CInstVQPlugin::HostInputOffset(void* owner, int32_t inIndex)
{
    auto* p = static_cast<CInstVQPlugin*>(owner);
    if (inIndex < 0 || inIndex >= p->GetInputCount())
        return -1;
    return p->GetInputAt(short(inIndex))->R2L_GetOffset();
}

// ---- Forwarding

void CInstVQPlugin::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (m_pPlugin)
        m_pPlugin->functions->OnTrigger(m_pPlugin, triggerId, inIndex);
}

void CInstVQPlugin::OnFrame()
{
    if (!m_loaded)
        return;
    uint8_t* pData = GetFrameData();
    // Each active lane gets its own call with the same data pointer; the lane number is what tells
    // the calls apart. The mask holds one 32-bit value per lane, so lane 2 is read 8 bytes past
    // its start, and zero means the lane is skipped.
    for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
    {
        int32_t active;
        std::memcpy(&active, pData + CSoundProcess::kLaneMaskOffset + 4 * lane, sizeof(active));
        if (active != 0)
            m_pPlugin->functions->ProcessFrame(m_pPlugin, pData, kFrameSamples, lane);
    }
}

void CInstVQPlugin::OnFrameAllocate(int& offset)
{
    // The plug-in gets the address of the caller's running offset, so whatever it adds for its own
    // data is seen by the caller.
    if (m_loaded)
        m_pPlugin->functions->AllocateData(m_pPlugin, &offset);
}

void CInstVQPlugin::OnFrameInit(uint8_t* pDataArea, int lane)
{
    if (m_loaded)
        m_pPlugin->functions->InitLane(m_pPlugin, pDataArea, lane);
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstVQPlugin", &CreateInst<CInstVQPlugin> },    // 150
};
}

void RegisterVQPluginKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
