// The GTK back end of the file dialog: GTK's file chooser, run modally over
// the owner's top level.
#include "platform/base/CodePage.h"
#include "platform/window/FileChooser.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowGtk.h"

#include <gtk/gtk.h>

#include <string>

namespace
{
// The owner's top-level GTK window, or null.
GtkWindow* OwnerWindow(CWnd* pOwner)
{
    // A missing owner gives no parent, and the dialog then opens without a window to be transient
    // for.
    GdkWindow* pGdk = pOwner ? GetClientGdkWindow(pOwner) : nullptr;
    if (!pGdk)
        return nullptr;
    gpointer pWidget = nullptr;
    // GTK stores the widget that owns a GDK window as that window's user data, which leads from
    // the client window back to a widget.
    gdk_window_get_user_data(pGdk, &pWidget);
    if (!pWidget)
        return nullptr;
    // For a widget that is not inside a window, GTK answers the topmost ancestor it finds, so the
    // result is checked before the cast.
    GtkWidget* pTop = gtk_widget_get_toplevel(GTK_WIDGET(pWidget));
    return GTK_IS_WINDOW(pTop) ? GTK_WINDOW(pTop) : nullptr;
}

std::string Utf8(const CString& text)
{
    return Windows1252ToUtf8(text.GetString());
}

}

namespace gtkside
{
bool ChooseFileGtk(CWnd* pOwner, const CFileChooserRequest& request, CString* pPath)
{
    // selectFolder is tested first and wins over open: BrowseForFolder sets both and gets the
    // folder mode, while its accept button still reads Open.
    const GtkFileChooserAction action = request.selectFolder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                        : request.open       ? GTK_FILE_CHOOSER_ACTION_OPEN
                                                             : GTK_FILE_CHOOSER_ACTION_SAVE;
    // The button list is variadic and must end with the null pointer. GTK copies the title, so the
    // temporary string may die after the call.
    GtkWidget* pDialog = gtk_file_chooser_dialog_new(Utf8(request.title).c_str(), OwnerWindow(pOwner), action,
                                                     "_Cancel", GTK_RESPONSE_CANCEL,
                                                     request.open ? "_Open" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* pChooser = GTK_FILE_CHOOSER(pDialog);
    gtk_file_chooser_set_do_overwrite_confirmation(pChooser, TRUE);
    for (const CFileFilter& f : ParseFileFilter(request.filter))
    {
        GtkFileFilter* pFilter = gtk_file_filter_new();
        gtk_file_filter_set_name(pFilter, Utf8(f.description).c_str());
        // "*.*" means every file, with or without an extension.
        for (const CString& pattern : f.patterns)
            gtk_file_filter_add_pattern(pFilter, pattern == "*.*" ? "*" : Utf8(pattern).c_str());
        // The chooser takes over the new filter's floating reference, so nothing is released here.
        gtk_file_chooser_add_filter(pChooser, pFilter);
    }
    if (!request.folder.IsEmpty())
        gtk_file_chooser_set_current_folder(pChooser, request.folder.GetString());
    // GTK accepts a proposed name only when saving; an open dialog has no name field to fill.
    if (!request.open && !request.name.IsEmpty())
        gtk_file_chooser_set_current_name(pChooser, Utf8(request.name).c_str());
    // This runs a nested main loop until the dialog is answered. Closing the window yields another
    // response than accept and so counts as cancelling.
    const bool ok = gtk_dialog_run(GTK_DIALOG(pDialog)) == GTK_RESPONSE_ACCEPT;
    if (ok)
    {
        // The name is null when the choice has no local path. *pPath then stays as it was although
        // the result is true, which is why BrowseForFolder also tests for an empty path.
        gchar* pFile = gtk_file_chooser_get_filename(pChooser);
        if (pFile)
        {
            *pPath = CString(pFile);
            g_free(pFile);
        }
    }
    // The dialog goes last, because the file name is read from it after the run has ended.
    gtk_widget_destroy(pDialog);
    return ok;
}
}
