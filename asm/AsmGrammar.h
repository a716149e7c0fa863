// The statement grammar of the assembly language: reads a text and reports
// each statement to a CAsmPass. Its rules are private to AsmGrammar*.cpp.
#pragma once

class CAsmPass;

// Reads statements from [first, last) until the end, until no statement
// matches or until the pass fails, and answers where it stopped: after the
// last statement read and any blanks (and, with skipComments, comments)
// that follow it. Builds its rules per call; main thread only in practice,
// but it keeps no state outside the call.
const char* ParseAssemblyStatements(const char* first, const char* last, bool skipComments, CAsmPass& pass);
