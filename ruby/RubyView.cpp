// The View class: its record, its making and detaching by the engine, and the
// plain measures (grid step, default grid step, width, height).
#include "ruby/RubyView.h"

#include "core/InstCustom.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Matrix.h"

namespace
{

// Nil until DefineRubyViewClass has run, which RubyViewNew tests.
VALUE g_viewClass = Qnil;

void FreeView(void* pData)
{
    // Frees the record alone; the surface is a plain pointer that the view does not own.
    delete static_cast<RubyViewData*>(pData);
}

size_t ViewMemSize(const void* /*pData*/)
{
    return sizeof(RubyViewData);
}

const rb_data_type_t g_viewType = {
    "View", { nullptr, FreeView, ViewMemSize, nullptr, {} }, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY
};

// Raises a TypeError for a foreign object, where RubyViewDataOf answers null.
RubyViewData& Data(VALUE self)
{
    return *static_cast<RubyViewData*>(rb_check_typeddata(self, &g_viewType));
}

// This and the size readers never touch the surface, so they still answer after the view is
// detached.
VALUE ViewGridStep(VALUE self)
{
    return DBL2NUM(Data(self).gridStep);
}

VALUE ViewDefaultGridStep(VALUE /*self*/)
{
    return DBL2NUM(GetDefaultModuleZoom());
}

VALUE ViewWidth(VALUE self)
{
    return DBL2NUM(Data(self).width);
}

VALUE ViewHeight(VALUE self)
{
    return DBL2NUM(Data(self).height);
}

}

void DefineRubyViewClass()
{
    g_viewClass = rb_define_class("View", rb_cObject);
    // Lets the collector see the C++ variable, so the class stays alive even if a script removes
    // its constant.
    rb_gc_register_address(&g_viewClass);
    rb_undef_alloc_func(g_viewClass);
    rb_define_method(g_viewClass, "gridStep", ViewGridStep, 0);
    rb_define_method(g_viewClass, "defaultGridStep", ViewDefaultGridStep, 0);
    rb_define_method(g_viewClass, "width", ViewWidth, 0);
    rb_define_method(g_viewClass, "height", ViewHeight, 0);
    DefineRubyViewShapeMethods(g_viewClass);
    DefineRubyViewImageMethods(g_viewClass);
    DefineRubyViewTextMethods(g_viewClass);
    DefineRubyViewStateMethods(g_viewClass);
}

VALUE RubyViewNew(const RubyViewData& data)
{
    if (NIL_P(g_viewClass))
        return Qnil;
    return TypedData_Wrap_Struct(g_viewClass, &g_viewType, new RubyViewData(data));
}

RubyViewData* RubyViewDataOf(VALUE value)
{
    // The test does not raise, so nil or any other script value may be passed in.
    if (!rb_typeddata_is_kind_of(value, &g_viewType))
        return nullptr;
    return static_cast<RubyViewData*>(RTYPEDDATA_DATA(value));
}

void RubyViewDetach(VALUE view)
{
    if (RubyViewData* pData = RubyViewDataOf(view))
        pData->graphics = nullptr;
}

gfx::Graphics* RubyViewSurface(VALUE view, float* pGridStep)
{
    const RubyViewData* pData = RubyViewDataOf(view);
    // The caller's step is left as it was here, which is why the drawing methods start it at 1.
    if (!pData || !pData->graphics)
        return nullptr;
    *pGridStep = pData->gridStep;
    return pData->graphics;
}

std::unique_ptr<gfx::GraphicsPath> RubyViewPathInPixels(const gfx::GraphicsPath& path, float gridStep)
{
    std::unique_ptr<gfx::GraphicsPath> copy(path.Clone());
    // Pure scaling without an offset: at step 8 the point (2, 3) becomes (16, 24). Working on the
    // clone leaves the script's own path in grid units for the next draw.
    const gfx::Matrix toPixels(gridStep, 0, 0, gridStep, 0, 0);
    copy->Transform(&toPixels);
    return copy;
}
