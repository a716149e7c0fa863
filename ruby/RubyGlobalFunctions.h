// The global functions of scripts: alert, invertedColours, showCursor.
// Interpreter thread only.
#pragma once

void DefineRubyGlobalFunctions();
