// CInstVst2 ("VST plugin", kind 140): hosts one LV2 plug-in in the stream
// graph. Its connectors come from the plug-in's ports; generated code moves
// each sample between the stream connectors and rings that the plug-in
// processes once per audio block (its output reaches the schematic one
// block late); its editor's picture is drawn on the schematic.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/VstParamInfo.h"
#include "platform/lv2/VSTPlugin.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CDlgVstGui;
namespace gfx { class Bitmap; }

// Main thread, except ProcessAudio, IdleTick and OnPluginMidi (audio
// thread) and L2R_MidiEvent and T_Event (whichever thread delivers MIDI).
class CInstVst2 : public CInstDynBase2, public CVstPluginOwner
{
public:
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

// ---- Overrides of CVstPluginOwner
    void OnPluginMidi(int status, int channel, int data1, int data2, int frame) override;

// ---- Own operations
    // Loads the plug-in of that URI from the world of the "Plugins Folder"
    // setting. False, leaving the component as it was, when it does not load.
    bool LoadPlugin(const CString& uri);
    void ShowEditor();
    // Main thread: the plug-in's control outputs changed.
    void OnUpdateDisplay();
    // The plug-in's world: the LV2 path and the "Plugins Folder" setting.
    static CLv2World& PluginWorld();

    CVSTPlugin* GetPlugin() const { return m_plugin.get(); }
    CDlgVstGui* GetEditor() const { return m_editor.get(); }
    const CString& GetPluginFile() const { return m_pluginFile; }
    bool HasLoadFailed() const { return m_loadFailed; }
    int GetRingSize() const { return m_ringSize; }
    // The last failed load's reason (empty after a success).
    const CString& GetLoadError() const { return m_loadError; }

private:
    void CreateConnectors();
    void CreatePlaceholders(int inputs, int outputs);
    void WriteCode();
    void FreeRings();
    void PostIdleWork();
    void RunIdleWork();
    void TakeEditorPicture();
    CString FailureText() const;

    std::unique_ptr<CVSTPlugin> m_plugin;
    std::unique_ptr<CDlgVstGui> m_editor;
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
    std::vector<uint8_t> m_savedChunk;
    int m_displayUpdates = 0;
    VstParamInfo m_paramInfo;
    std::mutex m_processMutex;                  // loading and destruction against the block
    std::atomic<bool> m_idlePosted{ false };
    std::shared_ptr<CInstVst2*> m_alive;        // posted idle work checks it
};

class CInstFactory;
// Kind 140.
void RegisterVst2Kinds(CInstFactory& factory);
