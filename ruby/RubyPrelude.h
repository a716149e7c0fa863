// The prelude: Ruby source that completes the component's class, adds the
// connector class and the string comparisons with connectors, and the paths
// scripts load libraries from. Interpreter thread only, once, after the
// classes are defined.
#pragma once
#include "platform/base/String.h"

#include <ruby.h>

// The two folders come in the system's path form; both are set as plain
// strings (nothing of them is read as Ruby source). Errors raised by the
// prelude's source are swallowed. Answers the RubyEditConnector class.
VALUE RunRubyPrelude(const CString& installFolder, const CString& exeFolder);
