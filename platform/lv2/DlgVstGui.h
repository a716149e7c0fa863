// CDlgVstGui: the window a hosted plug-in's editor opens in: suil embeds
// the plug-in's own UI (GTK 3, or X11 through suil's wrapper) in a GTK 3
// window. Its controls write the plug-in's ports; the plug-in's control
// outputs reach the UI at idle time; a picture of the window can be taken
// for the schematic. Without a display, or for a plug-in with no UI we can
// show, the window is a plain empty one (headless: nothing at all).
#pragma once
#include "platform/lv2/VSTPlugin.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct SuilHostImpl SuilHost;
typedef struct SuilInstanceImpl SuilInstance;

// Main thread only.
class CDlgVstGui
{
public:
    explicit CDlgVstGui(CVSTPlugin& plugin);
    ~CDlgVstGui();
    CDlgVstGui(const CDlgVstGui&) = delete;
    CDlgVstGui& operator=(const CDlgVstGui&) = delete;

    void Show();
    void Hide();
    bool IsVisible() const;
    // Idle work of the UI and the changed control values sent to it.
    void Idle();
    void Repaint();
    // Lets pending window work run, then copies the window's pixels.
    // False when there is no window (no display).
    bool TakePicture();
    int GetPictureWidth() const { return m_width; }
    int GetPictureHeight() const { return m_height; }
    // 32-bit ARGB, row by row.
    const std::vector<uint32_t>& GetPicture() const { return m_picture; }

    // The UI shown: empty when the plug-in has none we can show.
    const std::string& GetUiUri() const { return m_uiUri; }
    const std::string& GetUiType() const { return m_uiType; }
    // Why no UI is shown (empty when one is).
    const std::string& GetNoUiReason() const { return m_noUiReason; }
    bool IsEditorOpen() const { return m_instance != nullptr; }
    GtkWidget* GetWindow() const { return m_window; }

    // suil's calls back: a UI control wrote a port.
    void OnUiWrite(uint32_t port, uint32_t size, uint32_t protocol, const void* pBuffer);

private:
    void Create();
    void OpenUi();

    CVSTPlugin& m_plugin;
    GtkWidget* m_window = nullptr;
    SuilHost* m_host = nullptr;
    SuilInstance* m_instance = nullptr;
    std::string m_uiUri;
    std::string m_uiType;
    std::string m_noUiReason;
    std::vector<float> m_sent;          // control values the UI was last told
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_picture;
};
