// The Bitmap and BitmapData classes of scripts. A BitmapData holds the
// pixels Bitmap#lock gave: it keeps its bitmap alive, and after unlock it is
// dead (its buffer went with the lock), so reading or writing it then does
// nothing. Interpreter thread only.
#pragma once

// Defines Bitmap, then BitmapData (registration order).
void DefineRubyBitmapClasses();
