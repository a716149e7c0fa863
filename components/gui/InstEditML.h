// CInstEditML: the Multi-line Edit component. While its module is shown a
// real multi-line edit control lies over its symbol; typing stores the text
// and sends a trigger, a trigger at input 0 replaces the text with the
// string of input 0. Main thread.
#pragma once
#include "core/Inst.h"
#include "texteditor/EditMLWnd.h"

#include <memory>

class CInstFactory;

class CInstEditML : public CInst, public IEditMLOwner
{
public:
    using CInst::CInst;
    ~CInstEditML() override;

    const CString& GetText() const { return m_text; }
    CWndEditML* GetWindow() const { return m_window.get(); }

    // The user changed the text: stored, and a trigger goes out.
    void OnTextChanged(const CString& text) override;

    void CreateControlWindow(CWnd* pParent, float scale, int ox, int oy) override;
    void DestroyControlWindow() override;
    void MoveTo(short x, short y, float scale) override;
    void MoveBy(short dx, short dy, float scale) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_text; }
    CString GetDisplayName() override { return "Multi-line Edit"; }
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

private:
    std::unique_ptr<CWndEditML> m_window;
    CString m_text;
};

void RegisterEditMLKinds(CInstFactory& factory);
