// The Color class of scripts: one 32-bit ARGB value, marshalled as the text
// "alpha:red:green:blue". Interpreter thread only.
#pragma once
#include "core/ValueTypes.h"
#include "platform/base/String.h"

// Defines the class and its methods (registration order).
void DefineRubyColorClass();

// The value Color._load reads from its text: three fields cut at ":" and
// the rest, each read as a decimal number and cut to 8 bits.
ArgbColour ColorFromDumpText(CString text);
// What Color#_dump writes.
CString ColorDumpText(ArgbColour argb);
