// CInstAllEdit: the data constants Float, Int, String and Boolean (type ids
// 11, 29, 88, 406): one value of the type that their connectors show, typed
// as text, passed on by trigger and pulled. The stream lanes of a Float
// feeding stream code are its output's (core). Drawing, in-place editing,
// dragging and the text forms (colour, font, arrays...) of a String are the
// edit-box layer's.
#pragma once
#include "components/data/GraphicsTextForms.h"
#include "components/data/InstEditBase.h"
#include "platform/window/WindowTypes.h"

class CInstFactory;

class CInstAllEdit : public CInstEditBase
{
public:
    // Takes the type of its kind: 11 Float, 29 Int, 406 Boolean (a box 6
    // wide), any other String.
    CInstAllEdit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

// Own operations
    // Switches to ConnType 1, 2, 3 or 15 (other codes and the current type
    // do nothing): the kind becomes 88, 11, 29 or 406, the text is read as
    // the new type without a trigger, and both connectors take the type.
    virtual void SetType(int type);
    int GetValueType() const { return m_type; }
    float GetFloatValue() const { return m_floatValue; }
    int GetIntValue() const { return m_intValue; }
    bool GetBoolValue() const { return m_boolValue != 0; }
    const CString& GetStringValue() const { return m_stringValue; }

// Overrides of CInstEditBase
    // Commits typed text: parses it by type, shows the value's own text,
    // then (unless suppressed) triggers a bound property module and sends a
    // fresh trigger from output 0.
    void FireChanged() override;
    // The drag handle's pixel rectangle at the module's zoom: the last grid
    // column of the value field, one pixel in at the top, right and bottom.
    // False (the rectangle untouched) without an "editArea".
    bool GetEditRect(CRect* pRect) const;
    bool IsDragging() const { return m_dragging != 0; }

// Overrides of CInst
    void SetInputType(int index, int type) override { SetType(type); }
    void SetOutputType(int index, int type) override { SetType(type); }
    bool IsGenericInput(int inIndex) override { return true; }
    bool IsGenericOutput(int outIndex) override { return true; }
    CString GetAllowedInputTypes(int inIndex) override;
    CString GetAllowedOutputTypes(int outIndex) override;
    // Takes input 0's value with the trigger and passes the trigger on.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    // The text forms: colour, pen, font, string format and area read the
    // text this output's string pull gives; graph and arrays the value.
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    // Shows the six channel-message kinds as text, then passes the trigger.
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    // An edit in the bound property module: its value becomes this one's.
    void SetPropertyValue(uint32_t triggerId, int mode) override;
    // Boolean: a left press toggles. Float and Int: a press on the handle
    // starts a drag, elsewhere opens the edit box; captured moves and the
    // release drag the value.
    void OnEditMouse(MouseEvent* pEvent) override;
    // 0 on the handle or anywhere on a Boolean, else 1 (cursor zones).
    int IsOutsideEditRect(int px, int py) override;
    // The box, then the drag handle of Float and Int.
    void DrawZoomed(gfx::Graphics& graphics, float x, float y, float zoom) override;
    // The edit base's record, then the value: float, int32, byte or string.
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override;
    CString GetDescription() override;

protected:
    // The String box edits the full width; Float and Int spare the handle.
    float EditInset(float zoom) const override;
    // The handle's dark pens while it is held.
    virtual uint32_t DragColour() const { return 0xFF4080E6; }
    // A Float is formatted again first (the exact-floats setting may have
    // changed).
    CString DisplayText() override;
    // The Boolean constant edits with the check box, the others with the
    // edit box.
    int GetEditorModuleId() const override;

private:
    // The value's own text into m_text.
    void FormatValue();
    // m_text read as the current type.
    void ParseText();
    void SetStringValue(const CString& text);
    void PullInput(uint32_t triggerId);
    // Output 0 of the bound property module; false without one.
    bool PullProperty(uint32_t triggerId);
    // Before answering a pull: within a fan-out a new id reads input 0.
    void PullOnDemand(uint32_t triggerId);
    void TriggerPropertyTarget(uint32_t triggerId);
    void RedrawNowIfShown();
    void ToggleBoolean();
    // One step of a handle drag to the event's grid point.
    void OnDrag(const MouseEvent& event);
    void DrawDragHandle(gfx::Graphics& graphics, float x, float y, float z);

    int32_t m_type = 20;            // ConnType of the value: 1, 2, 3 or 15
    float m_floatValue = 0.0f;
    uint8_t m_boolValue = 0;
    int32_t m_intValue = 0;
    CString m_stringValue;
    CGraphicsTextForms m_forms;     // the objects the text forms answer with
    uint8_t m_dragging = 0;         // the handle is held
    float m_lastRate = 0.0f;        // rate of the previous drag step
    float m_dragStartValue = 0.0f;
    float m_dragStartX = 0.0f;      // grid units
    float m_dragStartY = 0.0f;
};

void RegisterDataEditKinds(CInstFactory& factory);
