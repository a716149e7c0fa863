// The three grammars of event code (the "Events" code component): the
// splitter that cuts a source into declarations and handler sections, the
// declarations reader that fills a code object's connector lists, and the
// interpreter that runs one handler's statements. Their doors are the
// wrappers below; the grammars themselves are private to EventCode.cpp.
#pragma once
#include "platform/base/String.h"

class CCode;

// Each call builds its grammar and its parse state anew, so a handler whose
// statement reaches an event component again (a trigger sent round to an
// input) runs the inner parse on its own state; the outer one goes on with
// its own code object and values. Main thread only. None of them reports
// anything: unreadable text ends the parse where it stands.

// Runs the statements of text against pCode (event variables, triggers and
// note messages out of its owner's outputs, one-second pauses). A chain of
// handlers that reach each other deeper than kMaxEventNesting runs no
// further: a trigger loop through links ends instead of exhausting the stack.
void CompileEventText(CString text, CCode* pCode);
constexpr int kMaxEventNesting = 32;

// Empties the code's connector lists, then reads the declarations of text
// ("floatin", "polyin", "monoin", "floatout", "polyout", "monoout") into them.
void CompileEventGlobalText(CString text, CCode* pCode);

// Splits pCode->m_eventCode: the declarations text into m_eventGlobalCode,
// each section into a handler (CCode::AddHandler).
void SplitCodeText(CCode* pCode);

// Makes CCode::RunTrigger and CCode::RunMidi run their handlers through
// CompileEventText (the code component's kinds install it when they register).
void InstallEventCodeRunner();
