// Runs test code on the interpreter thread of the process's script host
// (started on first use) and evaluates Ruby source there.
#pragma once
#include "support/RubyTestWork.h"

#include <gtest/gtest.h>
#include <ruby.h>

#include <functional>
#include <ostream>
#include <string>

// The inspect text of what source evaluates to, or "raised <Class>: <message>"
// when it raises. Runs on the interpreter thread.
std::string EvalInspect(const std::string& source);

// Interpreter thread only: source's value (nil when it raises).
VALUE EvalValue(const char* source);

// One Ruby expression and the inspect text it must give.
struct RubyCase
{
    const char* name;
    const char* source;
    const char* expected;
};

inline void PrintTo(const RubyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every Ruby expression case: the expression gives its inspect text.
class RubyExpressionCase : public ::testing::TestWithParam<RubyCase> {};
