// CEditFrame: the editor's top-level window for `runtime -edit <file>`: a
// resizable frame holding the schematic window (editing and navigating on),
// the toolbox panel at its left (every insertable kind; the recent list in
// recent.dat in the per-user data folder) and a status bar below, with the menus File
// (Save, Quit) and Edit (Undo Ctrl+Z, Redo Ctrl+Y). Quitting with unsaved
// changes asks first.
#pragma once
#include "app/EditToolbox.h"
#include "app/ToolboxHost.h"
#include "app/ToolboxKinds.h"
#include "editor/panels/NavigatorWnd.h"
#include "editor/panels/ZoomBarWnd.h"
#include "platform/window/StatusBar.h"
#include "platform/window/Window.h"
#include "window/SchematicWnd.h"

#include <functional>
#include <vector>

class CEXEDoc;

// The frame's status bar: pane 0 the status text at the left, the other
// panes (the CPU load is pane 3) at the right.
class CEditStatusBar : public CWnd, public CStatusBar
{
public:
    static constexpr int kHeight = 20;
    void SetPaneText(int pane, const CString& text) override;
    CString GetPaneText(int pane) const;
    void OnPaint() override;

private:
    std::vector<CString> m_panes;
};

// Main thread. The document is loaded (CEXEDoc::OpenForEdit) before Create.
// Below the schematic window lie the zoom bar and the navigator strip.
class CEditFrame : public CWnd
{
public:
    // Menu command ids.
    // The editor's name: the frame's caption ends with it, and message
    // boxes that name no title of their own carry it.
    static constexpr const char* kEditorName = "Schematic Editor";
    static constexpr unsigned kCommandSave = 57603;
    static constexpr unsigned kCommandQuit = 57665;
    static constexpr unsigned kCommandUndo = 57643;
    static constexpr unsigned kCommandRedo = 57644;
    static constexpr int kSchematicWndId = 1;
    static constexpr int kToolboxId = 2;
    static constexpr int kStatusBarId = 3;
    static constexpr int kNavigatorId = 4;
    static constexpr int kZoomBarId = 5;
    static constexpr int kNavigatorHeight = 100;

    explicit CEditFrame(CEXEDoc& doc);
    ~CEditFrame() override;

    // The frame with its children and menus, the document's top module
    // shown for editing. backend: Automatic (GTK with a display).
    bool Create(WindowBackend backend = WindowBackend::Automatic);

    // Writes the file; a failure is said in a message box and the old file
    // stays. A file changed on disk since this window read or wrote it is
    // replaced only when the user says Yes. True when saved.
    bool Save();
    // Asks first when there are unsaved changes (Yes saves, No drops them,
    // Cancel or a failed save keeps the frame); then closes it.
    void Quit();
    bool IsModified() const;
    // One message box for the plug-ins of the document that did not load,
    // naming each and the folders searched; none when all loaded.
    void ReportMissingPlugins();
    // "<file name>", with " *" while modified.
    CString MakeCaption() const;
    // Runs once the frame's window has gone (the run ends there).
    void SetClosedCallback(std::function<void()> callback) { m_closed = std::move(callback); }

    CSchematicWnd& GetSchematicWnd() { return m_schematicWnd; }
    CEditStatusBar& GetStatusBar() { return m_statusBar; }
    CEditToolbox& GetToolbox() { return m_toolbox; }
    CToolboxHost& GetToolboxHost() { return m_toolboxHost; }
    CNavigatorWnd& GetNavigator() { return m_navigator; }
    CZoomBarWnd& GetZoomBar() { return m_zoomBar; }

// Overrides of CWnd
    int OnCreate() override;
    void OnSize(int width, int height) override;
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    bool TranslateAccelerator(unsigned vk) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnClose() override;
    void OnDestroy() override;
    // The schematic window's notice after each edit (wParam 1, code 1).
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override;

private:
    // True unless the file was changed on disk meanwhile and the user does
    // not say to replace it.
    bool ConfirmOverwrite();
    void LayOut(int width, int height);
    // recent.dat into the toolbox's recent list; a damaged file (set aside)
    // is said on standard error and in the status bar.
    void LoadRecentToolboxItems();
    // The navigator above the bottom and the zoom bar above it, from left to
    // right; answers the zoom bar's top.
    int LayOutViewBars(int left, int right, int bottom);
    // Greys Undo and Redo when there is nothing to take back or do again;
    // the caption follows the modified state.
    void UpdateFrame();

    CEXEDoc& m_doc;
    CSchematicWnd m_schematicWnd;
    CToolboxKinds m_toolboxKinds;
    CToolboxHost m_toolboxHost;
    CEditToolbox m_toolbox;
    CEditStatusBar m_statusBar;
    CNavigatorWnd m_navigator;
    CZoomBarWnd m_zoomBar;
    std::function<void()> m_closed;
};
