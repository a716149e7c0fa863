// The first catalogue table: the kinds of type ids 1 to 140 (the module, the
// typed module tags, the first edit boxes, early stream primitives, drawing
// and mouse primitives, switches and selectors). Steps: CatalogueRow.h.
#include "catalogue/CatalogueRow.h"

namespace
{

using namespace KindSteps;

// Type ids and connector order are stored in schematic files (links name
// connectors by index): never renumber, reorder or drop a connector.
constexpr CKindRow s_rows[] =
{
    { 1, "Module", { "rel", "high", "Element" }, { Bounds(-1, -2, 9, 4), FillRect(0, 0, 7, 3, { 128, 0, 0, 0 }) } },
    { 2, "String", { "sup", "Element" }, { ModuleIn(ConnString) } },
    { 3, "Float", { "sup", "Element" }, { ModuleIn(ConnFloat) } },
    { 4, "String", { "sup", "Element" }, { ModuleOut(ConnString) } },
    { 5, "Float", { "sup", "Element" }, { ModuleOut(ConnFloat) } },
    { 6, "XMidi", { "sup", "External" }, {
        Bounds(-1, 0, 9, 2), FillRect(0, 0, 7, 2, { 255, 96, 0, 0 }),
        Text("XMIDI", 1, 0, 0.2, 5, 1.6, { 255, 96, 0, 0 }, kWhite), OutAt(ConnMidi, 7, 1)
    } },
    { 7, "String", { "Maths" }, { Adapter(ConnFloat, ConnString) } },
    { 8, "poly", { "rel", "low", "Audio" }, {
        Adapter(ConnPoly, ConnMono), Bounds(-1, 0, 6, 4), OutAt(ConnString, 4, 3)
    } },
    { 9, "LeftOut", { "sup", "External" }, {
        Bounds(-1, 0, 9, 2), FillRect(0, 0, 7, 2, { 255, 64, 64, 128 }),
        Text("XLeft", 1, 1, 0.2, 5, 1.6, { 255, 64, 64, 128 }, kWhite), InAt(ConnMono, 0, 1)
    } },
    { 10, "RightOut", { "sup", "External" }, {
        Bounds(-1, 0, 9, 2), FillRect(0, 0, 7, 2, { 255, 64, 64, 128 }),
        Text("XRight", 1, 1, 0.2, 5, 1.6, { 255, 64, 64, 128 }, kWhite), InAt(ConnMono, 0, 1)
    } },
    { 11, "Float", { "rel", "low", "Element" }, { Edit(ConnFloat, ConnFloat) } },
    { 12, "MonoTest", {}, { Body(1, 6), OutAt(ConnMono, 6, 3) } },
    { 13, "M to P", { "notool", "low", "Audio" }, {
        Body(4, 6), In(0, ConnMidi, 4, "MIDI"), OutAt(ConnPoly, 6, 3, "Frequency"), OutAt(ConnPoly, 6, 5, "Pitch"),
        OutAt(ConnPoly, 6, 7, "Vel"), OutAt(ConnPolyBoolean, 6, 9, "Gate")
    } },
    { 14, "Test", {}, { Body(1, 6), In(0, ConnPoly), OutAt(ConnPoly, 6, 3) } },
    { 15, "Add", { "rel", "DSP" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStream, 0, 1), InAt(ConnStream, 0, 3), OutAt(ConnStream, 4, 2),
        Disc(1, 1, 2, kWhite), Line(1.6, 2, 0.8, 0, kBlue, 0.2), Line(2, 1.6, 0, 0.8, kBlue, 0.2)
    } },
    { 16, "MGUI", { "rel", "Element" }, {
        Body(5, 5), In(0, ConnView, 4, "", "View Input (opt)"), In(1, ConnFloat, 4, "x", "X-Position (opt)"),
        In(2, ConnFloat, 4, "y", "Y-Position (opt)"), In(3, ConnBoolean, 4, "border", "Hide border (opt)"),
        In(4, ConnBoolean, 4, "mouse", "Enable mouse moves (opt)"), OutAt(ConnView, 5, 3),
        OutAt(ConnFloat, 5, 5, "View Width"), OutAt(ConnFloat, 5, 7, "View Height")
    } },
    { 17, "Trigger", { "rel", "low", "Element" }, {
        Body(1, 5), OutAt(ConnTrigger, 5, 3), RoundRect(1, 2, 2, 2, { 128, 255, 0, 0 })
    } },
    { 18, "MsgBox", { "rel", "System" }, {
        Body(5, 5), In(0, ConnTrigger, 4, "open", "Open message box"), In(1, ConnString, 4, "msg", "Message text"),
        In(2, ConnString, 4, "title", "Dialog title"),
        In(3, ConnInt, 4, "icon", "Icon (0=none, 1=info, 2=question, 3=exclaim, 4=stop)"),
        In(4, ConnInt, 4, "type", "Type (0=ok, 1=ok//cancel, 2=yes//no)"),
        OutAt(ConnBoolean, 5, 3, "Result, ok//yes=true, cancel//no=false")
    } },
    { 19, "poly", { "DSP" }, { Adapter(ConnFloat, ConnPoly) } },
    { 20, "Mult", { "rel", "DSP" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStream, 0, 1), InAt(ConnStream, 0, 3), OutAt(ConnStream, 4, 2),
        Disc(1, 1, 2, kWhite), Line(1.6, 1.6, 0.8, 0.8, kBlue, 0.2), Line(1.6, 2.4, 0.8, -0.8, kBlue, 0.2)
    } },
    { 21, "Display", { "sup", "Display" }, {
        Bounds(-1, 0, 18, 8), InAt(ConnPoly, 0, 3), OutAt(ConnPoly, 16, 3), OutAt(ConnGraph, 16, 5),
        RoundRect(1, 1, 14, 6, { 255, 0, 0, 32 })
    } },
    { 22, "Assembler", { "rel", "DSP" }, { Bounds(-1, 0, 20, 18), OutAt(ConnCode, 22, 1), EditArea(2, 2, 32, 38) } },
    { 23, "Poly", { "sup", "Element" }, { ModuleIn(ConnPoly) } },
    { 24, "Poly", { "sup", "Element" }, { ModuleOut(ConnPoly) } },
    { 25, "EditML", { "Edit" }, {
        Bounds(-1, 0, 38, 42), InAt(ConnString, 0, 3), OutAt(ConnString, 36, 3),
        RoundRect(1, 1, 34, 40, { 255, 240, 240, 240 }), EditArea(2, 2, 32, 38)
    } },
    { 26, "FFT", { "notool", "low", "DSP" }, {
        Bounds(-1, 0, 43, 22), InAt(ConnFloatArray, 0, 2), RoundRect(1, 1, 40, 20, { 255, 0, 0, 32 })
    } },
    { 27, "Sawtooth", { "rel", "low", "Audio" }, {
        Body(3, 6), In(0, ConnStream, 4, "Freq", "Freq in range 0-1 with 1 being half sampling rate"),
        In(1, ConnStream, 4, "Phase", "Phase in range 0-1, with 1 being 2*pi"),
        In(2, ConnStreamBoolean, 4, "Sync", "Hard sync on transition from false to true"),
        OutAt(ConnStream, 6, 3, "Signal in the range -1 to 1")
    } },
    { 28, "ADSR4", { "notool", "low", "Audio" }, {
        Body(5, 6), In(0, ConnInt, 4, "A", "Attack duration (samples)"),
        In(1, ConnInt, 4, "D", "Decay duration (samples)"), In(2, ConnFloat, 4, "S", "Sustain level (0-1)"),
        In(3, ConnInt, 4, "R", "Release duration (samples)"),
        In(4, ConnBoolean, 4, "Hold", "Hold the sound until after release"), OutAt(ConnStream, 6, 3),
        OutAt(ConnStream, 6, 5, "Stage (1=A,2=D,3=S,4=R)")
    } },
    { 29, "Int", { "rel", "low", "Element" }, { Edit(ConnInt, ConnInt) } },
    { 30, "DelayS", { "rel", "low", "DSP" }, { Body(1, 6), In(0, ConnStream), OutAt(ConnStream, 6, 3) } },
    { 31, "C2S", { "alpha", "DSP" }, { Adapter(ConnCode, ConnString) } },
    { 32, "Ramp", { "rel", "low", "Audio" }, {
        Body(2, 6), In(0, ConnStream, 4, "Freq", "Freq in range 0-1 with 1 being half sampling rate"),
        In(1, ConnStreamBoolean, 4, "Sync", "Hard sync on transition from false to true"),
        OutAt(ConnStream, 6, 3, "Signal in the range 0 to 1")
    } },
    { 33, "Sine", { "rel", "low", "Audio" }, {
        Body(3, 6), In(0, ConnStream, 4, "Freq", "Freq in range 0-1 with 1 being half sampling rate"),
        In(1, ConnStream, 4, "Phase", "Phase in range 0-1, with 1 being 2*pi"),
        In(2, ConnStreamBoolean, 4, "Sync", "Hard sync on transition from false to true"),
        OutAt(ConnStream, 6, 3, "Signal in the range -1 to 1")
    } },
    { 34, "Chord", { "sup" }, { Body(1, 6), In(0, ConnMidi), OutAt(ConnMidi, 6, 3) } },
    { 35, "PitchToFreq", { "rel", "Audio" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnStream, 0, 2, "Pitch"), OutAt(ConnStream, 5, 2, "Frequency"),
        Text("P-F", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite)
    } },
    { 36, "Impulse", { "rel", "low", "DSP" }, { Body(1, 6), OutAt(ConnStream, 6, 3) } },
    { 37, "F2T", { "Maths" }, { Adapter(ConnFloat, ConnTrigger) } },
    { 38, "1/x", { "Maths" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnStream, 0, 1), OutAt(ConnStream, 5, 1),
        Text("1/x", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 39, "tan", { "Maths" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnFloat, 0, 1), OutAt(ConnFloat, 5, 1),
        Text("tan", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 40, "2P2Z", { "rel", "low", "DSP" }, {
        Body(6, 6), In(0, ConnStream, 4, "in"), In(1, ConnStream, 4, "a0"), In(2, ConnStream, 4, "a1"),
        In(3, ConnStream, 4, "a2"), In(4, ConnStream, 4, "b1"), In(5, ConnStream, 4, "b2"), OutAt(ConnStream, 6, 3)
    } },
    { 41, "Coefs", { "rel", "low", "DSP" }, {
        Body(5, 6), In(0, ConnStream, 4, "cutoff", "Cutoff frequency (0-1)"),
        In(1, ConnStream, 4, "res", "Resonance"), OutAt(ConnStream, 6, 3, "a0"), OutAt(ConnStream, 6, 5, "a1"),
        OutAt(ConnStream, 6, 7, "a2"), OutAt(ConnStream, 6, 9, "b0"), OutAt(ConnStream, 6, 11, "b1")
    } },
    { 42, "sin", { "Maths" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnStream, 0, 1), OutAt(ConnStream, 5, 1),
        Text("sin", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 43, "cos", { "Maths" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnStream, 0, 1), OutAt(ConnStream, 5, 1),
        Text("cos", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 44, "tan", { "Maths" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnStream, 0, 1), OutAt(ConnStream, 5, 1),
        Text("tan", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 45, "RampLFO", { "LFO" }, { Body(1, 6), In(0, ConnStream), OutAt(ConnStream, 6, 3) } },
    { 46, "SineLFO", { "sup", "LFO" }, {
        Body(2, 6), In(0, ConnStream, 4, "Freq"), In(1, ConnStream, 4, "Phase"), OutAt(ConnStream, 6, 3)
    } },
    { 47, "Biquad", { "rel", "low", "DSP" }, {
        Body(3, 6), In(0, ConnStream, 4, "In"), In(1, ConnStream, 4, "Cutoff", "Cutoff frequency (0-1)"),
        In(2, ConnStream, 4, "Res", "Resonance"), OutAt(ConnStream, 6, 3)
    } },
    { 48, "FFTlog", { "notool", "low", "DSP" }, {
        Bounds(-1, 0, 43, 22), InAt(ConnFloatArray, 0, 2), RoundRect(1, 1, 40, 20, { 255, 0, 0, 32 })
    } },
    { 49, "DispEnv", { "sup", "Display" }, {
        Bounds(-1, 0, 88, 8), InAt(ConnGraph, 0, 3), RoundRect(1, 1, 84, 6, { 255, 0, 0, 32 })
    } },
    { 50, "ADSR", { "Audio" }, { Bounds(-1, 0, 28, 18), InAt(ConnView, 0, 3), OutAt(ConnPoly, 26, 3) } },
    { 51, "DispWave", { "notool", "low", "DSP" }, {
        Bounds(-1, 0, 88, 48), InAt(ConnFloatArray, 0, 2), InAt(ConnFloat, 0, 4, "Max"),
        RoundRect(1, 1, 84, 46, { 255, 0, 0, 32 })
    } },
    { 52, "Log", {}, {
        Body(2, 6), In(0, ConnString, 4, "Filter"), In(1, ConnTrigger, 4, "Clear"), OutAt(ConnString, 6, 3)
    } },
    { 53, "FRRect", { "rel", "GUI" }, {
        Body(4, 6), In(0, ConnView), In(1, ConnArea, 5, "Area", "Bounding area defining the ellipse"),
        In(2, ConnColour, 5, "Colour", "Fill colour"),
        In(3, ConnFloat, 5, "Corner", "Radius of circle that would give corner arc"), OutAt(ConnView, 6, 3)
    } },
    { 54, "F2A", { "rel", "GUI" }, {
        Body(4, 4), In(0, ConnFloat, 3, "x"), In(1, ConnFloat, 3, "y"), In(2, ConnFloat, 3, "w"),
        In(3, ConnFloat, 3, "h"), OutAt(ConnArea, 4, 3)
    } },
    { 55, "Drag", { "rel", "GUI" }, {
        Body(4, 5), In(0, ConnMouse, 4, "", "Mouse Messages"),
        In(1, ConnInt, 4, "curs", "Cursor (0=show,1=hide and hold, 2=hide only)"), OutAt(ConnFloat, 5, 3, "Mouse X"),
        OutAt(ConnFloat, 5, 5, "Mouse Y"), OutAt(ConnBoolean, 5, 7, "Dragging"), OutAt(ConnTrigger, 5, 9, "Step")
    } },
    { 56, "", { "notool", "Maths" }, { Operator("Mult", kGreen, kWhite, ConnFloat, ConnFloat) } },
    { 57, "", { "notool", "Maths" }, { Operator("m", kGreen, kWhite, ConnFloat, ConnFloat) } },
    { 58, "", { "notool", "Maths" }, { Operator("M", kGreen, kWhite, ConnFloat, ConnFloat) } },
    { 59, "", { "notool", "Maths" }, { Operator("Add", kGreen, kWhite, ConnFloat, ConnFloat) } },
    { 60, "View", { "sup", "Element" }, { ModuleIn(ConnView) } },
    { 61, "View", { "sup", "Element" }, { ModuleOut(ConnView) } },
    { 62, "Line", { "rel", "GUI" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnArea, 5, "Area", "Area defining the line"),
        In(2, ConnPen, 5, "Pen", "Pen defining outline colour, thickness and style"), OutAt(ConnView, 6, 3)
    } },
    { 63, "Sub", { "notool", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloat, 0, 1), InAt(ConnFloat, 0, 3), OutAt(ConnFloat, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2, 0.8, 0, kWhite, 0.2)
    } },
    { 64, "I2C", { "rel", "GUI" }, {
        Body(4, 4), In(0, ConnInt, 3, "A", "Alpha Transparency (0-255)"), In(1, ConnInt, 3, "R", "Red (0-255)"),
        In(2, ConnInt, 3, "G", "Green (0-255)"), In(3, ConnInt, 3, "B", "Blue (0-255)"), OutAt(ConnColour, 4, 3)
    } },
    { 65, "MArea", { "rel", "GUI" }, {
        Body(2, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), OutAt(ConnMouse, 6, 3, "Mouse Messages")
    } },
    { 66, "Div", { "notool", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloat, 0, 1, "Numerator"), InAt(ConnFloat, 0, 3, "Denominator"),
        OutAt(ConnFloat, 4, 2), Disc(1, 1, 2, kGreen), Line(1.6, 2.4, 0.8, -0.8, kWhite, 0.2)
    } },
    { 67, "TrigStop", { "notool", "Flow" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnFloat, 0, 1), OutAt(ConnFloat, 5, 1),
        Text(">>>", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 68, "MsgLog", {}, {
        Body(2, 6), In(0, ConnView), In(1, ConnTrigger, 5, "Clear"), OutAt(ConnView, 6, 3), OutAt(ConnString, 6, 5)
    } },
    { 69, "CodeGEdit", { "Edit" }, {
        Bounds(-1, 0, 38, 42), OutAt(ConnCode, 36, 3), RoundRect(1, 1, 34, 40, { 255, 0, 0, 32 }),
        EditArea(2, 2, 32, 38)
    } },
    { 70, "GTest", { "GUI" }, {
        Body(2, 6), In(0, ConnView, 4, "in0"), In(1, ConnFloat, 5, "in1"), OutAt(ConnView, 6, 3),
        OutAt(ConnFloat, 6, 5)
    } },
    { 71, "SliderH", { "Slider" }, {
        Bounds(-1, 0, 28, 18), OutAt(ConnPoly, 24, 2), RoundRect(1, 1, 22, 4, kBlack)
    } },
    { 72, "SawNI", { "low", "Audio" }, {
        Body(2, 6), In(0, ConnStream, 4, "Freq"), In(1, ConnStream, 4, "Phase"), OutAt(ConnStream, 6, 3)
    } },
    { 73, "MIDI", { "sup", "Element" }, { ModuleIn(ConnMidi) } },
    { 74, "MIDI", { "sup", "Element" }, { ModuleOut(ConnMidi) } },
    { 75, "Mono", { "sup", "Element" }, { ModuleIn(ConnMono) } },
    { 76, "Mono", { "sup", "Element" }, { ModuleOut(ConnMono) } },
    { 77, "Delay", { "rel", "low", "DSP" }, {
        Body(2, 6), In(0, ConnMono, 4, "In"), In(1, ConnInt, 4, "NS", "Sample Delay"), OutAt(ConnMono, 6, 3)
    } },
    { 78, "", { "sup", "Maths" }, { Operator("Mult", kWhite, kBlue, ConnMono, ConnMono) } },
    { 79, "LowPass", { "sup", "DSP" }, {
        Body(3, 6), In(0, ConnMono, 4, "In"), In(1, ConnMono, 4, "Cutoff"), In(2, ConnMono, 4, "Res"),
        OutAt(ConnMono, 6, 3)
    } },
    { 80, "Colour", { "sup", "Element" }, { ModuleIn(ConnColour) } },
    { 81, "Colour", { "sup", "Element" }, { ModuleOut(ConnColour) } },
    { 82, "Area", { "sup", "Element" }, { ModuleIn(ConnArea) } },
    { 83, "Area", { "sup", "Element" }, { ModuleOut(ConnArea) } },
    { 84, "Translate", { "rel", "GUI" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnFloat, 4, "x", "X Offset"), In(2, ConnFloat, 4, "y", "Y Offset"),
        OutAt(ConnView, 6, 3)
    } },
    { 85, "Max", { "rel", "DSP" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStream, 0, 1), InAt(ConnStream, 0, 3), OutAt(ConnStream, 4, 2),
        Disc(1, 1, 2, kWhite), Text("M", 1, 1.4, 1.4, 1.2, 1.2, kClear, kBlue)
    } },
    { 86, "Min", { "rel", "DSP" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStream, 0, 1), InAt(ConnStream, 0, 3), OutAt(ConnStream, 4, 2),
        Disc(1, 1, 2, kWhite), Text("m", 1, 1.4, 1.4, 1.2, 1.2, kClear, kBlue)
    } },
    { 87, "FltArray", { "sup", "Element" }, {
        Body(3, 6), In(0, ConnInt, 4, "Size", "Number of Entries"),
        In(1, ConnInt, 4, "Index", "Currnet Entry Index"), In(2, ConnFloat, 4, "Value", "Input to Set Entry"),
        OutAt(ConnFloat, 6, 3, "Value at Current Index")
    } },
    { 88, "String", { "rel", "low", "Element" }, { Edit(ConnString, ConnString) } },
    { 89, "LDown", { "rel", "GUI" }, {
        Body(3, 4), In(0, ConnMouse, 4, "", "Mouse Messages"), OutAt(ConnFloat, 4, 3, "Mouse X"),
        OutAt(ConnFloat, 4, 5, "Mouse Y"), OutAt(ConnTrigger, 4, 7, "Trigger on Click")
    } },
    { 90, "TSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnInt, 0, 1), InAt(ConnTrigger, 0, 3), OutAt(ConnInt, 4, 2),
        Disc(1, 1, 2, kGreen), Text("T", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 91, "Int", { "sup", "Element" }, { ModuleIn(ConnInt) } },
    { 92, "Int", { "sup", "Element" }, { ModuleOut(ConnInt) } },
    { 93, "LSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnInt, 0, 1), InAt(ConnInt, 0, 3), OutAt(ConnInt, 4, 2), Disc(1, 1, 2, kGreen),
        Text("L", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 94, "BSel", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 6), InAt(ConnString, 0, 1, "FALSE value"), InAt(ConnString, 0, 3, "TRUE value"),
        InAt(ConnBoolean, 0, 5), OutAt(ConnString, 4, 2), Disc(1, 1, 2, kGreen),
        Text("S", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 95, "CompInt", { "notool", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnInt, 0, 1), InAt(ConnInt, 0, 3), OutAt(ConnBoolean, 4, 2),
        Disc(1, 1, 2, kGreen), Text("==", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 96, "Text", { "rel", "GUI" }, {
        Body(6, 6), In(0, ConnView), In(1, ConnArea, 5, "Area", "Area to draw text into"),
        In(2, ConnColour, 5, "Colour", "Text colour"), In(3, ConnString, 5, "Text", "The text to be drawn"),
        In(4, ConnFont, 5, "Font", "Font to use for the text"),
        In(5, ConnStringFormat, 5, "SF", "Text formatting options"), OutAt(ConnView, 6, 3)
    } },
    { 97, "LSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloat, 0, 1), InAt(ConnFloat, 0, 3), OutAt(ConnFloat, 4, 2),
        Disc(1, 1, 2, kGreen), Text("L", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 98, "RRect", { "rel", "GUI" }, {
        Body(4, 6), In(0, ConnView), In(1, ConnArea, 5, "Area", "Bounding area defining the ellipse"),
        In(2, ConnPen, 5, "Pen", "Pen defining outline colour, thickness and style"),
        In(3, ConnFloat, 5, "Corner", "Radius of circle that would give corner arc"), OutAt(ConnView, 6, 3)
    } },
    { 99, "Pow", { "rel", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloat, 0, 1, "Exponent"), InAt(ConnFloat, 0, 3, "Base Value"),
        OutAt(ConnFloat, 4, 2), Disc(1, 1, 2, kGreen), Line(1.6, 2.4, 0.4, -0.8, kWhite, 0.2),
        Line(2.4, 2.4, -0.4, -0.8, kWhite, 0.2)
    } },
    { 100, "TSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloat, 0, 1), InAt(ConnTrigger, 0, 3), OutAt(ConnFloat, 4, 2),
        Disc(1, 1, 2, kGreen), Text("T", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 101, "BSel", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 6), InAt(ConnFloat, 0, 1, "FALSE value"), InAt(ConnFloat, 0, 3, "TRUE value"),
        InAt(ConnBoolean, 0, 5), OutAt(ConnFloat, 4, 2), Disc(1, 1, 2, kGreen),
        Text("S", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 102, "DragAbs", { "alpha", "GUI" }, {
        Body(2, 5), In(0, ConnMouse, 4, "", "Mouse Messages"), OutAt(ConnFloat, 5, 3, "Mouse X"),
        OutAt(ConnFloat, 5, 5, "Mouse Y")
    } },
    { 103, "FileDlg", { "rel", "low", "System" }, {
        Body(7, 5), In(0, ConnTrigger, 3, "open", "Open Dialog Trigger"),
        In(1, ConnString, 3, "filt", "File Filters"), In(2, ConnInt, 3, "type", "Type: 0=Save, 1=Open"),
        In(3, ConnString, 3, "title", "Dialog Title"), In(4, ConnString, 3, "fldr", "Start Folder"),
        In(5, ConnString, 3, "nme", "Default file name (inc extension)"),
        In(6, ConnString, 3, "ext", "Default file extension"), OutAt(ConnString, 5, 3, "Chosen File Path"),
        OutAt(ConnTrigger, 5, 5, "OK"), OutAt(ConnTrigger, 5, 7, "Cancel")
    } },
    { 104, "TSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnString, 0, 1), InAt(ConnTrigger, 0, 3), OutAt(ConnString, 4, 2),
        Disc(1, 1, 2, kGreen), Text("T", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 105, "Bitmap", { "rel", "Imagery" }, {
        Body(3, 5), In(0, ConnString, 3, "Path", "Bitmap File Path"), In(1, ConnTrigger, 3, "Load", "Load Bitmap"),
        OutAt(ConnBitmap, 5, 3), OutAt(ConnInt, 5, 5, "Width (pxl)"), OutAt(ConnInt, 5, 7, "Height (pxl)")
    } },
    { 106, "BmpDraw", { "rel", "Imagery" }, {
        Body(4, 5), In(0, ConnView), In(1, ConnArea, 4, "Area", "Destination Area"),
        In(2, ConnBitmap, 4, "Bitmap", "Source Bitmap"), In(3, ConnInt, 4, "Alpha", "Alpha Transparency (0-255)"),
        OutAt(ConnView, 5, 3)
    } },
    { 107, "Rotate", { "rel", "GUI" }, {
        Body(4, 6), In(0, ConnView), In(1, ConnFloat, 4, "ox", "Origin X"), In(2, ConnFloat, 4, "oy", "Origin Y"),
        In(3, ConnFloat, 4, "angle", "Rotation angle clockwise in degrees"), OutAt(ConnView, 6, 3)
    } },
    { 108, "DragY", { "rel", "GUI" }, {
        Body(6, 5), In(0, ConnMouse, 4, "", "Mouse Messages"), In(1, ConnFloat, 4, "min", "Minimum Value"),
        In(2, ConnFloat, 4, "max", "Maximum Value"), In(3, ConnFloat, 4, "scale", "Change Per Grid Square"),
        In(4, ConnFloat, 4, "set", "Set Current Value"),
        In(5, ConnInt, 4, "curs", "Cursor (0=show,1=hide and hold, 2=hide only)"),
        OutAt(ConnFloat, 5, 3, "Current Value"), OutAt(ConnTrigger, 5, 5, "Before Change"),
        OutAt(ConnTrigger, 5, 7, "After Change"), OutAt(ConnTrigger, 5, 9, "After Drag"),
        OutAt(ConnBoolean, 5, 11, "Dragging")
    } },
    { 109, "Arc", { "rel", "GUI" }, {
        Body(5, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), In(2, ConnPen, 5, "Pen"),
        In(3, ConnFloat, 5, "StartA", "Start Angle"), In(4, ConnFloat, 5, "SweepA", "Sweep Angle"),
        OutAt(ConnView, 6, 3)
    } },
    { 110, "DragX", { "rel", "GUI" }, {
        Body(6, 5), In(0, ConnMouse, 4, "", "Mouse Messages"), In(1, ConnFloat, 4, "min", "Minimum Value"),
        In(2, ConnFloat, 4, "max", "Maximum Value"), In(3, ConnFloat, 4, "scale", "Change Per Grid Square"),
        In(4, ConnFloat, 4, "set", "Set Current Value"),
        In(5, ConnInt, 4, "curs", "Cursor (0=show,1=hide and hold, 2=hide only)"),
        OutAt(ConnFloat, 5, 3, "Current Value"), OutAt(ConnTrigger, 5, 5, "Before Change"),
        OutAt(ConnTrigger, 5, 7, "After Change"), OutAt(ConnTrigger, 5, 9, "After Drag"),
        OutAt(ConnBoolean, 5, 11, "Dragging")
    } },
    { 111, "DrgXY", { "rel", "GUI" }, {
        Body(10, 5), In(0, ConnMouse), In(1, ConnFloat, 4, "minX", "Minimum X Value"),
        In(2, ConnFloat, 4, "maxX", "Maximum X Value"), In(3, ConnFloat, 4, "scaleX", "X Change Per Grid Square"),
        In(4, ConnFloat, 4, "setX", "Set Current X Value"), In(5, ConnFloat, 4, "minY", "Minimum Y Value"),
        In(6, ConnFloat, 4, "maxY", "Maximum Y Value"), In(7, ConnFloat, 4, "scaleY", "Y Change Per Grid Square"),
        In(8, ConnFloat, 4, "setY", "Set Current Y Value"),
        In(9, ConnInt, 4, "curs", "Cursor (0=show,1=hide and hold, 2=hide only)"),
        OutAt(ConnFloat, 5, 3, "Current X Value"), OutAt(ConnFloat, 5, 5, "Current Y Value"),
        OutAt(ConnTrigger, 5, 7, "Value Changed"), OutAt(ConnTrigger, 5, 9, "After Change"),
        OutAt(ConnTrigger, 5, 11, "After Drag"), OutAt(ConnBoolean, 5, 13, "Dragging")
    } },
    { 112, "Trigger", { "sup", "Element" }, { ModuleIn(ConnTrigger) } },
    { 113, "Trigger", { "sup", "Element" }, { ModuleOut(ConnTrigger) } },
    { 114, "Bitmap", { "sup", "Element" }, { ModuleIn(ConnBitmap) } },
    { 115, "Bitmap", { "sup", "Element" }, { ModuleOut(ConnBitmap) } },
    { 116, "Loop", { "rel", "GUI" }, {
        Body(4, 6), In(0, ConnView), In(1, ConnFloat, 5, "Start", "Start Value"),
        In(2, ConnFloat, 5, "Step", "Step Value"), In(3, ConnFloat, 5, "End", "End Value"), OutAt(ConnView, 6, 3),
        OutAt(ConnFloat, 6, 5, "Current value")
    } },
    { 117, "StringVar", { "Edit" }, { Edit(ConnString, ConnString) } },
    { 118, "FloatVar", { "Edit" }, { Edit(ConnFloat, ConnFloat) } },
    { 119, "IntVar", { "Edit" }, { Edit(ConnInt, ConnInt) } },
    { 120, "Ref", { "Element" }, {
        Body(1, 6), InAt(ConnPointer, 0, 1), InAt(ConnTemplate, 0, 3), OutAt(ConnTemplate, 6, 3)
    } },
    { 121, "Pointer", { "Element" }, { Body(1, 6), OutAt(ConnPointer, 6, 3) } },
    { 122, "Pointer", { "sup", "Element" }, { ModuleIn(ConnPointer) } },
    { 123, "Pointer", { "sup", "Element" }, { ModuleOut(ConnPointer) } },
    { 124, "Child", { "Element" }, { Body(2, 6), In(0, ConnPointer), In(1, ConnString), OutAt(ConnPointer, 6, 3) } },
    { 125, "LSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnString, 0, 1), InAt(ConnString, 0, 3), OutAt(ConnString, 4, 2),
        Disc(1, 1, 2, kGreen), Text("L", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 126, "Sync", { "Element" }, { Body(1, 6), In(0, ConnString) } },
    { 127, "Add", { "sup", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTemplate, 0, 1), InAt(ConnTemplate, 0, 3), OutAt(ConnTemplate, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2, 0.8, 0, kWhite, 0.2), Line(2, 1.6, 0, 0.8, kWhite, 0.2)
    } },
    { 128, "Add", { "notool", "String" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnString, 0, 1), InAt(ConnString, 0, 3), OutAt(ConnString, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2, 0.8, 0, kWhite, 0.2), Line(2, 1.6, 0, 0.8, kWhite, 0.2)
    } },
    { 129, "TSwitch", { "notool", "GUI" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnArea, 0, 1), InAt(ConnTrigger, 0, 3), OutAt(ConnArea, 4, 2),
        Disc(1, 1, 2, kGreen), Text("T", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 130, "A2F", { "rel", "GUI" }, {
        Body(4, 4), In(0, ConnArea), OutAt(ConnFloat, 4, 3, "X"), OutAt(ConnFloat, 4, 5, "Y"),
        OutAt(ConnFloat, 4, 7, "Width"), OutAt(ConnFloat, 4, 9, "Height")
    } },
    { 131, "RedrawA", { "rel", "GUI" }, {
        Body(4, 6), In(0, ConnView), In(1, ConnArea, 5, "Area", "Area to redraw"),
        In(2, ConnTrigger, 5, "DoIt", "Do the redraw"),
        In(3, ConnBoolean, 5, "HiRes", "Draws on demand instead of limiting to 100Hz when automating (opt)"),
        OutAt(ConnView, 6, 3)
    } },
    { 132, "Redraw", { "rel", "GUI" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnTrigger, 5, "DoIt", "Do the redraw"),
        In(2, ConnBoolean, 5, "HiRes", "Draws on demand instead of limiting to 100Hz when automating (opt)"),
        OutAt(ConnView, 6, 3)
    } },
    { 133, "", { "rel", "GUI" }, { Operator("U", kGreen, kWhite, ConnArea, ConnArea) } },
    { 134, "Create", { "rel", "Element" }, {
        Body(1, 6), In(0, ConnString, 4, "", "Channel Names"), OutAt(ConnBus, 6, 3)
    } },
    { 135, "Bus", { "sup", "Element" }, { ModuleIn(ConnBus) } },
    { 136, "Bus", { "sup", "Element" }, { ModuleOut(ConnBus) } },
    { 137, "Selector", { "rel", "Flow" }, {
        Bounds(-1, 0, 8, 7), RoundRect(0, 0, 6, 1.5, kWhite), Text("Selector", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack),
        InAt(ConnInt, 0, 3, "Index"), InAt(ConnTemplate, 0, 5), OutAt(ConnTemplate, 6, 3)
    } },
    { 138, "In", { "rel", "high", "Element" }, { ModuleIn(ConnTemplate) } },
    { 139, "Out", { "rel", "high", "Element" }, { ModuleOut(ConnTemplate) } },
    { 140, "VST Plugin", { "qk", "Audio" }, { Body(2, 10) } },
};

}

// Hands the table to other code, which cannot name s_rows because it sits in an unnamed namespace.
// The rows run from id 1 to 140 in rising order without gaps, so row i holds kind i + 1:
// s_rows[10] is kind 11, the Float edit box. Rows have to be told apart by id and not by name,
// since names repeat (TSwitch is 90, 100, 104 and 129) and some are empty, such as 56 to 59. Kinds
// that share a name can differ in connector type: TSwitch 90 switches an integer and 104 a string.
std::span<const CKindRow> FirstTableRows()
{
    // The array turns into a span that takes its length from the array type, so a row added to the
    // table is included without a count to update. Nothing is copied. The array has static storage
    // and is constexpr, so the span stays valid for the whole run and can be read even while other
    // static objects are being initialised. The elements are const, so callers can read the rows
    // but not change them.
    return s_rows;
}
