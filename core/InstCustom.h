// CInstCustom: the module component: its engine, contents, running list,
// outer connectors built from its module input and output components, the
// forwarding of pushes and pulls across its boundary with the adoption of
// connector types, its geometry, error flag and module record. Panels and
// walks are not here; drawing is InstCustomDrawing.cpp's.
#pragma once
#include "core/Inst.h"
#include "core/ModuleContents.h"

#include <vector>

class CInstCustomIn;
class CInstCustomOut;
class CInstModStart;
class CInstViewChildren;
class CInstWirelessIn;
class CWirelessSender;
class ModuleGuiPart;
class ModulePropertiesPart;
class CInstAllIn;
class CInstAllOut;
class CModuleContents;
struct ContentsDrawOptions;

class CInstCustom : public CInst
{
public:
    // m_flags bits
    static constexpr uint8_t kFlagPropertiesToggle = 0x01;   // cleared when the properties panel toggles
    static constexpr uint8_t kFlagNoExport = 0x02;      // left out of exports
    static constexpr uint8_t kFlagEditorMark = 0x04;
    static constexpr uint8_t kFlagLocked = 0x08;        // saved as type id 543; cannot be opened
    static constexpr uint8_t kFlagError = 0x20;         // never stored

    static constexpr int kModuleTypeId = 1;
    static constexpr int kLockedModuleTypeId = 543;

    // A module's descriptor has type id 1, so it gets no connectors from it.
    // The module joins its parent's running list.
    CInstCustom(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Clears the engine's exported-module reference when it names this
    // module, stops and leaves the parent's running list (unless the
    // document is closing), then deletes the contents: components in array
    // order, then links.
    ~CInstCustom() override;

    CModuleContents* GetContents() const { return m_contents; }
    int GetFileVersion() const { return m_fileVersion; }
    void SetFileVersion(int version) { m_fileVersion = static_cast<int16_t>(version); }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    bool GetErrorFlag() const { return (m_flags & kFlagError) != 0; }
    bool IsUnlocked() const { return (m_flags & kFlagLocked) == 0; }
    // 0: none. Unsigned: ids run to 65534 (the file keeps the same 16 bits).
    uint16_t GetModuleId() const { return m_moduleId; }
    void SetModuleId(uint16_t id) { m_moduleId = id; }
    float GetZoom() const { return m_zoom; }
    // Never below 1.0.
    void SetZoom(float zoom);
    void GetViewOrigin(float* pX, float* pY) const;
    void SetViewOrigin(float x, float y);
    // The shown panel's size; the module's own without a shown panel.
    int GetPanelWidth() const;
    int GetPanelHeight() const;
    int GetOwnPanelWidth() const { return m_panelWidth; }
    int GetOwnPanelHeight() const { return m_panelHeight; }
    int GetBoxOffsetX() const { return m_boxOffsetX; }
    int GetVariableBase() const { return m_varBase; }

    // Raises or clears the error flag and passes the request to the parent.
    // A clear is ignored while a link of the contents still carries a loop
    // error or a sub-module still has its error flag.
    void SetErrorFlag(bool on);

    // A new link of this module from output outIndex of pFrom to input
    // inIndex of pTo; null (nothing made) for an index out of range or a
    // connector that already holds the most links it can, with a message
    // in that case.
    CLink* AddLink(CInst* pFrom, CInst* pTo, int outIndex, int inIndex);

    // The components started and stopped with the module (not owned).
    void AddRunning(CInst* pInst);
    void RemoveRunning(CInst* pInst);
    const std::vector<CInst*>& GetRunningList() const { return m_runningList; }

// ---- Components
    // A component of the type id made by the factory with this module as the
    // receiver of module inputs and outputs; not added. Null when refused.
    CInst* NewInst(CSynth* pSynth, CInstCustom* pParent, int typeId, int x, int y);
    // Creates the component at the grid point nearest to the pixel point
    // (px, py) at that zoom and appends it; null for a negative point or a
    // refused id.
    CInst* AddNewInstAt(int px, int py, int typeId, float zoom);
    // The same for a descriptor's type id; the new component then creates
    // its control window.
    CInst* AddInstOfSymbolAt(int px, int py, CSymbol* pSymbol, float zoom, int a, int b);

// ---- Outer connectors and the module inputs and outputs inside
    // For the factory: a module input (output) component serving a connector
    // of that type, with its outer connector when the type has a connector
    // template and the side has room (else returned unregistered; a full
    // side says so).
    CInstAllIn* NewModuleInput(int type, CSymbol* pSymbol, int x, int y);
    CInstAllOut* NewModuleOutput(int type, CSymbol* pSymbol, int x, int y);
    // Orders the inner components by their box (top, then left), renumbers
    // them with their outer connectors and places the connectors.
    virtual void UpdateConnectors();
    int GetInputCompCount() const { return static_cast<int>(m_inputComps.size()); }
    int GetOutputCompCount() const { return static_cast<int>(m_outputComps.size()); }
    // Null outside the list.
    CInstCustomIn* GetInputComp(int index) const;
    CInstCustomOut* GetOutputComp(int index) const;
    // For a module input (output) being switched off: takes outer connector
    // index and its component entry out (null for a bad index); and back in
    // at index (appended past the end), refused with a message (false, the
    // connector still the caller's) when the side filled up meanwhile.
    CInstInput* TakeOuterInput(int index);
    bool PutOuterInput(int index, CInstInput* pInput, CInstCustomIn* pComp);
    CInstOutput* TakeOuterOutput(int index);
    bool PutOuterOutput(int index, CInstOutput* pOutput, CInstCustomOut* pComp);

    // At least one outer input and output, all Mono, Stream or Midi.
    bool HasOnlyAudioMidiConnectors();
    // One Midi input and two Mono or Stream outputs.
    bool IsInstrumentLayout();

// ---- Panels (InstCustomPanels.cpp): the registered start components, the
// shown and remembered panels, the hidden GUI and properties parts
    // Called by a start component when it is made in the module or enabled;
    // null clears the shown and remembered panels.
    void AddModStart(CInstModStart* pStart);
    // Called when a start component is disabled or destroyed.
    void RemoveModStart(CInstModStart* pStart);
    CInstModStart* FindPropsStart() const;
    bool HasPropsStart() const { return FindPropsStart() != nullptr; }
    CInstModStart* FindGuiStart() const;
    bool HasPanelStart() const { return FindGuiStart() != nullptr; }
    int CountGuiStarts() const;
    int GetStartCount() const { return static_cast<int>(m_startObjects.size()); }
    CInstModStart* GetShownPanel() const { return m_shownPanel; }
    CInstModStart* GetFrontPanel() const { return m_frontPanel; }
    // The first front-panel start's visible byte (false without a start);
    // the toggle inverts it and answers the new value.
    bool GetPanelStartFlag() const;
    bool TogglePanelStartFlag();
    // The editor's panel flag: while set, the author edits the front panel
    // shown in the module's box, and the controls on it (the slider among
    // them) leave the mouse alone. Not saved.
    bool GetPanelFlag() const { return m_panelFlag; }
    void TogglePanelFlag() { m_panelFlag = !m_panelFlag; }
    // Only while no author's start of that kind is registered.
    void EnableGuiPart();
    void EnablePropertiesPart();
    bool CanEnableGui() const;
    bool CanEnableProperties() const;
    void ToggleGui();
    void ToggleProperties();
    bool IsGuiEnabled() const;
    bool IsPropertiesEnabled() const;
    ModuleGuiPart* GetGuiPart() const { return m_guiPart; }
    ModulePropertiesPart* GetPropertiesPart() const { return m_propertiesPart; }
    CInstModStart* GetGuiStart() const;
    CInstWirelessIn* GetGuiWirelessIn() const;
    CWirelessSender* GetGuiWirelessOut() const;
    CInstModStart* GetPropertiesStart() const;
    // Registration by the To Child MGUIs component; a clear only takes
    // effect for the registered component.
    void SetViewChildren(CInstViewChildren* pViewChildren) { m_viewChildren = pViewChildren; }
    void ClearViewChildren(CInstViewChildren* pViewChildren);
    CInstViewChildren* GetViewChildren() const { return m_viewChildren; }
    // Appends the To Parent MGUI components linked to input 0 of the
    // front panels below this module (a property panel's module stands for
    // its component); stops at a module whose own panel shows its children.
    void CollectViewInParent(CObArray& array);
    // From this module outwards (through the hosting module where there is
    // no parent): the first To Child MGUIs fed by its module's front panel;
    // null when none.
    CInstViewChildren* FindViewInParents();
    // The module this one sits in: its parent; for a property component's
    // editor module (no parent) the module holding that component; null
    // for the engine's root module and for a module standing alone.
    CInstCustom* GetHostModule() const;
    CWirelessSender* GetPropertiesWirelessOut() const;
    bool IsGuiStart(const CInst* pInst) const;
    bool IsGuiWirelessIn(const CInst* pInst) const;
    bool IsGuiWirelessOut(const CInst* pInst) const;
    bool IsPropertiesStart(const CInst* pInst) const;
    bool IsPropertiesWirelessOut(const CInst* pInst) const;
    // An editor module of a property component (it has no parent): the
    // property component it edits; null otherwise.
    CInst* GetPropertyOwner() const { return m_pPropertyOwner; }
    void SetPropertyOwner(CInst* pOwner) { m_pPropertyOwner = pOwner; }
    // Between the properties panel and the front panel; between the front
    // panel and none. Animated when "Animate modules" is on.
    void ShowPropertiesPanel();
    void ShowGuiPanel();
    void RefreshPanel();
    void RelinkPropertiesWireless();
    float GetPanelOffsetX() const;
    float GetPanelOffsetY() const;
    float GetPanelAreaWidth() const;
    float GetPanelAreaHeight() const;
    void SetPanelArea(float x, float y, float w, float h);
    bool GetPanelOption(int n) const;
    bool IsPanelVisible() const;
    bool HasPropertiesPanel() const;
    bool GetPanelGuiInsts(CObArray& list) const;
    // The first direct Tooltip Help component; null when none.
    CInst* FindMHelp() const;
    // Tooltip Help text of the first Tooltip Help component inside, with
    // every backslash-n turned into a line break.
    CString GetHelpText();
    uint8_t GetPanelShiftX() const { return m_panelShiftX; }
    uint8_t GetPanelShiftY() const { return m_panelShiftY; }
    // The property components' editor panels of the whole tree.
    void CreatePropertyWindows();
    void WritePropertyWindows();
    void DestroyPropertyWindows();

// ---- Wireless walks (InstCustomWireless.cpp). A negative type: no channel
// given, only the sender or receiver predicate counts.
    // Senders that match s or the channel, here (last to first, module
    // senders of sub-modules, hidden senders) and, while none is found, above.
    void FindWirelessOuts(CWirelessSender* pSender, int type, const CString& label, CObArray& list);
    // Senders the receiver matches (or the channel), here and always above.
    void FindWirelessOutsForReceiver(CInstWirelessIn* pReceiver, int type, const CString& label, CObArray& list);
    // Offers every receiver in reach of the sender below pModule to it.
    static void CollectWirelessReceivers(CInstCustom* pModule, CWirelessSender* pSender);
    // Every sender of the tree re-finds its receivers.
    void ResolveWirelessOuts();
    // The receivers without senders at or below this module (the GUI
    // part's hidden receiver included), depth first.
    void CollectUnlinkedWirelessIns(CObArray& list);
    // The module senders among the direct components, last first.
    void CollectWirelessOuts(CObArray& list);
    // A direct component is a module sender.
    bool HasActiveWirelessOut();
    // After c (a component of this module) changed its caption or type:
    // type and label are the old channel (-1 and empty for none). The
    // senders of the old channel and c itself find their receivers again;
    // for a module, every unlinked receiver inside looks for senders.
    void RelinkWireless(CInst* pChanged, int type, const CString& label);

// ---- Searches
    // Depth first in array order (a sub-module before its contents): the
    // first component whose kind has the type id; null when none.
    CInst* FindInstByType(int typeId);

// ---- Presets (InstCustomPresets.cpp). The preset components register
// themselves; the module only keeps and finds them.
    // The Preset Manager (kind 190) serving this module's tree, set and
    // cleared by it; not owned.
    void SetPresetManager(CInst* pManager) { m_presetManager = pManager; }
    // The registered one, else the first sub-module's (depth first, in
    // array order) that has one set or finds one below; null when none.
    CInst* GetPresetManager() const;
    // This module's own registration only (the editor allows one a module).
    CInst* GetOwnPresetManager() const { return m_presetManager; }
    // Registration by the Preset Children component (kind 202); a clear
    // only takes effect for the registered component.
    void SetPresetChildren(CInst* pPresetChildren) { m_presetChildren = pPresetChildren; }
    void ClearPresetChildren(CInst* pPresetChildren);
    CInst* GetPresetChildren() const { return m_presetChildren; }
    // Appends every component of the tree whose IsPresetInParent is true,
    // depth first; a sub-module with its own preset manager is not entered.
    void CollectPresetInParent(CObArray& array);
    // From pModule up through its parents: the To Child Presets component
    // of the first module whose own manager reaches it (a To Parent
    // Manager's report climbs to it); null when none up to the top.
    static CInst* FindPresetTargetUp(CInstCustom* pModule);
    // After a document load: the manager serving this module rebuilds its
    // parameter lists.
    void UpdatePresetManager();

// ---- Built-in modules
    // Reads the module record of a built-in "MODULE" resource into this
    // empty module; false when there is no such resource or it cannot be
    // read (reported).
    bool LoadResourceRecord(int resourceId);

// ---- Types across the boundary
    // Re-derive the types of every outer input (output) and its inner
    // component's connector from their links.
    void ResolveInputTypes();
    void ResolveOutputTypes();
    // Set while a module record resolves its types after loading: connectors
    // without links then keep their loaded type.
    static bool IsResolvingAtLoad();
    static void SetResolvingAtLoad(bool on);

// ---- Drawing the module's view (InstCustomDrawing.cpp)
    // The contents at the module's own zoom and scroll origin, all of them,
    // links placed by the "Links on top" setting: in application mode this
    // is how the front panel reaches the screen.
    void DrawView(gfx::Graphics& graphics);
    // The contents as seen in the module's view at zoom, scrolled by the
    // origin (pixels), under the engine's trigger lock.
    void DrawAt(gfx::Graphics& graphics, float zoom, float originX, float originY);
    void DrawAt(gfx::Graphics& graphics, float zoom, float originX, float originY, const ContentsDrawOptions& options);
    // The contents at the module's own zoom and origin with the window's
    // lists and flags (see ContentsDrawOptions).
    void Draw(gfx::Graphics& graphics, const ContentsDrawOptions& options);
    // The grey body of the box: filled with the connector names when no
    // panel shows, the export border, the duplicate-id mark, the caption.
    void DrawBody(gfx::Graphics& graphics, float s);
    // The names of the inner module inputs and outputs on tabs inside the
    // box (X, Y, W, H in pixels); nothing when W is below 2 s.
    void DrawConnectorLabels(gfx::Graphics& graphics, float x, float y, float w, float h, float s);

// ---- Exports (InstCustomExport.cpp): handed to the installed exporter
// (core/ModuleExporter.h), which reports its own outcome. False when no
// exporter is installed (a build without the application shell).
    bool ExportExe();
    bool ExportVstPlugin();

// ---- Synchronisation ids over the document's module tree (InstCustomSync.cpp)
    // Whether pModule or a module below it, outside the excluded module's
    // subtree, carries the id (at least 1); false for a component that is
    // not a module.
    static bool IsModuleIdUsed(uint16_t id, CInst* pModule, const CInst* pExcluded);
    // 0 without an own id; else 1 plus, with an engine and the sync display
    // not suspended (0x04), the other modules of the tree carrying it
    // (this module's subtree left out).
    int CountModulesWithId();
    // The own id (at least 1) is carried by a module of the tree outside
    // this module's subtree; false without an engine.
    bool HasDuplicateModuleId();
    // Id 0 on this module and every module below it.
    void ClearModuleIds();
    // One more than the highest id in the tree.
    uint16_t NewModuleId();

// Overrides of CInst
    CSynth* GetSynth() override { return m_pSynth; }
    // left (x + box offset x - 1) s, top (y + box offset y) s, width (panel
    // width + 2) s, height panel height s, truncated.
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    bool IsModule() override { return true; }
    // The box in its parent's view: the body, the panel it shows (drawn by
    // its start at the box's position plus the panel offset, clipped to the
    // panel area), and in the editor the connector glyphs. With a host (a
    // Reference showing this module elsewhere) the face, body and panel, is
    // drawn at the host's grid position and the host draws its own glyphs.
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    // Green, 3 pixels, around the body.
    void DrawSelection(gfx::Graphics& graphics, float scale, int x, int y) override;
    int GetModeCount() override { return 3; }
    int GetModeValue(unsigned mode) override;
    bool IsResizable() override { return true; }
    void Resize(float w, float h) override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    bool HasConnectorType(int glyphIndex) override;
    bool IsHighLevel() override;
    bool HasPanel() override;
    bool IsInsidePanel(float x, float y) override;
    bool HitTestControl(float x, float y) override;
    int  IsOutsideEditRect(int px, int py) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    int CountVariables() override;
    void SetVariableBase(int base) override { m_varBase = base; }
    void CollectRefVars(CObArray& vars) override;
    void Reset() override;
    void ResetState() override;
    void Disable() override;
    void Enable() override;
    void StopRunning() override;
    void StartRunning() override;
    void AfterDuplicate() override;
    void AfterDuplicateCounted() override;
    bool HasStreamId(uint32_t id) override { return id == m_forwardPassId; }
    bool IsInputTemplate(short index) override;
    bool IsOutputTemplate(short index) override;
    bool IsInputStreamAny(short index) override;
    bool IsOutputStreamAny(short index) override;
    void OnInputLinkChanged(int inIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    int  L2R_RelinkInLinksChanged(uint32_t passId, int inIndex) override;
    int  R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    // As its contents were loaded (a walk entering the module goes inside).
    bool TypeWalksStayInModule() override;
    void L2R_Notify(int a, int b, int c, int d) override;
    void SaveBin(CArchive& ar) override;
    void LoadBin(CArchive& ar, int version) override;
    CInstCustom* Duplicate(CInstCustom* pTarget) override;

// Forwarded pushes (outer input -> inner input component's output 0)
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetPresetInsts(CObArray* pList, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_SetVstParameter(uint32_t triggerId, int index, float value, int inIndex) override;
    int  L2R_SetNProgs(int count, int inIndex) override;
    void L2R_SetCurrentProg(int program, bool force, int inIndex) override;
    void L2R_PresetUpdate(int value, int inIndex) override;
    int  L2R_SaveCurrentProg(int inIndex) override;
    void L2R_SetLock(bool lock, int inIndex) override;
    CObject* L2R_GetRule(uint32_t triggerId, int inIndex) override;
    int  L2R_ReLink(uint32_t passId, int inIndex) override;
    int  L2R_StreamInputChanged(uint32_t triggerId, short inIndex) override;
    void L2R_BusReLink(CString name, uint32_t passId, int inIndex) override;
    void L2R_BusOffsetChange(int value, CString name, int inIndex) override;
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) override;
    int  L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;
    void L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int inIndex) override;
    void L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;

// Forwarded pulls (outer output -> inner output component's input 0)
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex) override;
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    // The measuring and marking walks go through the module like the compile.
    int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_MarkStream(uint32_t passId, int value, int outIndex) override;
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos,
                        int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    int  R2L_GetOffset(int outIndex) override;
    int  R2L_BusGetOffset(CString name, int outIndex) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId, int outIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    float R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex) override;
    int   R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex) override;
    CString R2L_BusGetString(CString name, uint32_t triggerId, int outIndex) override;
    Area* R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex) override;
    Graph* R2L_BusGetGraph(CString name, uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex) override;
    bool R2L_GetVstCanDo(uint32_t triggerId, CString capability, int outIndex) override;
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId, int outIndex) override;
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    int  R2L_PresetChange(float value, CInst* pSource, int outIndex) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId, int outIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    MemBuffer* R2L_GetMem(uint32_t triggerId, int outIndex) override;
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;
    CDatabase* R2L_GetDataBase(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex) override;
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex) override;
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex) override;
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex) override;
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex) override;
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override;
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex) override;
    void R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex) override;

private:
    friend class CModuleContents;

    // The panel step of the box: a module showing its panel draws it in
    // place of its connector names.
    bool IsShowingPanel() const;
    // The shown panel draws nothing: its start's output 0 has no link.
    bool IsPanelOutputUnlinked() const;
    void DrawShownPanel(gfx::Graphics& graphics, float s, CInst* pHost, const gfx::RectF* pClip);
    // Body and shown panel at the host's position; no connector glyphs.
    void DrawHostedFace(gfx::Graphics& graphics, float s, CInst* pHost, const gfx::RectF* pClip);

    // The inner input component's output 0 for a push at outer input i;
    // null for a bad index or a missing entry.
    CInstOutput* InnerOutputFor(int inIndex) const;
    // The inner output component's input 0 for a pull at outer output i.
    CInstInput* InnerInputFor(int outIndex) const;
    // One forwarded operation: `op` called on the inner connector for the
    // outer connector at the index; R() (nothing for void) when there is none.
    template <class R, class... P, class... A>
    R PullFromInner(int outIndex, R (CInstInput::*pull)(P...), A&&... args);
    template <class R, class... P, class... A>
    R PushToInner(int inIndex, R (CInstOutput::*push)(P...), A&&... args);
    int OuterConnectorCount() const;
    // A fresh id for each outer input whose component has a fixed stream
    // type: the module announces that type upstream again.
    void ReannounceFixedStreamInputs();
    bool AnyFixedStreamInput() const;
    void ResolveInputType(int index);
    void ResolveOutputType(int index);
    // The module record's fields after the contents (panel size on).
    void LoadTail(CArchive& ar, int version);
    void LoadPanelParts(CArchive& ar, int version);
    void ResolveShownPanel(int guiMode);
    int GuiModeForSave() const;
    // The animated switch of the shown panel to pTarget (none: null).
    void AnimateTo(CInstModStart* pTarget, bool moveForProperties);
    void ShowPanelNow(CInstModStart* pTarget);
    void DeletePanelParts();

    CSynth* m_pSynth;                   // not owned
    std::vector<CInst*> m_runningList;  // not owned
    std::vector<CInstCustomOut*> m_outputComps;     // entry i serves outer output i; not owned
    std::vector<CInstCustomIn*> m_inputComps;       // entry i serves outer input i; not owned
    CModuleContents* m_contents;        // owned
    int32_t m_panelWidth = 6;
    int32_t m_panelHeight = 3;
    uint32_t m_forwardPassId = 0xFFFFFFFF;  // last pass forwarded by the link-change walks
    float m_viewOriginX = 0.0f;
    float m_viewOriginY = 0.0f;
    float m_zoom;
    int32_t m_varBase = -1;
    int32_t m_varCount = 0;
    int32_t m_boxOffsetX = -1;
    int32_t m_boxOffsetY = 0;
    int16_t m_fileVersion;
    uint8_t m_panelShiftX = 0;
    uint8_t m_panelShiftY = 0;
    uint8_t m_flags = 0;
    bool m_panelFlag = false;
    uint16_t m_moduleId = 0;
    std::vector<CInstModStart*> m_startObjects;     // registered, in order; not owned
    CInstModStart* m_shownPanel = nullptr;          // not owned
    CInstModStart* m_frontPanel = nullptr;          // remembered while properties show
    ModuleGuiPart* m_guiPart = nullptr;             // owned
    CInstViewChildren* m_viewChildren = nullptr;    // registered by the contents; not owned
    ModulePropertiesPart* m_propertiesPart = nullptr;   // owned
    CInst* m_pPropertyOwner = nullptr;              // not owned
    CInst* m_presetManager = nullptr;               // registered by the tree; not owned
    CInst* m_presetChildren = nullptr;              // registered by the contents; not owned
};

// Clears the engine's loading byte for its life and restores it, so that
// nothing read meanwhile registers for the after-load pass.
class CLoadingPaused
{
public:
    explicit CLoadingPaused(CSynth* pSynth);
    ~CLoadingPaused();
    CLoadingPaused(const CLoadingPaused&) = delete;
    CLoadingPaused& operator=(const CLoadingPaused&) = delete;

private:
    CSynth* m_pSynth;
    bool m_was;
};

// Builds a module from a built-in "MODULE" resource; null when the program
// has no such resource or its record cannot be read (reported).
CInstCustom* LoadModuleResource(int resourceId, CSynth* pSynth);

// "Default Zoom": pixels per grid unit of every new module's view (8.0
// until the shell sets the user's value at start-up). Main thread.
float GetDefaultModuleZoom();
void SetDefaultModuleZoom(float zoom);
