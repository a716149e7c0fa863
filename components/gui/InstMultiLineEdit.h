// CInstMultiLineEdit: the Text component. It holds a text of several lines
// in a resizable box of the schematic; a click opens a text window over the
// box (CMultiLineEditWnd) in which every keystroke sends the text on; a
// String link sets the text, MIDI is written as text, and the text answers
// string, boolean and every graphics and list pull. Main thread.
#pragma once
#include "components/data/GraphicsTextForms.h"
#include "core/Inst.h"
#include "texteditor/MultiLineEditWnd.h"

class CInstFactory;

class CInstMultiLineEdit : public CInst, public ITextWindowOwner
{
public:
    CInstMultiLineEdit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // The text window is closed first (without telling anyone).
    ~CInstMultiLineEdit() override;

    const CString& GetText() const { return m_text; }
    float GetTextWidth() const { return m_textWidth; }
    float GetTextHeight() const { return m_textHeight; }
    CMultiLineEditWnd& GetEditWindow() { return m_editWnd; }
    CMultiLineEditWnd& GetDrawWindow() { return m_drawWnd; }
    // False when the text is the one held.
    bool SetText(const CString& text);
    // The text area in window pixels at zoom z, less the offset (ox, oy).
    CRect GetTextRect(float z, float ox, float oy);
    // Opens the text window over the text area; the caret goes to the press
    // point (grid units) when both are above 0.
    void OpenTextWindow(float x, float y);
    void RequestRedraw();

// The text window's calls (ITextWindowOwner)
    void OnTextChanged() override;
    void NotifyEditChange(const CString& before, const CString& after, uint8_t tabbed,
                          uint8_t clickedOutside) override;

// Overrides of CInst
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void Resize(float w, float h) override;
    bool IsResizable() override { return true; }
    bool HitTestControl(float x, float y) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    int IsOutsideEditRect(int px, int py) override { return 1; }
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float x, float y, float zoom) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    void SetEditText(CStringArray* pText) override;
    CStringArray* GetEditText() override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    void StopRunning() override;
    void Disable() override;
    void RestoreEditState() override;
    CString GetDisplayName() override { return "Text"; }
    CString GetDescription() override;

private:
    void SendOut(uint32_t triggerId);

    CString m_text;
    float m_textWidth = 10.0f;
    float m_textHeight = 14.0f;
    CGraphicsTextForms m_forms;
    CMultiLineEditWnd m_editWnd { this };
    CMultiLineEditWnd m_drawWnd;
    uint8_t m_redrawPending = 0;
};

void RegisterMultiLineEditKinds(CInstFactory& factory);
