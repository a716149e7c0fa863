// CEditorXErrors: GDK error traps around plug-in editors.
#include "platform/vst/EditorXErrors.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <string>

namespace
{
// Editors open now: one trap under them all, held while any is open.
int s_openEditors = 0;

GdkDisplay* X11Display()
{
    GdkDisplay* pDisplay = gdk_display_get_default();
    return pDisplay && GDK_IS_X11_DISPLAY(pDisplay) ? pDisplay : nullptr;
}
}

CEditorXErrors::CEditorXErrors(std::string pluginName) : m_name(std::move(pluginName))
{
    GdkDisplay* pDisplay = X11Display();
    m_display = pDisplay;
    if (pDisplay && s_openEditors++ == 0)
        gdk_x11_display_error_trap_push(pDisplay);
}

CEditorXErrors::~CEditorXErrors()
{
    auto* pDisplay = static_cast<GdkDisplay*>(m_display);
    if (!pDisplay)
        return;
    // GDK's traps are a stack whose members all ignore alike: the last
    // editor to close pops the one under them, whichever opened it.
    if (--s_openEditors == 0)
        Note(gdk_x11_display_error_trap_pop(pDisplay), "while it was open");
}

void CEditorXErrors::Collect()
{
    auto* pDisplay = static_cast<GdkDisplay*>(m_display);
    if (!pDisplay || s_openEditors == 0)
        return;
    // Popping waits for the server's answers to every request so far.
    const int code = gdk_x11_display_error_trap_pop(pDisplay);
    gdk_x11_display_error_trap_push(pDisplay);
    Note(code, "between its calls");
}

void CEditorXErrors::Note(int errorCode, const char* what)
{
    if (errorCode == Success)
        return;
    if (m_count++ > 0)
        return;
    char text[128] = "";
    XGetErrorText(GDK_DISPLAY_XDISPLAY(static_cast<GdkDisplay*>(m_display)), errorCode, text, sizeof(text));
    std::fprintf(stderr, "Plug-in \"%s\": its editor caused an X error %s: %s; it was ignored, as later ones will be\n",
                 m_name.c_str(), what, text);
}

CEditorXErrors::CCall::CCall(CEditorXErrors& errors, const char* what) : m_errors(errors), m_what(what)
{
    if (m_errors.m_display)
        gdk_x11_display_error_trap_push(static_cast<GdkDisplay*>(m_errors.m_display));
}

CEditorXErrors::CCall::~CCall()
{
    if (m_errors.m_display)
    {
        const int code = gdk_x11_display_error_trap_pop(static_cast<GdkDisplay*>(m_errors.m_display));
        m_errors.Note(code, ("while " + std::string(m_what)).c_str());
    }
}
