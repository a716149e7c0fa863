// RegisterRubyClasses: the system's classes in their order of definition,
// then the prelude.
#include "ruby/RubyApi.h"

#include "ruby/RubyBitmap.h"
#include "ruby/RubyBrushes.h"
#include "ruby/RubyColor.h"
#include "ruby/RubyEditMethods.h"
#include "ruby/RubyFont.h"
#include "ruby/RubyFrame.h"
#include "ruby/RubyGlobalFunctions.h"
#include "ruby/RubyGraphicsPath.h"
#include "ruby/RubyLineFormat.h"
#include "ruby/RubyMidi.h"
#include "ruby/RubyPen.h"
#include "ruby/RubyPrelude.h"
#include "ruby/RubyRegistry.h"
#include "ruby/RubyView.h"
#include "settings/AppFolders.h"

// RubyEdit and CustomModule come first because later calls take them as arguments. The prelude
// must stay last: its "class Bitmap" reopens a class that exists, but would create a plain new one
// if it ran before DefineRubyBitmapClasses.
void RegisterRubyClasses()
{
    // Objects of both wrap components: only the component engine makes them.
    const VALUE rubyEdit = rb_define_class("RubyEdit", rb_cObject);
    // Without an allocator the standard RubyEdit.new raises a TypeError, so a script cannot make
    // an object that has no component data behind it.
    rb_undef_alloc_func(rubyEdit);
    const VALUE customModule = rb_define_class("CustomModule", rb_cObject);
    DefineRubyMidiClass();
    DefineRubyFrameClass();
    DefineRubyEditMethods(rubyEdit);
    DefineRubyLineFormatClass();
    DefineRubyPenClasses();
    DefineRubyBrushClasses();
    DefineRubyColorClass();
    DefineRubyBitmapClasses();
    DefineRubyFontClasses();
    DefineRubyGraphicsPathClass();
    DefineRubyViewClass();
    DefineRubyRegistryClass();
    DefineRubyComponentCaptions(rubyEdit, customModule);
    DefineRubyGlobalFunctions();
    RunRubyPrelude(GetInstallFolder(), GetAppFolder());
}
