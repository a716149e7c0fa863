// The GraphicsPath class of scripts: figures in plain numbers (grid units
// on a view), widened and hit-tested on a copy scaled by 8 so that the
// fixed flattening tolerance acts on a fine enough grid. Interpreter thread
// only.
#pragma once

// Defines the class and its methods (registration order).
void DefineRubyGraphicsPathClass();
