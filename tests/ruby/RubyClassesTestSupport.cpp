/*
 * Evaluates Ruby source under the interpreter's protect calls, so an exception the source raises
 * becomes nil or a "raised" text instead of jumping out through C++ frames.
 */
#include "ruby/RubyClassesTestSupport.h"

namespace
{

VALUE Inspect(VALUE value)
{
    return rb_inspect(value);
}

}

VALUE EvalValue(const char* source)
{
    int state = 0;
    const VALUE value = rb_eval_string_protect(source, &state);
    if (state == 0)
        return value;
    // The caught exception stays in the interpreter's error slot until it is cleared here.
    rb_set_errinfo(Qnil);
    return Qnil;
}

std::string EvalInspect(const std::string& source)
{
    std::string result = "not run";
    RunOnInterpreter([&] {
        int state = 0;
        VALUE value = rb_eval_string_protect(source.c_str(), &state);
        // An object's own inspect can raise too; reusing state sends both failures to the branch
        // below.
        if (state == 0)
            value = rb_protect(Inspect, value, &state);
        if (state != 0)
        {
            const VALUE error = rb_errinfo();
            rb_set_errinfo(Qnil);
            VALUE message = rb_funcall(error, rb_intern("message"), 0);
            result = std::string("raised ") + rb_obj_classname(error) + ": " + StringValueCStr(message);
            return;
        }
        // Taking the length from Ruby keeps text after an embedded zero byte.
        result = std::string(RSTRING_PTR(value), static_cast<size_t>(RSTRING_LEN(value)));
    });
    return result;
}

TEST_P(RubyExpressionCase, GivesItsValue)
{
    EXPECT_EQ(EvalInspect(GetParam().source), GetParam().expected);
}
