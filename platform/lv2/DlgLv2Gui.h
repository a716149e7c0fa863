// CDlgLv2Gui: the window a hosted plug-in's editor opens in: suil embeds
// the plug-in's own UI (GTK 3, or X11 through suil's wrapper) in a GTK 3
// window. Its controls write the plug-in's ports; the plug-in's control
// outputs reach the UI at idle time; a picture of the window can be taken
// for the schematic. A plug-in with no UI we can show gets its control
// ports as the parameter list (CParamList), with the reason first when it
// has a UI of a kind suil cannot put in a GTK 3 window; without a display
// there is no window at all. X errors
// the UI (or suil's wrapper around it) causes are trapped (CEditorXErrors).
#pragma once
#include "platform/lv2/Lv2Plugin.h"
#include "platform/vst/EditorXErrors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CParamList;
typedef struct _GtkWidget GtkWidget;
typedef struct SuilHostImpl SuilHost;
typedef struct SuilInstanceImpl SuilInstance;

// Main thread only.
class CDlgLv2Gui : public CHostedEditor
{
public:
    explicit CDlgLv2Gui(CLv2Plugin& plugin);
    ~CDlgLv2Gui() override;
    CDlgLv2Gui(const CDlgLv2Gui&) = delete;
    CDlgLv2Gui& operator=(const CDlgLv2Gui&) = delete;

    void Show() override;
    void Hide() override;
    bool IsVisible() const override;
    // Idle work of the UI and the changed control values sent to it.
    void Idle() override;
    void Repaint() override;
    // Lets pending window work run, then copies the window's pixels.
    // False when there is no window (no display).
    bool TakePicture() override;

    // The UI shown: empty when the plug-in has none we can show.
    const std::string& GetUiUri() const { return m_uiUri; }
    const std::string& GetUiType() const { return m_uiType; }
    bool IsEditorOpen() const override { return m_instance != nullptr; }
    GtkWidget* GetWindow() const { return m_window; }
    // The X errors its UI caused (trapped, not fatal).
    const CEditorXErrors& GetXErrors() const { return m_xErrors; }
    // The parameter list shown without a UI (none while the UI is).
    CParamList* GetList() const { return m_list.get(); }

    // suil's calls back: a UI control wrote a port.
    void OnUiWrite(uint32_t port, uint32_t size, uint32_t protocol, const void* pBuffer);

private:
    void Create();
    // The UI when the plug-in has one we can show; else false with
    // m_noUiReason set, and *pRefused when it has a UI of another kind.
    bool OpenUi(bool* pRefused);
    // The changed control values to the UI, and its idle call.
    void IdleUi();

    CLv2Plugin& m_plugin;
    CEditorXErrors m_xErrors;           // held from before the window to after it
    GtkWidget* m_window = nullptr;
    SuilHost* m_host = nullptr;
    SuilInstance* m_instance = nullptr;
    std::string m_uiUri;
    std::string m_uiType;
    std::vector<float> m_sent;          // control values the UI was last told
    std::unique_ptr<CParamList> m_list;
};
