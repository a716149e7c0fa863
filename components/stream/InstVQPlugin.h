// CInstVQPlugin ("plugin", kind 150): a frame component whose connectors and
// processing come from a plug-in shared object in the "VQPlugins" folder
// (PluginInterface.h), chosen in the plug-in selection dialog.
#pragma once
#include "codegen/InstFrameBase.h"
#include "components/stream/PluginInterface.h"

#include <memory>
#include <string>

// Main thread, except OnFrame (audio thread, under the global audio lock).
// The plug-in object lives as long as the component; the shared object
// stays loaded until the process ends.
class CInstVQPlugin : public CInstFrameBase
{
public:
    CInstVQPlugin(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstVQPlugin() override;

// ---- Overrides of CInst
    CString GetDisplayName() override { return "plugin"; }
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    // x, y in grid units relative to the component.
    bool HitTestControl(float x, float y) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

// ---- Overrides of CInstFrameBase
    void OnFrame() override;
    void OnFrameAllocate(int& offset) override;
    void OnFrameInit(uint8_t* pDataArea, int lane) override;

// ---- Own operations
    // Loads the plug-in name (a plain file name) from the "VQPlugins" folder
    // of the installation. False, with a message, when it cannot.
    bool LoadPlugin(const CString& name);
    // The same from another folder (a POSIX path).
    bool LoadPluginFrom(const std::string& folder, const CString& name);
    bool IsLoaded() const { return m_loaded; }

    // The host functions of PluginHost.
    static int32_t HostOutputOffset(void* owner, int32_t outIndex);
    static int32_t HostInputOffset(void* owner, int32_t inIndex);

private:
    // Connectors from the plug-in; false (nothing built) for counts outside
    // 0 to PLUGIN_MAX_CONNECTORS.
    bool BuildConnectors();
    void ReleasePlugin();
    // The selection dialog over the plug-in folder's files: the picked
    // name, empty when none.
    CString ChoosePlugin();
    static std::string PluginFolder();

    void* m_module = nullptr;
    PluginObject* m_pPlugin = nullptr;
    std::unique_ptr<PluginHost> m_pHost;
    bool m_loaded = false;
    float m_areaWidth = 6.0f;
    float m_areaHeight = 6.0f;
};

class CInstFactory;
// Kind 150.
void RegisterVQPluginKinds(CInstFactory& factory);
