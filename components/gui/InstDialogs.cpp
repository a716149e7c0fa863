// The dialog components. On the main thread the dialogs run modally inside
// the trigger that opens them; a trigger on another thread posts the
// request to the main thread, which answers the component later.
#include "components/gui/InstDialogs.h"

#include "audio/ComponentWindowHost.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "components/gui/DrawSupport.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ParsePath.h"
#include "platform/file/Archive.h"
#include "platform/file/PosixPath.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/ColourChooser.h"
#include "platform/window/DHtmlDialog.h"
#include "platform/window/FileChooser.h"
#include "platform/window/MessageBox.h"

#include <cstdlib>
#include <functional>

namespace
{
// Opens message, file, colour and page dialogs from triggers and hands the answers to the outputs.
// A trigger pulls its inputs on the calling thread, then shows the dialog at once or, off the main
// thread, posts it with copies of those values. For the three dialogs with an answer both routes
// end in the component's TakeAnswer, which keeps the result before it fires, so that components
// downstream can pull it. The page dialog has no answer and posts ShowPage directly. m_alive lets
// posted work find out that its component is gone.
const char* const kAllFilesFilter = "All files (*.*)|*.*||";

CWnd* HostWnd(CSynth* pSynth)
{
    CComponentWindowHost* pHost = GetComponentWindowHost(pSynth);
    return pHost ? pHost->GetHostWnd() : nullptr;
}

// A dialog never opens on a thread other than the main thread (once the
// process has one).
bool OffMainThread()
{
    // Without a main thread this is false, and the dialog then runs directly in the trigger.
    return HasMainThread() && !IsMainThread();
}

// Runs dialog on the main thread from its loop, so that no lock of the
// poster is held while the user answers; dialog returns the work that
// hands the answer over, which runs under the engine's dispatch locks
// (global audio lock, then trigger lock) as a trigger does. Nothing runs
// once the component is gone (alive expired); deletion happens on the
// main thread too, so the check holds until the work is done.
void PostDialog(CInst* pInst, const std::weak_ptr<int>& alive, std::function<std::function<void()>()> dialog)
{
    // pInst is a plain pointer and does not keep the component alive; it may be used only after
    // alive has been tested.
    PostToMainThread([pInst, alive, dialog = std::move(dialog)] {
        if (alive.expired())
            return;
        const std::function<void()> answer = dialog();
        // Tested a second time because the component can be deleted while the user answers. An
        // empty function means there is nothing to hand over.
        if (alive.expired() || !answer)
            return;
        CSynth* pSynth = pInst->GetSynth();
        // Released at the end of the scope, after UnlockTriggers, so the locks are given back in
        // the reverse order. Without a synth only this lock is held.
        CGlobalAudioLock audioLock;
        if (pSynth)
            pSynth->LockTriggers();
        answer();
        if (pSynth)
            pSynth->UnlockTriggers();
    });
}
}

// ---- CInstMsgBox ----

unsigned CInstMsgBox::BoxType(int icon, int type)
{
    // Any type other than 1 and 2 gives a plain OK box, and an icon number outside 1 to 4 adds no
    // icon. Icon 2 with type 2 gives MB_YESNO with MB_ICONQUESTION.
    unsigned style = type == 1 ? MB_OKCANCEL : type == 2 ? MB_YESNO : MB_OK;
    switch (icon)
    {
    case 1: style |= MB_ICONINFORMATION; break;
    case 2: style |= MB_ICONQUESTION; break;
    case 3: style |= MB_ICONEXCLAMATION; break;
    case 4: style |= MB_ICONSTOP; break;
    default: break;
    }
    return style;
}

void CInstMsgBox::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    CSynth* pSynth = GetSynth();
    if (inIndex != 0 || !pSynth)
        return;
    const CString text = GetInputConnector(1)->R2L_GetString(triggerId);
    const CString caption = GetInputConnector(2)->R2L_GetString(triggerId);
    const int icon = GetInputConnector(3)->R2L_GetInt(triggerId);
    const int type = GetInputConnector(4)->R2L_GetInt(triggerId);
    const unsigned style = BoxType(icon, type);
    if (OffMainThread())
    {
        // Everything is captured by value, since this call has returned by the time the box is
        // shown. The returned function carries only the answer and the trigger id into the locked
        // part.
        PostDialog(this, m_alive, [this, text, caption, style, triggerId]() -> std::function<void()> {
            const int answer = Show(text, caption, style);
            return [this, answer, triggerId] { TakeAnswer(answer, triggerId); };
        });
        return;
    }
    TakeAnswer(Show(text, caption, style), triggerId);
}

int CInstMsgBox::Show(const CString& text, const CString& caption, unsigned style)
{
    // A box that cannot be shown (no window, no display) answers 0: false,
    // never a Yes nobody gave.
    CWnd* pWnd = HostWnd(GetSynth());
    return pWnd ? ShowMessageBox(pWnd, text, caption, style) : 0;
}

void CInstMsgBox::TakeAnswer(int answer, uint32_t triggerId)
{
    // The output fires for every answer, No and Cancel included; a component downstream tells them
    // apart by pulling R2L_GetBoolean, which reads m_result.
    m_result = answer;
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

bool CInstMsgBox::R2L_GetBoolean(uint32_t, int)
{
    return m_result == IDOK || m_result == IDYES;
}

// ---- CInstFileDialog ----

CString CInstFileDialog::GetDescription()
{
    return "Shows the standard file dialog. When a trigger is received the dialog is diplayed. File type filters "
           "can be provided but are optional\nThe complete path for the selected file is sent to the first output. "
           "The other two outputs trigger depending on whether the OK or Cancel buttons are pressed";
}

CString CInstFileDialog::DefaultName(const CString& filter, bool custom)
{
    CString name = "filename";
    // Takes up to four characters from the first dot of the filter: "Text (*.txt)|*.txt||" gives
    // "filename.txt". The all-files filter is left out through custom, as its first dot is
    // followed by a star and not by an extension.
    const int dot = custom ? filter.Find('.') : -1;
    if (dot >= 0)
        name += filter.Mid(dot, 4);
    return name;
}

// Gives an empty text when input 4 is not linked. A linked relative path is resolved against the
// document's folder; without a synth the linked text comes back as it is.
CString CInstFileDialog::StartFolder(uint32_t triggerId)
{
    const bool linked = IsInputLinked(this, 4);
    CString folder = linked ? GetInputConnector(4)->R2L_GetString(triggerId) : CString();
    CSynth* pSynth = GetSynth();
    if (!pSynth || (!linked && folder.IsEmpty()))
        return folder;
    const CString document = pSynth->GetDocumentFolder();
    CParsePath path(folder.GetString(), true);
    if (path.IsRelativePath() && !folder.IsEmpty())
    {
        // An empty result leaves the path as it was given.
        const CString absolute = path.MakeAbsolute(document.GetString());
        if (!absolute.IsEmpty())
            path.SetPath(absolute.GetString(), true);
    }
    // A linked path without a location part falls back to the document's folder.
    if (linked && path.GetLocation().IsEmpty())
        path.SetPath(document.GetString(), true);
    return path.GetFullPath();
}

CFileChooserRequest CInstFileDialog::MakeRequest(uint32_t triggerId)
{
    CFileChooserRequest request;
    const CString custom = GetInputConnector(1)->R2L_GetString(triggerId);
    request.filter = custom.IsEmpty() ? CString(kAllFilesFilter) : custom;
    // Without a link the request is for opening a file; with one, 0 asks for the other kind.
    request.open = IsInputLinked(this, 2) ? GetInputConnector(2)->R2L_GetInt(triggerId) != 0 : true;
    request.title = IsInputLinked(this, 3) ? GetInputConnector(3)->R2L_GetString(triggerId) : CString("Choose File");
    const CString folder = StartFolder(triggerId);
    if (!folder.IsEmpty())
        request.folder = CString(MapToPosixPath(folder.GetString()).c_str());
    request.name = DefaultName(custom, !custom.IsEmpty());
    // The link decides, not the text: a linked input replaces the default name even when it gives
    // an empty string.
    if (IsInputLinked(this, 5))
        request.name = GetInputConnector(5)->R2L_GetString(triggerId);
    if (IsInputLinked(this, 6))
        request.defaultExt = GetInputConnector(6)->R2L_GetString(triggerId);
    return request;
}

void CInstFileDialog::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0)
        return;
    // Built before the thread is tested, so the inputs are pulled within the trigger on both
    // routes and the posted work needs only the finished request.
    const CFileChooserRequest request = MakeRequest(triggerId);
    if (OffMainThread())
    {
        PostDialog(this, m_alive, [this, request]() -> std::function<void()> {
            CString chosen;
            const bool ok = ChooseFile(HostWnd(GetSynth()), request, &chosen);
            return [this, ok, chosen] { TakeAnswer(ok, chosen); };
        });
        return;
    }
    CString chosen;
    const bool ok = ChooseFile(HostWnd(GetSynth()), request, &chosen);
    TakeAnswer(ok, chosen);
}

void CInstFileDialog::TakeAnswer(bool ok, const CString& chosen)
{
    CSynth* pSynth = GetSynth();
    CComponentWindowHost* pHost = GetComponentWindowHost(pSynth);
    if (ok)
    {
        // With a window the choice is recorded (undoable); without one the
        // path is still taken, so OK never reports a path it did not keep.
        const CString old = m_path;
        if (pHost)
            pHost->RecordFileChoice(this, old, chosen);
        else
        {
            // SetEditText keeps the path and fires output 0, so here the path goes out before the
            // OK trigger on output 1.
            CStringArray text;
            text.Add(chosen);
            SetEditText(&text);
        }
        GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
    }
    else
        GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
    RedrawWithNavigator(pSynth);
}

// Only the first string counts. A null or empty array changes nothing and fires nothing.
void CInstFileDialog::SetEditText(CStringArray* pText)
{
    if (!pText || pText->GetSize() == 0)
        return;
    m_path = pText->GetAt(0);
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstColourDialog ----

void CInstColourDialog::TakeSetColour(uint32_t triggerId)
{
    // Without a colour at input 2, m_working stays, and the dialog starts from the colour set or
    // pulled last.
    if (const ArgbColour* pColour = GetInputConnector(2)->R2L_GetColor(triggerId))
        m_working = *pColour;
}

void CInstColourDialog::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Input 2 only sets the starting colour; no dialog opens and no output fires.
    if (inIndex == 2)
    {
        TakeSetColour(triggerId);
        return;
    }
    if (inIndex != 0)
        return;
    TakeSetColour(triggerId);
    // m_working has red in bits 16 to 23, the chooser's value has it in the low byte, so red and
    // blue change places and alpha is dropped: 0xFF102030 becomes 0x00302010.
    const uint32_t initial = ((m_working >> 16) & 0xFF) | (m_working & 0xFF00) | ((m_working & 0xFF) << 16);
    if (OffMainThread())
    {
        PostDialog(this, m_alive, [this, initial, triggerId]() -> std::function<void()> {
            uint32_t colour = initial;
            const bool ok = ChooseColour(&colour, HostWnd(GetSynth()));
            return [this, ok, colour, triggerId] { TakeAnswer(ok, colour, triggerId); };
        });
        return;
    }
    uint32_t colour = initial;
    const bool ok = ChooseColour(&colour, HostWnd(GetSynth()));
    TakeAnswer(ok, colour, triggerId);
}

void CInstColourDialog::TakeAnswer(bool ok, uint32_t colour, uint32_t triggerId)
{
    if (ok)
    {
        // Kept in the chooser's order, red in the low byte, and set before the outputs fire.
        // Cancel leaves it unchanged and fires output 2 alone.
        m_chosen = colour & 0x00FFFFFF;
        GetOutputAt(0)->L2R_TriggerId(triggerId);
        GetOutputAt(1)->L2R_TriggerId(triggerId);
        RedrawWithNavigator(GetSynth());
    }
    else
        GetOutputAt(2)->L2R_TriggerId(triggerId);
}

ArgbColour* CInstColourDialog::R2L_GetColor(uint32_t triggerId, int)
{
    // Alpha does not come from the dialog: it is 255, or the low 8 bits of input 1 when that is
    // linked.
    uint32_t alpha = 255;
    if (IsInputLinked(this, 1))
        alpha = static_cast<uint32_t>(GetInputConnector(1)->R2L_GetInt(triggerId)) & 0xFF;
    // Swaps red and blue back, so 0x00302010 with alpha 255 gives 0xFF102030. This also overwrites
    // m_working and with it the starting colour of the next dialog.
    m_working = (alpha << 24) | ((m_chosen & 0xFF) << 16) | (m_chosen & 0xFF00) | ((m_chosen >> 16) & 0xFF);
    return &m_working;
}

void CInstColourDialog::SetEditText(CStringArray* pText)
{
    if (!pText || pText->GetSize() == 0)
        return;
    // The text is a decimal number with red in the low byte: "255" is pure red. Text that does not
    // start with a number gives 0, black. Unlike the file dialog, no output fires.
    m_chosen = static_cast<uint32_t>(std::strtoul(pText->GetAt(0).GetString(), nullptr, 10)) & 0x00FFFFFF;
}

void CInstColourDialog::LoadData(CArchive& ar, int)
{
    uint8_t r = 0, g = 0, b = 0;
    // The bytes are red, green, blue, in the order in which SaveData writes them; the two must
    // change together.
    ar >> r >> g >> b;
    m_chosen = r | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

void CInstColourDialog::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(m_chosen & 0xFF) << static_cast<uint8_t>((m_chosen >> 8) & 0xFF)
       << static_cast<uint8_t>((m_chosen >> 16) & 0xFF);
}

// ---- CInstDHtmlDialog ----

CInstDHtmlDialog::CInstDHtmlDialog(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_pDialog(std::make_unique<CVQDHtmlDialog>())
{
}

// Destroying the unique_ptr member needs the complete CVQDHtmlDialog type, which this file
// includes.
CInstDHtmlDialog::~CInstDHtmlDialog() = default;

void CInstDHtmlDialog::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 1)
        return;
    const CString text = GetInputConnector(0)->R2L_GetString(triggerId);
    if (OffMainThread())
    {
        std::weak_ptr<int> alive = m_alive;
        // PostDialog is not used, as there is no answer to hand over and so no need for the
        // dispatch locks. One test of alive is enough, since ShowPage follows it directly on the
        // same thread.
        PostToMainThread([this, alive, text] {
            if (!alive.expired())
                ShowPage(text);
        });
        return;
    }
    ShowPage(text);
}

void CInstDHtmlDialog::ShowPage(const CString& text)
{
    if (!m_pDialog)
        m_pDialog = std::make_unique<CVQDHtmlDialog>();
    // The text is set before the dialog is created, and again at each trigger, as the same dialog
    // object is used each time. If creation fails, nothing is shown and the object stays for the
    // next trigger.
    m_pDialog->SetText(text);
    if (m_pDialog->CreateDialog())
        m_pDialog->ShowWindow(true);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMsgBox", &CreateInst<CInstMsgBox> },                // 18
    { "CInstFileDialog", &CreateInst<CInstFileDialog> },        // 103
    { "CInstColourDialog", &CreateInst<CInstColourDialog> },    // 171
    { "CInstDHtmlDialog", &CreateInst<CInstDHtmlDialog> },      // 371
};
}

void RegisterDialogKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
