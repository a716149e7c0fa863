// The five brush classes of scripts (Brush, TextureBrush, HatchBrush,
// PathGradientBrush, LinearGradientBrush): none is a subclass of another.
// Interpreter thread only.
#pragma once

// Defines the five classes and their methods (registration order).
void DefineRubyBrushClasses();

// The hatch style a name or number gives (HatchBrush.new): the names by
// value 1 to 52, each number right before its name; 0 by default.
int RubyHatchStyle(const char* upperText);
