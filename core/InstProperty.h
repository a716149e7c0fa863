// CInstProperty: the base of the components that a module can show as
// editable properties in its properties panel. In property mode the
// component's binding holds an editor module (a built-in "MODULE"
// resource chosen by the class) whose panel the properties panel shows
// through the View channel "Properties".
#pragma once
#include "core/Inst.h"

#include <memory>

class CInstCustom;
class CPropertyBinding;

// Every "Properties" View sender of the module drops its receivers and
// relinks them, so an editor panel shown or hidden is seen. Nothing for a
// null module.
void RelinkPropertiesChannel(CInstCustom* pModule);
// The binding lets its editor module go and the module is deleted, unless
// the binding keeps it. Nothing for a null binding.
void DestroyPropertyEditor(CPropertyBinding* pBinding);

// Main thread (switching, editor modules, loading, saving).
class CInstProperty : public CInst
{
public:
    CInstProperty(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstProperty() override;

    // A new binding (this owner, no target, mode 0), replacing any other.
    void CreatePropertyHelper();
    CPropertyBinding* GetBinding() const { return m_binding.get(); }
    bool IsShownAsProperty() const { return m_isProperty != 0; }

// Overrides of CInst
    // The component's look, then in property mode the property badge: a
    // grey disc with a bar and a light "P" over its shadow.
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;
    // Byte property flag (0 or 1), byte has-binding (0 or 1), then the
    // binding's record.
    void SaveData(CArchive& ar) override;
    // The flag from 53, has-binding from 54; a file older than 54 with the
    // flag set gets an empty binding. A component with a binding joins its
    // module's running list.
    void LoadData(CArchive& ar, int version) override;
    void Disable() override;
    void Enable() override;
    // A non-empty list, in property mode, re-sends the value to the editor.
    void SetEditText(CStringArray* pText) override;
    void StopRunning() override;
    void StartRunning() override;
    bool IsProperty() override { return true; }
    bool HasPropertyPanel() override { return m_isProperty != 0; }
    CInstCustom* GetPropertyPanelModule() override;
    CInstCustom* OpenPropertyPanelModule() override;
    void KeepPropertyPanel() override;
    // Toggles property mode; the editor module is made the first time and
    // reused after.
    void ShowProperty() override;
    // Loads the class's editor module when the binding has none.
    void CreatePropertyWindow() override;
    void WritePropertyWindow() override;
    // Records the layout and destroys the editor module, unless kept.
    void DestroyPropertyWindow() override;

protected:
    // The "MODULE" resource of the class's editor; 0: none.
    virtual int GetEditorModuleId() const { return 0; }
    // The binding's editor module; null when none.
    CInstCustom* GetPropertyTarget() const;
    bool HasPropertyBinding() const { return m_binding != nullptr; }
    // The part of LoadData after the flag: from version 54 the has-binding
    // byte and the binding's record; before 54 an empty binding when the
    // flag is set. For records that put other fields between the two.
    void LoadBindingPart(CArchive& ar, int version);
    // Every "Properties" View sender of the module drops its receivers and
    // relinks them, so an editor panel shown or hidden is seen.
    void RefreshPropertiesChannel();

    uint8_t m_isProperty = 0;       // shown as a property of its module

private:
    // x0, y0: the top-left in pixels; s: pixels per grid unit.
    void DrawPropertyBadge(gfx::Graphics& graphics, float x0, float y0, float s);
    void JoinRunning();
    void LeaveRunning();

    std::unique_ptr<CPropertyBinding> m_binding;    // null until first needed
};
