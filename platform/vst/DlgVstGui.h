// CDlgVstGui: the window a hosted VST 2 plug-in's editor opens in: a GTK 3
// window on X11 whose inner X window is handed to effEditOpen, sized by
// effEditGetRect, idled from the main loop and closed with effEditClose
// before it goes. The editor is first opened in a trial child process; a
// plug-in without an editor, one whose editor fails its trial, or a run
// without an X11 display gets its parameters drawn as a list instead.
// X errors its editor causes are trapped (CEditorXErrors).
#pragma once
#include "platform/vst/EditorXErrors.h"
#include "platform/vst/HostedPlugin.h"
#include "platform/vst/VstInterface.h"

#include <memory>
#include <string>

class CParamList;
class CVSTPlugin;
typedef struct _GtkWidget GtkWidget;

// Main thread only.
class CDlgVstGui : public CHostedEditor
{
public:
    static constexpr int kEditorTrialMs = 5000;
    static constexpr unsigned kIdleMs = 30;
    static constexpr int kPictureRounds = 5;

    explicit CDlgVstGui(CVSTPlugin& plugin);
    ~CDlgVstGui() override;
    CDlgVstGui(const CDlgVstGui&) = delete;
    CDlgVstGui& operator=(const CDlgVstGui&) = delete;

    void Show() override;
    void Hide() override;
    bool IsVisible() const override;
    void Idle() override;
    void Repaint() override;
    bool TakePicture() override;
    bool IsEditorOpen() const override { return m_editorOpen; }
    GtkWidget* GetWindow() const { return m_window; }
    // The editor's size from effEditGetRect (0 without an editor).
    int GetEditorWidth() const { return m_editorWidth; }
    int GetEditorHeight() const { return m_editorHeight; }
    // The plug-in asked for another size (audioMasterSizeWindow, passed on
    // to the main thread).
    void SizeTo(int width, int height);
    // The X errors its editor caused (trapped, not fatal).
    const CEditorXErrors& GetXErrors() const { return m_xErrors; }

    // The parameter list shown without an editor (none while the editor is).
    CParamList* GetList() const { return m_list.get(); }

private:
    void Create();
    bool OpenEditor();
    std::string TryEditor();
    // An editor call (opening, idling ...) with its X errors trapped.
    VstIntPtr EditorCall(VstInt32 opcode, const char* what, void* ptr = nullptr);
    bool TrappedEditorRect(int* pWidth, int* pHeight);
    void BuildParameterList();

    CVSTPlugin& m_plugin;
    CEditorXErrors m_xErrors;               // held from before the window to after it
    GtkWidget* m_window = nullptr;
    GtkWidget* m_socket = nullptr;          // the area whose X window the editor fills
    bool m_editorOpen = false;
    int m_editorWidth = 0;
    int m_editorHeight = 0;
    unsigned m_idleSource = 0;
    std::unique_ptr<CParamList> m_list;
};
