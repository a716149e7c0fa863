// Message boxes: the GTK dialog, the standard-error line of headless runs,
// posting from other threads, and the start of GTK. The test recorder is in
// MessageRecorder.cpp.
#include "platform/ui/MessageService.h"

#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/base/CodePage.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace
{
struct CButtonSet
{
    unsigned type;
    int buttons[3];                 // in display order; the first is the default
    int count;
    int closeAnswer;                // the dialog closed without a button
};

// MB_YESNO has no Cancel: closing it answers No, the answer that commits to
// nothing.
constexpr CButtonSet kButtonSets[] =
{
    { MB_OK,          { IDOK },                 1, IDOK },
    { MB_OKCANCEL,    { IDOK, IDCANCEL },       2, IDCANCEL },
    { MB_YESNOCANCEL, { IDYES, IDNO, IDCANCEL }, 3, IDCANCEL },
    { MB_YESNO,       { IDYES, IDNO },          2, IDNO },
};

std::atomic<bool> s_hasDisplay{false};
std::mutex s_captionLock;
CString s_defaultCaption;           // guarded by s_captionLock

const CButtonSet& ButtonSetOf(unsigned style)
{
    for (const CButtonSet& set : kButtonSets)
    {
        if (set.type == (style & MB_TYPEMASK))
            return set;
    }
    return kButtonSets[0];
}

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

std::string EffectiveCaption(const CString& caption)
{
    if (!caption.IsEmpty())
        return caption.Std();
    std::lock_guard<std::mutex> lock(s_captionLock);
    return s_defaultCaption.Std();
}

// Each run of CR and LF becomes one " | ", so a message is one log line.
std::string OnOneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    bool inBreak = false;
    for (char ch : text)
    {
        const bool isBreak = ch == '\r' || ch == '\n';
        if (isBreak && !inBreak)
            line += " | ";
        else if (!isBreak)
            line += ch;
        inBreak = isBreak;
    }
    return line;
}

// GTK wraps at LF; a CR would show as a glyph.
std::string WithoutCarriageReturns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\r')
            out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n')
            out += '\n';
    }
    return out;
}

int WriteToStandardError(const CString& text, unsigned style, const CString& caption)
{
    const std::string title = EffectiveCaption(caption);
    std::string line = title.empty() ? std::string() : OnOneLine(title) + ": ";
    line += OnOneLine(text.Std());
    line = Windows1252ToUtf8(line) + "\n";
    // One write per message, so lines from different threads never mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return GetDefaultMessageAnswer(style);
}

int RunDialog(const CString& text, unsigned style, const CString& caption)
{
    const CButtonSet& set = ButtonSetOf(style);
    const std::string body = Windows1252ToUtf8(WithoutCarriageReturns(text.Std()));
    GtkWidget* pDialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageTypeOf(style),
                                                GTK_BUTTONS_NONE, "%s", body.c_str());
    gtk_window_set_title(GTK_WINDOW(pDialog), Windows1252ToUtf8(EffectiveCaption(caption)).c_str());
    gtk_window_set_position(GTK_WINDOW(pDialog), GTK_WIN_POS_CENTER);
    for (int i = 0; i < set.count; ++i)
        gtk_dialog_add_button(GTK_DIALOG(pDialog), ButtonLabel(set.buttons[i]), set.buttons[i]);
    gtk_dialog_set_default_response(GTK_DIALOG(pDialog), set.buttons[0]);
    const int response = gtk_dialog_run(GTK_DIALOG(pDialog));
    gtk_widget_destroy(pDialog);
    for (int i = 0; i < set.count; ++i)
    {
        if (set.buttons[i] == response)
            return response;
    }
    return set.closeAnswer;
}

int ShowHere(const CString& text, unsigned style, const CString& caption)
{
    int answer = 0;
    if (CMessageRecorder::Intercept(text, style, caption, &answer))
        return answer;
    // GTK only ever runs on the main thread; a message shown before there is
    // one (no GTK then either) goes to standard error.
    if (s_hasDisplay.load() && IsMainThread())
        return RunDialog(text, style, caption);
    return WriteToStandardError(text, style, caption);
}

void ReportUncaughtException(const char* what)
{
    ShowMessage(CString(what), MB_OK | MB_ICONERROR);
}
}

int ShowMessage(const CString& text, unsigned style, const CString& caption)
{
    if (HasMainThread() && !IsMainThread())
    {
        PostToMainThread([text, style, caption] { ShowHere(text, style, caption); });
        return GetDefaultMessageAnswer(style);
    }
    return ShowHere(text, style, caption);
}

int GetDefaultMessageAnswer(unsigned style)
{
    return ButtonSetOf(style).buttons[0];
}

void SetDefaultMessageCaption(const CString& caption)
{
    std::lock_guard<std::mutex> lock(s_captionLock);
    s_defaultCaption = caption;
}

bool InitUserInterface(bool wantDisplay)
{
    InitMainThread();
    if (!IsMainThread())
        return false;
    SetUncaughtExceptionReporter(ReportUncaughtException);
    if (wantDisplay && !s_hasDisplay.load())
    {
        // GTK would otherwise adopt the user's locale, and with it a decimal
        // comma in every number the system formats or parses.
        gtk_disable_setlocale();
        if (gtk_init_check(nullptr, nullptr))
            s_hasDisplay.store(true);
    }
    return s_hasDisplay.load();
}

bool HasDisplay()
{
    return s_hasDisplay.load();
}
