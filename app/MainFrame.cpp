// CMainFrame: size and zoom of the frame, Fit Screen, the menu bar's
// checks, accelerators, the caption and the close that waits for the load.
#include "app/MainFrame.h"

#include "app/AppResources.h"
#include "app/ExeIcon.h"
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/ExeView.h"
#include "audio/AsioDriverHost.h"
#include "platform/ui/MessageService.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "settings/AppFolders.h"

#include <algorithm>
#include <cmath>

namespace
{
// Where a new frame's client area starts on the screen.
constexpr int kFrameX = 40;
constexpr int kFrameY = 40;
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // Destroyed after its loop has ended: nobody is told any more.
    m_closed = nullptr;
    DestroyWindow();
}

bool CMainFrame::Create(WindowBackend backend)
{
    const CFrameSize size = CalcFrameSize(1.0f);
    if (!CreateTopLevel(CaptionFromModulePath(GetAppPath()),
                        CRect(kFrameX, kFrameY, kFrameX + size.cx, kFrameY + size.cy), backend))
        return false;
    // No sizing border: the client area is always the panel's size.
    SetFixedSize(true);
    // The icon the program was exported with (its file has no resources:
    // the payload carries it); a damaged entry leaves the default.
    CExeIcon icon;
    if (icon.FromEntry(GetProgramIconEntry()))
        SetIconPictures(DecodeIconPictures(icon));
    // A full-screen start shows the view over the screen; the frame stays
    // invisible meanwhile.
    if (IsFullScreenStart())
        SetOpacity(0);
    if ((GetOptionBits() & kOptionNoMenuBar) == 0)
    {
        CMenu menu = BuildMainMenu();
        SetMenuBar(&menu);
        UpdateMenuBar();
    }
    // The ASIO driver's reset request comes to the main window as its reset
    // command, which the document answers.
    CAsioDriverHost::Instance().SetResetHandler([this] { SendCommand(AppCommand::kAudioReset); });
    return true;
}

CMainFrame::CFrameSize CMainFrame::CalcFrameSize(float factor) const
{
    int width = 0;
    int height = 0;
    GetWindowSize(&width, &height);
    CFrameSize size;
    size.cx = std::max(1, int(float(width) * factor));
    size.cy = std::max(1, int(float(height) * factor));
    return size;
}

CRect CMainFrame::GetFrameMonitor() const
{
    const std::vector<CRect> monitors = GetMonitorRects();
    const CRect placement = GetPlacement();
    for (const CRect& monitor : monitors)
    {
        if (placement.left >= monitor.left && placement.left < monitor.right && placement.top >= monitor.top &&
            placement.top < monitor.bottom)
            return monitor;
    }
    return monitors.front();
}

float CMainFrame::GetZoom() const
{
    if (!m_fitMode)
        return ZoomFactorOfIndex(m_zoomIndex);
    int width = 0;
    int height = 0;
    GetWindowSize(&width, &height);
    const CRect monitor = GetFrameMonitor();
    // A header size below 1 (outside input) never divides by less than 1.
    const float fx = float(monitor.Width()) / float(std::max(width, 1));
    const float fy = float(monitor.Height()) / float(std::max(height, 1));
    return std::min(fx, fy);
}

void CMainFrame::ApplyZoom(float factor)
{
    if (m_pDoc != nullptr)
        m_pDoc->SetZoomFactor(factor);
    if (!m_fullScreen)
    {
        const CFrameSize size = CalcFrameSize(factor);
        const CRect placement = GetPlacement();
        MoveWindow(CRect(placement.left, placement.top, placement.left + size.cx, placement.top + size.cy));
        SendViewUpdate(2);
    }
}

void CMainFrame::SendViewUpdate(int hint)
{
    if (m_pView != nullptr)
        m_pView->OnUpdate(hint);
}

void CMainFrame::OnZoom(unsigned command)
{
    int index = 0;
    float factor = 1.0f;
    if (!GetZoomLevel(command, &index, &factor))
        return;
    ApplyZoom(factor);
    m_zoomIndex = index;
    m_fitMode = false;
    m_fitOnFullScreen = false;
    SendViewUpdate(1);
    UpdateMenuBar();
}

void CMainFrame::OnFitScreen()
{
    const bool fit = !m_fitMode;
    m_fitMode = fit;
    m_fitOnFullScreen = fit;
    ApplyZoom(GetZoom());
    SendViewUpdate(1);
    UpdateMenuBar();
}

void CMainFrame::OnFitToDocument()
{
    ApplyZoom(GetZoom());
    SendViewUpdate(1);
}

void CMainFrame::OnLeaveFullScreen()
{
    m_fullScreen = false;
    if (m_fitMode)
    {
        m_fitMode = false;
        ApplyZoom(GetZoom());
        SendViewUpdate(1);
    }
    UpdateMenuBar();
}

void CMainFrame::OnEnterFullScreen()
{
    m_fullScreen = true;
    if (m_fitOnFullScreen && !m_fitMode)
        OnFitScreen();
}

bool CMainFrame::IsCommandChecked(unsigned command) const
{
    if (command == AppCommand::kFitScreen)
        return m_fitMode;
    int index = 0;
    float factor = 1.0f;
    return GetZoomLevel(command, &index, &factor) && index == m_zoomIndex && !m_fitMode;
}

void CMainFrame::UpdateMenuBar()
{
    CMenu* pBar = GetMenuBar();
    if (pBar == nullptr)
        return;
    for (unsigned command : { AppCommand::kZoom200, AppCommand::kZoom150, AppCommand::kZoom125, AppCommand::kZoom100,
                              AppCommand::kZoom75, AppCommand::kZoom50, AppCommand::kZoom25 })
        pBar->CheckItem(command, IsCommandChecked(command));
    if (m_pDoc != nullptr)
    {
        // The device ranges: one check per option chosen.
        for (unsigned id = 33000; id < 33400; id++)
        {
            if (pBar->FindItem(id) != nullptr)
                pBar->CheckItem(id, m_pDoc->IsDeviceCommandChecked(id));
        }
    }
    DrawMenuBar();
}

CString CMainFrame::CaptionFromModulePath(const CString& modulePath)
{
    const int slash = modulePath.ReverseFind('\\');
    if (modulePath.IsEmpty() || slash < 0)
        return "Application";
    CString name = modulePath.Mid(slash + 1);
    const int dot = name.Find('.');
    return dot >= 0 ? name.Left(dot) : name;
}

void CMainFrame::OnUpdateFrameTitle()
{
    SetWindowText(CaptionFromModulePath(GetAppPath()));
}

bool CMainFrame::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    int index = 0;
    float factor = 1.0f;
    if (GetZoomLevel(id, &index, &factor))
    {
        OnZoom(id);
        return true;
    }
    switch (id)
    {
    case AppCommand::kFitScreen:
        OnFitScreen();
        return true;
    case AppCommand::kFitToDocument:
        OnFitToDocument();
        return true;
    case AppCommand::kAbout:
        ShowMessage(GetAboutText(), MB_OK, GetAboutTitle());
        return true;
    case AppCommand::kAppExit:
        OnClose();
        return true;
    case AppCommand::kAudioReset:
        if (m_pDoc != nullptr)
            m_pDoc->OnAudioReset();
        return true;
    default:
        break;
    }
    if (m_pDoc != nullptr && m_pDoc->OnDeviceCommand(id))
    {
        UpdateMenuBar();
        return true;
    }
    // The view's commands (full screen, centring, exit, Escape).
    return m_pView != nullptr && m_pView->OnCommand(id, code, pFrom);
}

bool CMainFrame::TranslateAccelerator(unsigned vk)
{
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (control && vk == 'F')
        return OnCommand(AppCommand::kFitScreen, 1, this);
    // Escape is the quit key only when the program allows it; otherwise
    // the key belongs to the panel (its key components, and the panel
    // taking the focus back from a control's window).
    if (vk == VK_ESCAPE && (GetOptionBits() & kOptionEscapeQuits) != 0)
        return OnCommand(AppCommand::kEscape, 1, this);
    return false;
}

void CMainFrame::OnSetFocus(CWnd* /*pOldWnd*/)
{
    if (m_pView != nullptr && m_pView->IsCreated())
        m_pView->SetFocus();
}

void CMainFrame::OnClose()
{
    // The load pumps the loop: a close now would destroy the document under
    // the loader, so it waits for the load's end (the view closes then).
    if (m_pView != nullptr && m_pView->IsLoading())
    {
        m_closePending = true;
        return;
    }
    DestroyWindow();
}

void CMainFrame::OnLoadFinished()
{
    if (m_closePending)
    {
        m_closePending = false;
        DestroyWindow();
    }
}

void CMainFrame::OnDestroy()
{
    CAsioDriverHost::Instance().SetResetHandler(nullptr);
    if (m_closed)
        m_closed();
}
