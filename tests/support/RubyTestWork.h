// Test code run on the interpreter: until the script host's thread is
// merged, the interpreter starts on the test's main thread (once per test
// executable, as the ruby program starts it) and the work runs there.
#pragma once
#include "ruby/RubyApi.h"
#include "ruby/RubyClassTable.h"

#include <ruby.h>

#include <functional>

// False when the interpreter did not run the work.
inline bool RunOnInterpreter(const std::function<void()>& work)
{
    static const bool s_started = [] {
        int argc = 0;
        char** argv = nullptr;
        ruby_sysinit(&argc, &argv);
        RUBY_INIT_STACK;
        ruby_init();
        static char name[] = "embedded";
        static char e[] = "-e";
        static char empty[] = "";
        static char noGems[] = "--disable-gems";
        char* options[] = { name, noGems, e, empty };
        ruby_options(4, options);
        ruby_script("embedded");
        RegisterRubyClasses();
        ReadRubyClassTable();
        return true;
    }();
    if (!s_started)
        return false;
    work();
    return true;
}
