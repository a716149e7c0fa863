// CEditFrame: the editor's frame, its children's layout, its menus and
// keys, save and the quit that asks; the status bar.
#include "app/EditFrame.h"

#include "app/AppResources.h"
#include "app/ExeDocument.h"
#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "components/stream/InstVst2.h"
#include "core/InstCustom.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "platform/window/MessageBox.h"
#include "settings/AppFolders.h"

#include <algorithm>
#include <cstdio>

namespace
{
// A new frame's client area on the screen.
constexpr int kFrameX = 40;
constexpr int kFrameY = 40;
constexpr int kFrameWidth = 960;
constexpr int kFrameHeight = 640;
const char* const kCaptionBase = CEditFrame::kEditorName;

// The key names after the tabs are label text only; TranslateAccelerator does the matching, so a
// changed key must be changed in both places. The ids come back through CEditFrame::OnCommand.
CMenu BuildEditMenuBar()
{
    CMenu file;
    file.AppendItem(CEditFrame::kCommandSave, "&Save");
    file.AppendSeparator();
    file.AppendItem(CEditFrame::kCommandQuit, "&Quit");
    CMenu edit;
    edit.AppendItem(CEditFrame::kCommandUndo, "&Undo\tCtrl+Z");
    edit.AppendItem(CEditFrame::kCommandRedo, "&Redo\tCtrl+Y");
    CMenu bar;
    bar.AppendSubMenu("&File", file);
    bar.AppendSubMenu("&Edit", edit);
    return bar;
}

// The file's name without its folder.
CString FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "/a/b/tune.x" gives "tune.x"; a path without a slash is returned whole, and one that ends in
    // a slash gives an empty name.
    return CString((slash == std::string::npos ? path : path.substr(slash + 1)).c_str());
}
}

// ---- CEditStatusBar

void CEditStatusBar::SetPaneText(int pane, const CString& text)
{
    if (pane < 0)
        return;
    // Panes come into being on first use: a text for pane 3 on an empty bar also makes panes 0 to
    // 2, with empty texts.
    if (static_cast<size_t>(pane) >= m_panes.size())
        m_panes.resize(static_cast<size_t>(pane) + 1);
    // An unchanged text ends here and costs no repaint.
    if (m_panes[static_cast<size_t>(pane)] == text)
        return;
    m_panes[static_cast<size_t>(pane)] = text;
    if (IsCreated())
        Invalidate(true);
}

CString CEditStatusBar::GetPaneText(int pane) const
{
    // A pane that was never set reads as empty, which lets OnPaint ask for pane 0 before there is
    // one.
    return pane >= 0 && static_cast<size_t>(pane) < m_panes.size() ? m_panes[static_cast<size_t>(pane)] : CString();
}

void CEditStatusBar::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* pGraphics = paint.Get();
    if (pGraphics == nullptr)
        return;
    const CRect client = GetClientRect();
    gfx::SolidBrush face(gfx::Color(236, 236, 236));
    pGraphics->FillRectangle(&face, gfx::Rect(0, 0, client.Width(), client.Height()));
    gfx::Font font("Tahoma", 12.0f, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::SolidBrush ink(gfx::Color(32, 32, 32));
    const CString status = GetPaneText(0);
    pGraphics->DrawString(status.GetString(), status.GetLength(), &font, gfx::PointF(6.0f, 3.0f), &ink);
    // The other panes from the right edge leftwards, 120 pixels each.
    float right = float(client.Width());
    // The test sees the count before it is lowered, so the loop runs from the last pane down to
    // pane 1 and leaves out pane 0, drawn above; with no panes it does not run. At a width of 960
    // with four panes, pane 3 starts at 840, pane 2 at 720 and pane 1 at 600. Empty panes keep
    // their 120 pixels too.
    for (size_t pane = m_panes.size(); pane-- > 1;)
    {
        right -= 120.0f;
        const CString& text = m_panes[pane];
        pGraphics->DrawString(text.GetString(), text.GetLength(), &font, gfx::PointF(right, 3.0f), &ink);
    }
}

// ---- CEditFrame

CEditFrame::CEditFrame(CEXEDoc& doc)
    : m_doc(doc), m_schematicWnd(&MakeSchematicModifier), m_toolboxHost(GetAppDataFolder()), m_toolbox(m_toolboxHost)
{
    // The toolbox is built on a reference to the host, so m_toolboxHost must stay declared before
    // m_toolbox: members are destroyed in reverse order, and the toolbox's destructor still writes
    // to the host.
    m_toolboxHost.SetEntries(m_toolboxKinds.GetEntries());
}

CEditFrame::~CEditFrame()
{
    // The document is only referenced here and can outlive the frame, so the observer that
    // captured this has to go. m_closed is emptied before DestroyWindow so that OnDestroy does not
    // run the callback from inside the destructor.
    m_doc.GetSynth().SetModifiedObserver(nullptr);
    m_closed = nullptr;
    DestroyWindow();
}

bool CEditFrame::Create(WindowBackend backend)
{
    if (!CreateTopLevel(kCaptionBase, CRect(kFrameX, kFrameY, kFrameX + kFrameWidth, kFrameY + kFrameHeight), backend))
        return false;
    SetFixedSize(false);
    const CMenu bar = BuildEditMenuBar();
    SetMenuBar(&bar);
    // The flag handed over is not used, since UpdateFrame asks IsModified itself. The direct call
    // below puts the file name in the caption without waiting for a first change.
    m_doc.GetSynth().SetModifiedObserver([this](bool) { UpdateFrame(); });
    UpdateFrame();
    // The schematic plays as it is edited: the ASIO driver's reset request
    // (a JACK server that changed its block size) restarts it here too.
    CAsioDriverHost::Instance().SetResetHandler([this] { SendCommand(AppCommand::kAudioReset); });
    return true;
}

int CEditFrame::OnCreate()
{
    const CRect client = GetClientRect();
    if (!m_toolbox.CreateChild(this, kToolboxId, CRect()) || !m_statusBar.CreateChild(this, kStatusBarId, CRect()) ||
        !m_schematicWnd.Create(this, kSchematicWndId, CRect()))
        return -1;
    // The navigator and the zoom bar do not exist yet, so this pass gives the schematic the whole
    // height above the status bar. The window thus has a real size before a module is shown in it.
    LayOut(client.Width(), client.Height());
    m_schematicWnd.SetStatusBar(&m_statusBar);
    m_schematicWnd.SetToolboxPanel(&m_toolbox);
    m_schematicWnd.SetEditingAllowed(true);
    m_schematicWnd.SetNavigationAllowed(true);
    m_schematicWnd.AttachDocument(&m_doc.GetSynth());
    if (CInstCustom* pTop = m_doc.GetTopModule())
        static_cast<CSchematicModifier&>(m_schematicWnd.GetModifier()).ShowModule(CInstRef(pTop));
    // The status bar says "Ready" (or what is selected) from the start, not
    // from the pointer's first move; a damaged recent.dat says so over it.
    m_schematicWnd.RefreshStatusText();
    LoadRecentToolboxItems();
    m_schematicWnd.CreateControlWindows();
    m_schematicWnd.RedrawAllNow();
    if (!m_navigator.CreateChild(this, kNavigatorId, CRect()) || !m_zoomBar.CreateChild(this, kZoomBarId, CRect()))
        return -1;
    // Lays out a second time now that both view bars exist: they get their strips and the
    // schematic shrinks to make room.
    LayOut(client.Width(), client.Height());
    auto& model = static_cast<CSchematicModifier&>(m_schematicWnd.GetModifier());
    m_navigator.SetModifier(&model);
    m_zoomBar.SetModifier(&model);
    return 0;
}

void CEditFrame::LoadRecentToolboxItems()
{
    CString message;
    if (!m_toolboxHost.LoadRecentItems(&message))
    {
        std::fprintf(stderr, "%s\n", message.GetString());
        m_statusBar.SetPaneText(0, message);
    }
    // Runs after a failed load as well, so the panel shows whatever the host holds now.
    m_toolbox.GetList().Rebuild();
}

void CEditFrame::OnSize(int width, int height)
{
    LayOut(width, height);
}

void CEditFrame::LayOut(int width, int height)
{
    // The toolbox takes at most a third of the frame: 300 pixels of width leave it 100 or less.
    // With a height of 640 the status bar starts at 620; below 20 pixels of height it starts at 0.
    // The max calls further down keep the rectangles at least one pixel wide and high.
    const int toolboxWidth = std::min(CEditToolbox::kWidth, std::max(0, width / 3));
    const int barTop = std::max(0, height - CEditStatusBar::kHeight);
    if (m_toolbox.IsCreated())
        m_toolbox.MoveWindow(CRect(0, 0, toolboxWidth, barTop));
    if (m_statusBar.IsCreated())
        m_statusBar.MoveWindow(CRect(0, barTop, std::max(1, width), std::max(barTop + 1, height)));
    const int viewBottom = LayOutViewBars(toolboxWidth, std::max(toolboxWidth + 1, width), barTop);
    if (m_schematicWnd.IsCreated())
        m_schematicWnd.MoveWindow(CRect(toolboxWidth, 0, std::max(toolboxWidth + 1, width), std::max(1, viewBottom)));
}

int CEditFrame::LayOutViewBars(int left, int right, int bottom)
{
    // Both bars or neither: while one is missing the schematic goes down to the given bottom, as
    // in the first layout of OnCreate.
    if (!m_navigator.IsCreated() || !m_zoomBar.IsCreated())
        return bottom;
    // The bars give way to the schematic in a small frame.
    const int navigatorTop = std::max(bottom / 2, bottom - kNavigatorHeight);
    // With a bottom of 620 the navigator starts at 520, its full 100 pixels. With a bottom of 120
    // it starts at 60 instead of 20, and the zoom bar no higher than 30, so the schematic keeps at
    // least about a quarter of the height.
    const int zoomTop = std::max(navigatorTop / 2, navigatorTop - CZoomBarWnd::kHeight);
    m_navigator.MoveWindow(CRect(left, navigatorTop, right, std::max(navigatorTop + 1, bottom)));
    m_zoomBar.MoveWindow(CRect(left, zoomTop, right, std::max(zoomTop + 1, navigatorTop)));
    return zoomTop;
}

bool CEditFrame::IsModified() const
{
    // A document that is not open for editing never counts as modified. The cast is there because
    // GetSynth is not const; the call only reads.
    return m_doc.IsEditing() && const_cast<CEXEDoc&>(m_doc).GetSynth().IsModified();
}

CString CEditFrame::MakeCaption() const
{
    // A changed "/a/tune.x" gives "tune.x * - Schematic Editor".
    CString caption = FileNameOf(m_doc.GetEditPath());
    if (IsModified())
        caption += " *";
    return caption + " - " + kCaptionBase;
}

void CEditFrame::UpdateFrame()
{
    if (!IsCreated())
        return;
    SetWindowText(MakeCaption());
    if (CMenu* pBar = GetMenuBar())
    {
        pBar->EnableItem(kCommandUndo, m_schematicWnd.CanUndo());
        pBar->EnableItem(kCommandRedo, m_schematicWnd.CanRedo());
        DrawMenuBar();
    }
}

bool CEditFrame::ConfirmOverwrite()
{
    if (!m_doc.IsFileChangedOnDisk())
        return true;
    CString question;
    question.Format("The file %s has been changed on disk since this window read or last saved it (by another "
                    "program, or another window editing it). Replace it with this window's schematic?",
                    m_doc.GetEditPath().c_str());
    // No answer (no box could be shown) writes nothing, as No.
    return ShowMessageBox(this, question, "Save", MB_YESNO | MB_ICONWARNING) == IDYES;
}

bool CEditFrame::Save()
{
    // Another window on the same file, or another program, may have saved
    // since this one read it: overwriting it unasked would undo that.
    if (!ConfirmOverwrite())
        return false;
    CString error;
    if (!m_doc.SaveEdited(&error))
    {
        ShowMessageBox(this, error, "Save", MB_OK | MB_ICONERROR);
        return false;
    }
    // Reached only after the file was written: a refused or failed save leaves the schematic
    // modified, so Quit still asks about it.
    m_schematicWnd.MarkSaved();
    // The file holds each plug-in's state as it is now: only a change after
    // this counts at Quit.
    CInstVst2::NoteDocumentSaved(m_doc.GetTopModule());
    UpdateFrame();
    return true;
}

void CEditFrame::ReportMissingPlugins()
{
    const CString text = CInstVst2::MissingPluginsReport(m_doc.GetTopModule());
    if (!text.IsEmpty())
        ShowMessageBox(this, text, kEditorName, MB_OK | MB_ICONWARNING);
}

void CEditFrame::Quit()
{
    // A plug-in may have changed in its open window without telling.
    CInstVst2::NoteChangesInOpenEditors(m_doc.GetTopModule());
    if (IsModified())
    {
        CString question;
        question.Format("Save the changes to %s before quitting?", FileNameOf(m_doc.GetEditPath()).GetString());
        // Yes closes only when Save succeeds. Save may put its own question about a file changed
        // on disk, and a No there also keeps the frame open.
        const int answer = ShowMessageBox(this, question, "Quit", MB_YESNOCANCEL | MB_ICONQUESTION);
        // No answer (no box could be shown) keeps the changes, as Cancel.
        if (answer == IDYES ? !Save() : answer != IDNO)
            return;
    }
    DestroyWindow();
}

bool CEditFrame::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    switch (id)
    {
    case kCommandSave:
        Save();
        return true;
    case kCommandQuit:
        Quit();
        return true;
    case kCommandUndo:
        m_schematicWnd.UndoEdit();
        UpdateFrame();
        return true;
    case kCommandRedo:
        m_schematicWnd.RedoEdit();
        UpdateFrame();
        return true;
    // Sent by the driver's reset handler that Create installs, not by a menu item.
    case AppCommand::kAudioReset:
        m_doc.OnAudioReset();
        return true;
    default:
        return CWnd::OnCommand(id, code, pFrom);
    }
}

bool CEditFrame::TranslateAccelerator(unsigned vk)
{
    // Only Ctrl+Z and Ctrl+Y: every other key (plain Z, Ctrl+S) is the
    // schematic window's.
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // Ctrl together with Shift or Alt is left alone, so Ctrl+Shift+Z is not taken as Undo.
    const bool other = (GetKeyState(VK_SHIFT) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0;
    if (!control || other)
        return false;
    // Goes the same way as the menu item. OnCommand answers true even when there is nothing to
    // undo, so the key is used up here either way.
    if (vk == 'Z')
        return OnCommand(kCommandUndo, 1, this);
    if (vk == 'Y')
        return OnCommand(kCommandRedo, 1, this);
    return false;
}

void CEditFrame::OnSetFocus(CWnd* /*pOldWnd*/)
{
    // The frame takes no typing itself; focus given to it moves on to the schematic.
    if (m_schematicWnd.IsCreated())
        m_schematicWnd.SetFocus();
}

void CEditFrame::OnClose()
{
    // Closing the window goes through the same question as the menu's Quit; only Quit destroys the
    // window.
    Quit();
}

intptr_t CEditFrame::OnNotify(uintptr_t wParam, CNotifyRecord& record)
{
    // The 1 is kSchematicWndId, so notices the toolbox sends under its own id pass by. The toolbox
    // hears of each edit because the first one after a drag was handed over tells it whether the
    // entry was dropped.
    if (wParam == 1 && record.code == 1)
    {
        m_toolbox.OnSchematicEdited();
        UpdateFrame();
    }
    return 0;
}

void CEditFrame::OnDestroy()
{
    // The driver host is shared and stays after this frame, so its handler, which captured this,
    // is taken out before the callback that ends the run.
    CAsioDriverHost::Instance().SetResetHandler(nullptr);
    if (m_closed)
        m_closed();
}
