// The plain copy of a script's output value that pulls read on their own
// threads, made on the interpreter thread after each item: what each kind
// of pull answers, worked out while the interpreter may be used. Also the
// plain samples of a Frame or array that an event carries to stream
// components. The header has no interpreter types; the copies are made in
// ScriptOutputCopy.cpp.
#pragma once
#include "core/ScriptHost.h"
#include "core/TimedEvent.h"
#include "core/ValueTypes.h"
#include "platform/base/String.h"

#include <array>
#include <memory>

// What the pulls of one output answer for one value.
struct ScriptOutputCopy
{
    CString text;                       // R2L_GetString
    float floatValue = 0.0f;            // R2L_GetFloat
    int32_t intValue = 0;               // R2L_GetInt
    bool boolValue = false;             // R2L_GetBoolean
    std::array<float, 4> area {};       // R2L_GetArea: x, y, width, height
    IntVector ints;                     // R2L_GetIntArray
    FloatVector floats;                 // R2L_GetFloatArray
    StringVector strings;               // R2L_GetStringArray
    CString className;                  // the object pulls take the value when it names their class
    ScriptValueHandle value = 0;        // the value itself, kept alive by @outs
};

// Interpreter thread. Only the parts the output's connector type pulls are
// filled (all of them for a Value output, which no typed pull reads). Texts
// of objects come from their to_s (empty when it raises). exactFloats:
// string arrays show floats with "%.8g" rather than "%g".
ScriptOutputCopy CopyScriptOutput(ScriptValueHandle value, int connType, bool exactFloats);

// Interpreter thread: the samples a Frame holds, or an array's elements as
// floats (Float, Integer, a String's leading number, else 1 for a true value
// and 0); null for any other value.
std::shared_ptr<const ScriptSamples> CopyScriptSamples(ScriptValueHandle value);
