// Message boxes: the standard-error line of headless runs, the dialog of
// the display side once one is open, posting from other threads, and the
// start of the user interface. The GTK side is in MessageDisplayGtk.cpp, the
// test recorder in MessageRecorder.cpp.
#include "platform/ui/MessageService.h"

#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageDisplay.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/base/CodePage.h"

#include <atomic>
#include <cerrno>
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
// Set once, on the main thread, before s_hasDisplay turns true; read only
// where s_hasDisplay is.
const CMessageDisplay* s_pDisplay = nullptr;
std::mutex s_captionLock;
CString s_defaultCaption;           // guarded by s_captionLock
std::atomic<MessageSink> s_messageSink{nullptr};

const CButtonSet& ButtonSetOf(unsigned style)
{
    for (const CButtonSet& set : kButtonSets)
    {
        if (set.type == (style & MB_TYPEMASK))
            return set;
    }
    return kButtonSets[0];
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
    line = DisplayUtf8(line) + "\n";
    // One write per message, so lines from different threads never mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return GetDefaultMessageAnswer(style);
}

// A box on the screen always has a title: without a caption or a default
// one, the program's name.
std::string DialogTitle(const CString& caption)
{
    const std::string title = EffectiveCaption(caption);
    return title.empty() ? std::string(program_invocation_short_name) : title;
}

int RunDialog(const CString& text, unsigned style, const CString& caption)
{
    const CButtonSet& set = ButtonSetOf(style);
    const CMessageDialogRequest request = { DisplayUtf8(WithoutCarriageReturns(text.Std())),
                                            DisplayUtf8(DialogTitle(caption)), style,
                                            set.buttons, set.count };
    const int response = s_pDisplay->runDialog(request);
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
    if (MessageSink sink = s_messageSink.load())
    {
        sink(text, style, caption);
        return GetDefaultMessageAnswer(style);
    }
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

void SetMessageSink(MessageSink sink)
{
    s_messageSink.store(sink);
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

bool StartUserInterface(const CMessageDisplay* pDisplay)
{
    InitMainThread();
    if (!IsMainThread())
        return false;
    SetUncaughtExceptionReporter(ReportUncaughtException);
    if (pDisplay && !s_hasDisplay.load() && pDisplay->open())
    {
        s_pDisplay = pDisplay;
        s_hasDisplay.store(true);
    }
    return s_hasDisplay.load();
}

bool HasDisplay()
{
    return s_hasDisplay.load();
}
