// ScriptValue: a value on its way between the schematic and a script (an
// input's value, a method's argument or result); PlainValue: a script value
// copied out of the interpreter, which other threads may read.
#pragma once
#include "core/MidiMessage.h"
#include "core/ScriptHost.h"
#include "platform/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

struct Area;

// Type codes beyond the connector types.
constexpr int kScriptValueRaw = 51;             // an interpreter value (the Value type)
constexpr int kScriptValueConnector = 1999;     // a connector of the component: index and name

// Copied by member; a Midi record's message is shared by the copies (the
// poster keeps the original alive until its post returns).
struct ScriptValue
{
    int type = 0;                               // ConnType code, 51, 1999 or 0 for none
    float f = 0.0f;                             // Float
    int32_t i = 0;                              // Int; connector index
    bool b = false;                             // Boolean
    ScriptValueHandle raw = 0;                  // 51: the interpreter value
    int32_t heldKey = 0;                        // 51: the key the component holds it under until it is in; 0 none
    std::shared_ptr<MidiMessage> pMidi;         // Midi
    const void* pObject = nullptr;              // Area (four floats), arrays, objects: the upstream's
    CString text;                               // String; the connector's name

    static ScriptValue Float(float value);
    static ScriptValue Int(int32_t value);
    static ScriptValue Boolean(bool value);
    static ScriptValue String(const CString& value);
    static ScriptValue Raw(ScriptValueHandle value);
    static ScriptValue Connector(int index, const CString& name);
    static ScriptValue Midi(const MidiMessage& message);
};

// What a pull reads of a script value: a copy made on the interpreter
// thread after each item. Objects of other classes keep their class name and
// their to_s text.
struct PlainValue
{
    enum Kind { Nil, False, True, Integer, Real, Text, List, Object };
    Kind kind = Nil;
    int64_t integer = 0;
    double real = 0.0;
    CString text;                               // Text; Object: its to_s (empty when to_s raised)
    CString className;                          // Object
    // Objects of Color, Pen, Font, StringFormat and Bitmap: the native object
    // the script's object wraps (an ArgbColour or a gfx object), valid while
    // the script keeps that object in @outs.
    void* pResource = nullptr;
    std::vector<PlainValue> items;              // List
};
