// CInstCodeEdit: the code component ("Assembler", "DSP Code", "Events" and
// the text-only kind 69): its source, the CCode built from it, connectors
// that follow the declarations, stream-kind adoption and its own offset pass.
// Its drawing is InstCodeEditDrawing.cpp. The editor window (m_editWnd)
// opens over the code area on a press there; a second window that is never
// shown (m_displayWnd) holds the same text and paints it, coloured, into
// the schematic.
#pragma once
#include "codegen/InstDynBase2.h"
#include "texteditor/CodeEditWnd.h"

#include <algorithm>
#include <memory>
#include <vector>

class CInstInput;
class CInstOutput;

// Main thread only; RebuildCode takes the global audio lock while it
// replaces the code. Output 0 (from the catalogue) carries the text; output
// i+1 is the code's output i and input j the code's input j.
class CInstCodeEdit : public CInstDynBase2, public ICodeEditOwner
{
public:
    // Mode numbers: which text the component compiles.
    enum Mode
    {
        modeAssembler = 0,      // kind 22: the source is assembly text
        modeTextOnly = 1,       // kind 69: edits change the text, not the code
        modeCode = 2,           // kind 154: the code language
        modeEvents = 3,         // kind 155: event code, no stream code
    };

    CInstCodeEdit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstCodeEdit() override;

    // The factory's class setup for kinds 69, 154 and 155.
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    const CString& GetSource() const { return m_sSource; }
    int GetStreamType() const { return m_nStreamType; }
    float GetCodeWidth() const { return m_fCodeWidth; }
    float GetCodeHeight() const { return m_fCodeHeight; }
    bool IsCodeFromFile() const { return m_bCodeFromFile; }
    // The source line shown at the top of the code area: the editor window
    // leaves it where the user scrolled to.
    int GetFirstVisibleLine() const { return m_displayWnd.GetTopLine(); }
    void SetFirstVisibleLine(int line) { m_displayWnd.SetTopLine(std::max(0, line)); }
    CCodeEditWnd& GetEditWindow() { return m_editWnd; }
    CCodeEditWnd& GetDisplayWindow() { return m_displayWnd; }
    int GetSpareInputCount() const { return int(m_spareInputs.size()); }
    int GetSpareOutputCount() const { return int(m_spareOutputs.size()); }

// ---- Overrides of CInst
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    // The body at the grid position, one grid unit higher than the row, and
    // the caption above it (InstCodeEditDrawing.cpp).
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    // The body with its top-left at pixel (px, py), the row below it.
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    // x, y in grid units.
    bool HitTestControl(float x, float y) override;
    void Resize(float w, float h) override;
    bool IsResizable() override { return true; }
    void AfterDuplicate() override;
    void OnInputLinkChanged(int inIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    bool HasPlainOffsets() const override { return false; }
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    bool HasPlainInitLanes() const override { return false; }
    // The block of output outIndex (1 on); 0 for output 0 and past the end.
    int R2L_GetOffset(int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void SetEditText(CStringArray* pText) override;
    int IsOutsideEditRect(int px, int py) override { return 1; }
    CString GetDisplayName() override;
    CString GetDescription() override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    int R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    bool IsOutputStreamAny(short outIndex) override;
    // The saved record (InstCodeEditRecord.cpp): code, texts, size,
    // connector counts and the code for the other kind of processor.
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

// ---- Own operations
    // Takes a new text: compiles it as the mode says and makes the
    // connectors follow its declarations.
    void SetCode(const CString& text);
// ---- The editor window's calls (ICodeEditOwner)
    int GetCodeKind() const override { return m_nMode; }
    // After each change in the editor: takes the editor window's text. The
    // code is rebuilt only with "Compile as you type"; the connectors
    // follow when editing ends (SetEditText).
    void OnCodeEdited() override;
    // Once when editing ends: the display keeps the editor's scroll
    // position and the schematic window records the change (control id
    // 101), which sets the new text through SetEditText.
    void NotifyCodeChange(const CString& oldText, const CString& newText, uint8_t tabbed,
                          uint8_t clickedOutside) override;
    // Opens the editor window over the code area of the engine's schematic
    // window; with a press point (grid units, both above 0) the caret goes
    // there.
    void OpenEditor(float x, float y);
    // With rebuild, RebuildCode; in mode 3 the event source is split again.
    void UpdateCode(bool rebuild);
    // Makes the connectors match the code's declarations; keepExtra keeps
    // connectors beyond them.
    void SyncConnectors(bool keepExtra);
    // False, with a message, when that side is full (code may declare more
    // connectors than a component holds).
    bool AddInput(int type, bool drawNow);
    bool AddOutput(int type, bool drawNow);
    // A linked last output becomes Template; an unlinked one goes to the
    // front of the spare outputs.
    void RemoveLastOutput();
    // Gives every adaptive connector the kind (passId -1: nothing is
    // passed upstream).
    void SetStreamType(int type, uint32_t passId);
    bool IsInputName(const CString& name) const;
    bool IsOutputName(const CString& name) const;
    // The code area in pixels, one pixel inside it, for the view at scale
    // with origin (originX, originY).
    // The source with its SSE2 conversions rewritten into x87 sequences for
    // processors without SSE2; empty when it has none. The text must
    // declare vqIntVarTemp and vqIntVarTemp2 itself.
    CString RewriteWithoutSse2() const;
    void GetCodeAreaRect(int* pLeft, int* pTop, int* pRight, int* pBottom, float scale, float originX,
                         float originY);

private:
    // Documents before version 113 numbered stage directives differently.
    void RenumberStages();
    void MarkCodeRecompiled();
    // The code for the other kind of processor (field 11), null when none.
    std::unique_ptr<CCode> AlternativeCode();
    int DeclaredInputType(int index) const;
    int DeclaredOutputType(int index) const;
    // The kind an adaptive connector declared so takes under m_nStreamType
    // (declared itself for fixed kinds).
    int AdoptedType(int declared, int streamType) const;
    void SendTextTrigger();
    // The text RebuildCode compiles, for the mode.
    void CompileSource();
    CInstOutput* NewOutput(int type);
    CInstInput* NewInput(int type);
    void RemoveLastInput();
    int OutputColumn() const;
    // White, with the visible source lines and the scroll marks.
    void DrawCodeArea(gfx::Graphics& graphics, float s, float left, float top);
    // Gives the display window the source (coloured) when it holds another
    // text.
    void SyncDisplayText();

    bool m_bCodeFromFile = false;
    int m_nMode = modeAssembler;
    // Connectors taken off the component, most recently removed first; owned.
    std::vector<CInstInput*> m_spareInputs;
    std::vector<CInstOutput*> m_spareOutputs;
    CString m_sSource;
    int m_nStreamType = 39;
    bool m_bColoured = false;
    CCodeEditWnd m_editWnd{ this };
    CCodeEditWnd m_displayWnd{ this };
    // The text last given to the display window.
    CString m_displayedSource;
    float m_fCodeWidth = 20.0f;
    float m_fCodeHeight = 18.0f;
    uint32_t m_typePass = 0xFFFFFFFFu;
};

class CInstFactory;
// Kinds 22, 69, 154 and 155.
void RegisterCodeEditKinds(CInstFactory& factory);
