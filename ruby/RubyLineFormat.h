// The LineFormat class of scripts: a code view's list of line colour
// records, which a script's parse method fills line by line. Objects are
// made by the component engine only, around a list it owns for the call.
// Interpreter thread only.
#pragma once
#include "texteditor/LineColourRecord.h"

#include <ruby.h>

#include <vector>

void DefineRubyLineFormatClass();
// A LineFormat over pLines, which must outlive every use of the object:
// the engine calls RubyLineFormatRelease when its call returns, after which
// the object's methods do nothing.
VALUE RubyLineFormatNew(std::vector<LineColourRecord>* pLines);
void RubyLineFormatRelease(VALUE lineFormat);
