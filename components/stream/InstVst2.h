// CInstVst2 ("VST plugin", kind 140): hosts one plug-in, VST 2 or LV2, in
// the stream graph. Its connectors come from the plug-in's ports; generated code moves
// each sample between the stream connectors and rings that the plug-in
// processes once per audio block (its output reaches the schematic one
// block late); its editor's picture is drawn on the schematic.
#pragma once
#include "codegen/InstDynBase2.h"
#include "components/stream/PluginChooser.h"
#include "core/VstParamInfo.h"
#include "platform/lv2/Lv2World.h"
#include "platform/thread/PostOnce.h"
#include "platform/vst/HostedPlugin.h"
#include "platform/vst/TrialNotice.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gfx { class Bitmap; }

// Main thread, except ProcessAudio, IdleTick and OnPluginMidi (audio
// thread) and L2R_MidiEvent and T_Event (whichever thread delivers MIDI).
class CInstVst2 : public CInstDynBase2, public CVstPluginOwner
{
public:
    // The most MIDI messages from the plug-in that one block passes on (even
    // at the largest block, ten times what a MIDI cable carries); the rest
    // are dropped.
    static constexpr int kMaxPluginMidiPerBlock = 1024;

    CInstVst2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstVst2() override;

// ---- Overrides of CInst
    CString GetDisplayName() override { return "VST plugin"; }
    CString GetDescription() override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    bool HitTestControl(float x, float y) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    void ProcessAudio(int frames) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool R2L_GetVstCanDo(uint32_t triggerId, CString capability, int outIndex) override;
    VstParamInfo* R2L_GetVstParamInfo(uint32_t triggerId, int param, int outIndex) override;
    void R2L_MarkStream(uint32_t passId, int value, int outIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    void IdleTick() override;
    // Taken out of the schematic (deleted; an undo record may keep it) and
    // put back, itself or the module holding it: the editor window closes,
    // and nothing opens it meanwhile.
    void Disable() override;
    void Enable() override;
    void StopRunning() override;
    void StartRunning() override;

// ---- Overrides of CVstPluginOwner
    void OnPluginMidi(int status, int channel, int data1, int data2, int frame) override;
    void OnPluginAutomate(int index, float value) override;

// ---- Own operations
    // Loads a plug-in: a name ending in ".so" is a VST 2 shared object
    // found in the "Plugins Folder" or on VST_PATH (the path below the
    // folder), any other an LV2 URI from the world of the LV2 path and the
    // "Plugins Folder". False, leaving the component as it was, when it
    // does not load.
    bool LoadPlugin(const CString& name);
    void ShowEditor();
    // Main thread: the plug-in's control outputs changed.
    void OnUpdateDisplay();
    // The plug-in's world: the LV2 path and the "Plugins Folder" setting.
    static CLv2World& PluginWorld();
    // The "Plugins Folder" as a folder of VST 2 plug-ins (a POSIX path):
    // empty when it is a folder of the LV2 path, which holds LV2 bundles
    // (it is ~/.lv2 unless the user chose another).
    static std::string Vst2PluginsFolder();
    // What the chooser a click on an empty component opens lists: the VST 2
    // plug-ins of the "Plugins Folder" and VST_PATH, then the LV2 world's;
    // rows that would read the same say which file (or folder) each is.
    static std::vector<PluginChoice> PluginChoices();

    CHostedPlugin* GetPlugin() const { return m_plugin.get(); }
    CHostedEditor* GetEditor() const { return m_editor.get(); }
    const CString& GetPluginFile() const { return m_pluginFile; }
    bool HasLoadFailed() const { return m_loadFailed; }
    // Its plug-in is being tried in a child process (the main loop runs).
    bool IsTrying() const { return m_trying; }
    // What a click during the trial opened (its window while shown).
    const CTrialNotice& GetTrialNotice() const { return m_trialNotice; }
    int GetRingSize() const { return m_ringSize; }
    // The last failed load's reason (empty after a success).
    const CString& GetLoadError() const { return m_loadError; }
    // Where a stored plug-in is looked for, as the messages name it.
    static CString SearchedFolders(const CString& pluginFile);
    // One message for every plug-in of pTop's tree (modules within
    // included) that failed to load, each named with the folders searched;
    // empty when none failed.
    static CString MissingPluginsReport(CInstCustom* pTop);
    // Before the document's modified state is asked for (Quit): the
    // plug-ins of pTop's tree whose windows are open, or were closed since
    // their last idle, and whose state differs from the state they were
    // shown with count as changed.
    static void NoteChangesInOpenEditors(CInstCustom* pTop);
    // After the document was saved: each plug-in of pTop's tree takes its
    // state now as what a later change is compared with, so only a change
    // made after the save counts.
    static void NoteDocumentSaved(CInstCustom* pTop);

private:
    void CreateConnectors();
    void CreatePlaceholders(int inputs, int outputs);
    void WriteCode();
    void FreeRings();
    void PostIdleWork();
    void RunIdleWork();
    void TakeEditorPicture();
    void OnEditorReady();
    CString FailureText() const;
    // A click while the plug-in is tried: told so, and its window opens
    // once it is loaded.
    void SayBeingTried();
    // "The plugin <name> (<file>)", for what is said about it.
    CString PluginWords() const;
    void RunPlugin(float* const* pInputs, float* const* pOutputs, int frames);
    void SayWhatTheBlockPutRight();
    // The plug-in's parameters or state changed in its window: the
    // document counts as modified (unless the change came from a load).
    void NoteUserChange();
    void CheckStateAfterEditor();
    void CheckStateInOpenEditor();
    void TakeStateAsSaved();
    // The board and the navigator show the face anew (connectors, picture).
    void RepaintFace();
    void LeaveSchematic();

    std::unique_ptr<CHostedPlugin> LoadHosted(const CString& name);
    void PassAutomation();
    void PassTransport();

    std::unique_ptr<CHostedPlugin> m_plugin;
    std::unique_ptr<CHostedEditor> m_editor;
    bool m_editorCreated = false;
    std::unique_ptr<gfx::Bitmap> m_picture;
    float m_imageWidth = 10.0f;
    float m_imageHeight = 6.0f;
    // Low memory: the generated code addresses them.
    std::vector<float*> m_inputBuffers;
    std::vector<float*> m_outputBuffers;
    std::vector<float*> m_outputPointers;       // what the plug-in writes this block
    int m_numInputs = 0;
    int m_numOutputs = 0;
    int m_ringSize = 0;
    int32_t* m_pSampleCounter = nullptr;       // low memory, written by the code
    bool m_hasMidiIn = false;
    int m_midiOutIndex = -1;
    CString m_pluginFile;
    CString m_loadError;
    bool m_loadFailed = false;
    bool m_trying = false;
    CString m_tryingName;               // the file or URI being tried
    std::string m_tryingPath;           // the file found for it
    bool m_openWhenLoaded = false;      // clicked during the trial
    CTrialNotice m_trialNotice;
    // The state read from the schematic: waiting for the plug-in, or kept
    // after it refused it (m_stateRefused) and written back unchanged while
    // the plug-in's own state is still m_refusedBaseline, what it held then.
    std::vector<uint8_t> m_savedChunk;
    bool m_stateRefused = false;
    std::string m_refusedBaseline;
    int m_displayUpdates = 0;
    VstParamInfo m_paramInfo;
    std::mutex m_processMutex;                  // loading and destruction against the block
    // The block the plug-in runs (its MIDI is kept within it) and the MIDI
    // it passed on in it; what the audio thread put right, for the main
    // thread to say once.
    std::atomic<int> m_blockFrames{ 0 };
    std::atomic<int> m_blockMidi{ 0 };
    std::atomic<bool> m_midiDropped{ false };
    std::atomic<bool> m_notFinite{ false };
    bool m_saidMidiDropped = false;
    bool m_saidNotFinite = false;
    std::shared_ptr<CInstVst2*> m_alive;        // loads that serve the loop check it
    CPostOnce m_idlePost;                       // RunIdleWork
    // Parameter changes the plug-in made itself, passed on from the main
    // thread.
    std::mutex m_automationMutex;
    std::vector<std::pair<int, float>> m_automation;
    CPostOnce m_automationPost;                 // PassAutomation
    // Automation seen while a load restores state is not a user's change.
    std::atomic<bool> m_restoring{ false };
    std::atomic<bool> m_userChanged{ false };
    // The state when the editor was shown: compared when it closes, for
    // plug-ins that change their state without telling the host.
    std::string m_stateWhenShown;
    bool m_watchingEditor = false;
    bool m_inSchematic = true;
};

class CInstFactory;
// Kind 140.
void RegisterVst2Kinds(CInstFactory& factory);
