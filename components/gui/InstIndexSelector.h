// The Index Selector (a box of options built from a comma-separated list,
// optionally sorted, giving the chosen index and text) and the Trigger
// Button (a red button that fires). Both can appear on their module's
// property panel through a built-in editor module.
#pragma once
#include "core/InstOptionSelector.h"
#include "core/InstProperty.h"

#include <memory>

class CPropertyBinding;

// ---- CInstIndexSelector ----
// Inputs: 0 list, 1 sort, 2 set. Outputs: 0 index, 1 text.
class CInstIndexSelector : public CInstOptionSelector
{
public:
    static constexpr int kEditorModule = 188;

    CInstIndexSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstIndexSelector() override;

    CString GetDisplayName() override { return "Index Selector"; }
    CString GetDescription() override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    void AfterDuplicate() override { RebuildOptions(); }
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    // Output 1: the chosen text; index 3 in property mode: every option
    // joined with "," (the editor module reads its list there).
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Disable() override;
    void Enable() override;
    void SetEditText(CStringArray* pText) override;
    void StopRunning() override;
    void StartRunning() override;
    bool IsProperty() override { return true; }
    void SetPropertyValue(uint32_t triggerId, int mode) override;
    bool HasPropertyPanel() override { return m_propertyEnabled != 0; }
    CInstCustom* GetPropertyPanelModule() override;
    void ShowProperty() override;
    void CreatePropertyWindow() override;
    void WritePropertyWindow() override;
    void DestroyPropertyWindow() override;

// Overrides of CInstOptionSelector
    void RefreshOptions() override { RebuildOptions(); }
    void SelectOption(int index, bool byUser) override;
    int GetBoxHeight() override;

    // Reads the list, sorts it when asked, keeps the choice in range and
    // applies the Set text; m_changed tells whether options or choice changed.
    void RebuildOptions();
    bool IsPropertyEnabled() const { return m_propertyEnabled != 0; }
    CPropertyBinding* GetBinding() const { return m_binding.get(); }

private:
    void CreatePropertyBinding();
    void TriggerPanel(int firstInput, bool thenZero);
    void RefreshPanelLinks();
    void DrawPropertyMark(gfx::Graphics& graphics, float px, float py, float s);
    bool IsBound() const;

    uint32_t m_lastTrigger = 0xFFFFFFFF;
    uint8_t m_propertyEnabled = 0;
    std::unique_ptr<CPropertyBinding> m_binding;
    CString m_cachedText;
    uint8_t m_changed = 0;
};

// ---- CInstButtonTrigger ----
// Output 0: Trigger. The red button: 1 <= x <= 3, 2 <= y <= 4 grid units.
class CInstButtonTrigger : public CInstProperty
{
public:
    using CInstProperty::CInstProperty;

    CString GetDisplayName() override { return "Trigger Button"; }
    CString GetDescription() override { return "Sends a trigger when you click the red button"; }
    // A left press fires (not the release).
    void OnEditMouse(MouseEvent* pEvent) override;
    bool HitTestControl(float x, float y) override;
    // The property record only from version 59 on.
    void LoadData(CArchive& ar, int version) override;
    void SetPropertyValue(uint32_t triggerId, int mode) override;

protected:
    int GetEditorModuleId() const override { return 186; }
};

class CInstFactory;
void RegisterIndexSelectorKinds(CInstFactory& factory);
