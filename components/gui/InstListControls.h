// Front-panel list controls: the Drop List (a popup menu with submenus and
// column breaks, opened by a trigger) and the Popup List (its choice drawn
// in an Area of its View, a scrolling list window opened by a press). The
// menu and the list window are platform/window's.
#pragma once
#include "core/InstDrawBase.h"
#include "platform/window/Menu.h"

#include <memory>
#include <vector>

class CVQGuiPopupList;

// ---- CInstGuiDropList ----
// Inputs: 0 View, 1 x, 2 y, 3 list, 4 open, 5 check, 6 style. Outputs:
// 0 selected text, 1 selected index, 2 number of options.
class CInstGuiDropList : public CInst
{
public:
    static constexpr int kFirstCommand = 64000;
    // The height of one menu entry in pixels (the system's menu metric).
    static constexpr int kMenuItemHeight = 19;

    // Rebuilds its items after a load (AfterDuplicate).
    CInstGuiDropList(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstGuiDropList() override;

    CString GetDisplayName() override { return "Drop List Control"; }
    CString GetDescription() override { return "Allows you to put a drop list control on the front panel of a module"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    // The saved selection stays unless the check input is linked.
    void AfterDuplicate() override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;

    // Splits the list text into items, depths and heading counts; with
    // takeCheck the selection becomes the check input's value (0 when out
    // of range).
    void RebuildItems(bool takeCheck);
    // Builds the menu as it would be shown (entries per column: 0 for
    // none); check < 0 checks nothing.
    CMenu BuildMenu(int perColumn, int check) const;
    // Entries per column for the style text, screen height and item count.
    static int EntriesPerColumn(const CString& style, int screenHeight, int itemCount);
    // The user chose the command index (id − 64000).
    void OnMenuCommand(int index);
    static void MenuCommand(void* pContext, int index);

    int GetSelection() const { return m_selection; }
    const std::vector<CString>& GetItems() const { return m_items; }
    const std::vector<int>& GetDepths() const { return m_depths; }
    const std::vector<int>& GetPopupCounts() const { return m_popupCounts; }

private:
    void ShowMenu();
    void RefreshDisplay();

    int32_t m_selection = 0;
    std::vector<CString> m_items;
    std::vector<int> m_depths;
    std::vector<int> m_popupCounts;
};

// ---- CInstGuiPopupList ----
// Inputs: 0 View, 1 Area, 2 Font, 3 text colour, 4 back colour, 5 list,
// 6 rows, 7 set. Outputs: 0 View, 1 selected text, 2 selected index.
class CInstGuiPopupList : public CInstDrawBase
{
public:
    static constexpr int kDefaultRows = 8;

    // Rebuilds its items after a load (AfterDuplicate).
    CInstGuiPopupList(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstGuiPopupList() override;

    CString GetDisplayName() override { return "Popup List Control"; }
    CString GetDescription() override { return "Allows you to put a popup list control on the front panel of a module"; }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale, int inIndex,
                  void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void AfterDuplicate() override { RebuildItems(); }
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    // Copies the current text of another popup list (the text given).
    void SetEditTextRaw(const CString& text) override { m_current = text; }

    // Opens the list window over the Area (nothing without an engine, an
    // Area, a window area, or while it is open).
    void OpenPopup();
    // The list window reports the row released on.
    void OnItemChosen();
    const CString& GetCurrentText() const { return m_current; }
    const std::vector<CString>& GetItems() const { return m_items; }
    CVQGuiPopupList& GetListWindow() { return *m_pList; }
    // The list window's rectangle for a window area (client pixels).
    static CRect ListRect(float x, float y, float w, float h);

private:
    void RebuildItems();
    void OnListClosed();

    CString m_current;
    std::vector<CString> m_items;
    std::unique_ptr<CVQGuiPopupList> m_pList;
};

class CInstFactory;
void RegisterListControlKinds(CInstFactory& factory);
