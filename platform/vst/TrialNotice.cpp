// CTrialNotice: a window that says a plug-in is being tried, without
// waiting for its answer.
#include "platform/vst/TrialNotice.h"

#include "platform/ui/MessageService.h"

#include <gtk/gtk.h>

CTrialNotice::~CTrialNotice()
{
    Close();
}

void CTrialNotice::Show(const std::string& caption, const std::string& text)
{
    if (!HasDisplay())
    {
        ShowMessage(CString(text.c_str()), MB_OK | MB_ICONINFORMATION, CString(caption.c_str()));
        return;
    }
    if (!m_window)
    {
        m_window = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_CLOSE, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(m_window), caption.c_str());
        // Where the click was: the user's eyes are there.
        gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_MOUSE);
        g_signal_connect(m_window, "response", G_CALLBACK(&CTrialNotice::OnResponse), this);
    }
    else
        g_object_set(m_window, "text", text.c_str(), nullptr);
    gtk_widget_show_all(m_window);
    gtk_window_present_with_time(GTK_WINDOW(m_window), gtk_get_current_event_time());
}

void CTrialNotice::Close()
{
    if (!m_window)
        return;
    GtkWidget* pWindow = m_window;
    m_window = nullptr;
    gtk_widget_destroy(pWindow);
}

void CTrialNotice::OnResponse(GtkWidget*, int, void* pSelf)
{
    // Close, Escape or the frame's close button.
    static_cast<CTrialNotice*>(pSelf)->Close();
}
