// Components that open a dialog when triggered: Message Box, File Dialog,
// Colour Dialog (modal over the schematic window, answers on their outputs)
// and DHtml Dialog (modeless, a page from a string). The dialogs themselves
// are platform/window's.
//
// Threads: a trigger on the main thread opens the dialog at once and
// returns when it is answered. A trigger on any other thread (timer, MIDI,
// audio) never waits for the user and never touches GTK: the request is
// posted to the main thread, which opens the dialog with no engine lock
// held and hands the answer to the component under the engine's dispatch
// locks (the global audio lock, then the trigger lock), as a trigger of its
// own. A component deleted meanwhile gets nothing.
#pragma once
#include "core/Inst.h"
#include "platform/window/FileChooser.h"

#include <memory>

class CVQDHtmlDialog;

// ---- CInstMsgBox ----
// Inputs: 0 open, 1 message, 2 title, 3 icon, 4 type. Output 0: Boolean.
class CInstMsgBox : public CInst
{
public:
    using CInst::CInst;

    CString GetDisplayName() override { return "Message Box"; }
    CString GetDescription() override { return "Displays a message box showing the supplied text"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // OK (1) and Yes (6) are true.
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int inIndex) override { return false; }

    // The system's box style for the icon and type numbers.
    static unsigned BoxType(int icon, int type);
    int GetLastResult() const { return m_result; }

private:
    // Main thread: the box over the schematic window; 0 without one.
    int Show(const CString& text, const CString& caption, unsigned style);
    void TakeAnswer(int answer, uint32_t triggerId);

    int32_t m_result = 1;       // the last answer; 0: the box could not be shown
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// ---- CInstFileDialog ----
// Inputs: 0 open, 1 filters, 2 type, 3 title, 4 start folder, 5 name,
// 6 extension. Outputs: 0 path, 1 OK, 2 Cancel.
class CInstFileDialog : public CInst
{
public:
    using CInst::CInst;

    CString GetDisplayName() override { return "File Dialog"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_path; }
    // Element 0 becomes the chosen path; output 0 fires.
    void SetEditText(CStringArray* pText) override;
    bool TriggerOnConnect(int inIndex) override { return false; }

    // The proposed name for a filter text: "filename", plus the four
    // characters from the filter's first "." when a custom filter has one.
    static CString DefaultName(const CString& filter, bool custom);
    const CString& GetPath() const { return m_path; }

private:
    CString StartFolder(uint32_t triggerId);
    // The request from the inputs, on the triggering thread.
    CFileChooserRequest MakeRequest(uint32_t triggerId);
    // Main thread: the dialog, then the answer applied.
    void RunDialog(const CFileChooserRequest& request);
    void TakeAnswer(bool ok, const CString& chosen);

    CString m_path;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// ---- CInstColourDialog ----
// Inputs: 0 open, 1 alpha, 2 set colour. Outputs: 0 colour, 1 OK, 2 Cancel.
class CInstColourDialog : public CInst
{
public:
    using CInst::CInst;

    CString GetDisplayName() override { return "Colour Dialog"; }
    CString GetDescription() override
    {
        return "Allows you to open the standard Windows colour dialog for selecting a colour";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    // Element 0: the chosen colour as 0x00BBGGRR in decimal; nothing is sent.
    void SetEditText(CStringArray* pText) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;

    uint32_t GetChosen() const { return m_chosen; }

private:
    void TakeSetColour(uint32_t triggerId);
    void TakeAnswer(bool ok, uint32_t colour, uint32_t triggerId);

    uint32_t m_chosen = 0;              // COLORREF; opaque black until chosen
    ArgbColour m_working = 0xFF000000;  // offered when the dialog opens; last given out
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// ---- CInstDHtmlDialog ----
// Input 0: the page text, input 1: show.
class CInstDHtmlDialog : public CInst
{
public:
    CInstDHtmlDialog(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDHtmlDialog() override;

    CString GetDisplayName() override { return "DHtml Dialog"; }
    CString GetDescription() override { return "Displays a DHtml dialog using specified HTML"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

    CVQDHtmlDialog* GetDialog() const { return m_pDialog.get(); }

private:
    // Main thread.
    void ShowPage(const CString& text);

    std::unique_ptr<CVQDHtmlDialog> m_pDialog;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class CInstFactory;
void RegisterDialogKinds(CInstFactory& factory);
