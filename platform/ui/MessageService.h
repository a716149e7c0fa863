// The message service: the system's message boxes, and whether a display
// runs. The user interface is started by InitUserInterface
// (platform/window/UserInterface.h); windows and dialogs other than message
// boxes are the window layer's.
#pragma once
#include "platform/base/String.h"

// Button sets: the low four bits of a style. Other values show MB_OK.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_TYPEMASK = 0xF;

// Icons: the next four bits.
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;

// Answers: the button the user chose.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows text (Windows-1252) under caption and answers the chosen button.
// - On the main thread with a display: a modal GTK dialog; the loop keeps
//   serving timers and posted work while it is up. Closing the dialog
//   answers IDCANCEL where there is a Cancel button, else IDOK for MB_OK and
//   IDNO for MB_YESNO.
// - On the main thread without a display: one line "<caption>: <text>" on
//   standard error (line breaks shown as " | "; just the text when there is
//   no caption), answering the first button (IDOK, or IDYES for the yes-no
//   sets).
// - On any other thread: the message is posted to the main thread and the
//   caller gets the first button's answer at once; a worker, the audio thread
//   above all, never waits for the user. Before InitMainThread there is no
//   main thread to post to, and the message is shown where it is asked for.
// An empty caption shows the default caption (SetDefaultMessageCaption); a
// dialog without either carries the program's name.
int ShowMessage(const CString& text, unsigned style = MB_OK, const CString& caption = CString());

// Where the messages go that would be written to standard error (no
// display, or asked for before there is a main thread): a plug-in shell
// hands them to its host's log. Null (the default): standard error. The
// sink is called on the thread that shows the message. Any thread.
using MessageSink = void (*)(const CString& text, unsigned style, const CString& caption);
void SetMessageSink(MessageSink sink);
// The answer of the first button of a style's set.
int GetDefaultMessageAnswer(unsigned style);

// The caption of messages that name none (the application's title); empty
// until set. Any thread.
void SetDefaultMessageCaption(const CString& caption);

// True once InitUserInterface opened the display (GTK): messages and windows
// go to it.
bool HasDisplay();
