// CProgressDlg: the modeless window an export shows while it writes the
// module: a text, a progress bar the save tracker drives, and Cancel, which
// raises the tracker's abort flag. Main thread.
#pragma once
#include "core/SaveProgress.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"
#include "platform/window/Indicators.h"

class CSynth;

class CProgressDlg : public CDialog, public CProgressBarSink
{
public:
    static constexpr int kTemplateId = 181;
    static constexpr int kBarId = 1048;
    static constexpr int kTextId = 1006;

    // pSynth: the engine whose current save tracker Cancel aborts.
    explicit CProgressDlg(CSynth* pSynth, CWnd* pParent = nullptr);
    ~CProgressDlg() override { DestroyWindow(); }

    // Makes and shows the window (modeless) with m_text; false when no
    // window can be made, and on the automatic back end without a display
    // (the export goes on without one).
    bool Create(WindowBackend backend = WindowBackend::Automatic);
    // The bar the caller attaches to its tracker (CSaveProgress::AttachBar).
    void SetRange(int low, int high) override;
    void SetPosition(int position) override;
    int GetPosition() const { return m_bar.GetPos(); }
    // Hides and destroys the window.
    void Close();
    // Raises the abort flag of the engine's current tracker, then closes.
    void OnCancel() override;
    void OnPaint() override;

    CString m_text;

private:
    CSynth* m_pSynth;
    CStaticText m_textCtrl;
    CProgressCtrl m_bar;
    CButton m_cancel;
};
