// The GTK side of the message service: gtk_init_check and the modal message
// dialog. Only the table at the end is named from outside, and only by
// InitUserInterface, so programs without a display never link GTK.
#include "platform/ui/MessageDisplay.h"
#include "platform/ui/MessageService.h"

#include <gtk/gtk.h>

namespace
{
const char* ButtonLabel(int answer)
{
    switch (answer)
    {
    case IDCANCEL: return "_Cancel";
    case IDYES:    return "_Yes";
    case IDNO:     return "_No";
    default:       return "_OK";
    }
}

GtkMessageType MessageTypeOf(unsigned style)
{
    switch (style & MB_ICONMASK)
    {
    case MB_ICONERROR:       return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:    return GTK_MESSAGE_QUESTION;
    case MB_ICONWARNING:     return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION: return GTK_MESSAGE_INFO;
    default:                 return GTK_MESSAGE_OTHER;
    }
}

bool OpenGtk()
{
    // GTK would otherwise adopt the user's locale, and with it a decimal
    // comma in every number the system formats or parses.
    gtk_disable_setlocale();
    return gtk_init_check(nullptr, nullptr);
}

int RunGtkDialog(const CMessageDialogRequest& request)
{
    GtkWidget* pDialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageTypeOf(request.style),
                                                GTK_BUTTONS_NONE, "%s", request.text.c_str());
    gtk_window_set_title(GTK_WINDOW(pDialog), request.caption.c_str());
    gtk_window_set_position(GTK_WINDOW(pDialog), GTK_WIN_POS_CENTER);
    for (int i = 0; i < request.count; ++i)
        gtk_dialog_add_button(GTK_DIALOG(pDialog), ButtonLabel(request.buttons[i]), request.buttons[i]);
    gtk_dialog_set_default_response(GTK_DIALOG(pDialog), request.buttons[0]);
    const int response = gtk_dialog_run(GTK_DIALOG(pDialog));
    gtk_widget_destroy(pDialog);
    return response;
}

constexpr CMessageDisplay kGtkMessageDisplay = { &OpenGtk, &RunGtkDialog };
}

const CMessageDisplay& GtkMessageDisplay()
{
    return kGtkMessageDisplay;
}
