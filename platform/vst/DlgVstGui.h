// CDlgVstGui: the window a hosted VST 2 plug-in's editor opens in: a GTK 3
// window on X11 whose inner X window is handed to effEditOpen, sized by
// effEditGetRect, idled from the main loop and closed with effEditClose
// before it goes. The editor is first opened in a trial child process,
// waited for on a worker thread (the window says it is trying meanwhile),
// and its result is kept per plug-in file (CTrialResults): a plug-in tried
// before opens, or is refused, at once. A plug-in without an editor, one
// whose editor fails its trial or needs GTK 2, or a run without an X11
// display gets its parameters drawn as a list instead.
// X errors its editor causes are trapped (CEditorXErrors).
#pragma once
#include "platform/vst/EditorXErrors.h"
#include "platform/vst/HostedPlugin.h"
#include "platform/vst/VstInterface.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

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
    bool IsPending() const override { return m_pending; }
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
    // False with *pReason (empty: the editor may open) when the editor's
    // fate is known without a trial: no editor, no X11, a kept result, GTK 2.
    bool NeedsTrial(std::string* pReason);
    // The trial's answer on the main thread.
    void FinishTrial(const std::string& refusal);
    // The editor, or the parameter list with the refusal's reason.
    void FillWindow(const std::string& refusal);
    bool OpenEditor();
    // Any thread: the editor opened in a child process on the display;
    // *pVerdict false when the answer says nothing of the plug-in (not kept).
    static std::string TryEditor(const std::string& path, const std::string& display,
                                 const std::atomic<bool>* pCancel, bool* pVerdict);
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
    bool m_pending = false;
    GtkWidget* m_waitLabel = nullptr;
    std::thread m_trial;
    std::shared_ptr<std::atomic<bool>> m_cancelTrial = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<CDlgVstGui*> m_alive = std::make_shared<CDlgVstGui*>(this);
};
