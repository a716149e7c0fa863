// The third catalogue table: the kinds of type ids 141 to 380 and 400 to 445
// (381 to 399 have none). Steps: CatalogueRow.h.
#include "catalogue/CatalogueRow.h"

namespace
{

using namespace KindSteps;

// Type ids and connector order are stored in schematic files (links name
// connectors by index): never renumber, reorder or drop a connector.
constexpr CKindRow s_rows[] =
{
    { 141, "CanDo", { "alpha", "Audio" }, {
        Body(2, 6), In(0, ConnTemplate), In(1, ConnString), OutAt(ConnTemplate, 6, 3), OutAt(ConnBoolean, 6, 5)
    } },
    { 142, "VSTparam", { "alpha", "Audio" }, {
        Body(4, 6), In(0, ConnTemplate), In(1, ConnInt), OutAt(ConnFloat, 6, 3), OutAt(ConnString, 6, 5),
        OutAt(ConnString, 6, 7), OutAt(ConnString, 6, 9)
    } },
    { 143, "PChange", { "alpha", "Audio" }, { Body(1, 6), In(0, ConnTemplate), OutAt(ConnInt, 6, 3) } },
    { 144, "MIDI In", { "rel", "External" }, { Body(1, 14), OutAt(ConnMidi, 12, 3) } },
    { 145, "Analyser", { "rel", "DSP" }, {
        Body(3, 6), In(0, ConnPoly, 4, "", "Signal"), In(1, ConnInt, 4, "NS", "Number of Samples"),
        In(2, ConnTrigger, 4, "Recalc", "Recalculate Now"), OutAt(ConnFloatArray, 6, 3, "Graph of Samples"),
        OutAt(ConnString, 6, 5, "Code"), OutAt(ConnFloatArray, 6, 7, "Clock Cycles")
    } },
    { 146, "GUI", { "sup", "GUI" }, {
        Body(3, 5), In(0, ConnView), In(1, ConnArea), OutAt(ConnView, 5, 3), OutAt(ConnFloat, 5, 5),
        OutAt(ConnFloat, 5, 7)
    } },
    { 147, "sort", { "rel", "Maths" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnFloatArray, 0, 2), OutAt(ConnFloatArray, 5, 2),
        Text("sort", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite)
    } },
    { 148, "sum", { "rel", "Maths" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnFloatArray, 0, 2), OutAt(ConnFloat, 5, 2),
        Text("sum", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite)
    } },
    { 149, "Multiplexer", { "rel", "Flow" }, {
        Bounds(-1, 0, 8, 7), InAt(ConnInt, 0, 3), InAt(ConnTemplate, 0, 5), OutAt(ConnTemplate, 6, 3),
        RoundRect(0, 0, 6, 1.5, kWhite), Text("Multiplexer", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack)
    } },
    { 150, "VQPlugin", { "Element" }, { Body(2, 6) } },
    { 151, "frame", { "alpha", "Audio" }, { Adapter(ConnFrame, ConnPoly) } },
    { 152, "Sine", { "alpha", "Audio" }, {
        Body(2, 6), In(0, ConnFrame, 4, "Freq"), In(1, ConnFrame, 4, "Phase"), OutAt(ConnFrame, 6, 3)
    } },
    { 153, "frame", { "alpha", "Audio" }, { Adapter(ConnPoly, ConnFrame) } },
    { 154, "Code", { "rel", "DSP" }, { Bounds(-1, 0, 20, 18), OutAt(ConnString, 22, 1), EditArea(2, 2, 32, 38) } },
    { 155, "CodeEditEvents", { "Code" }, {
        Bounds(-1, 0, 20, 18), OutAt(ConnString, 22, 1), EditArea(2, 2, 32, 38)
    } },
    { 156, "WFile", { "beta", "low", "DSP" }, {
        Body(2, 6), In(0, ConnString), OutAt(ConnMono, 6, 3), OutAt(ConnMono, 6, 5)
    } },
    { 157, "Saw HB", { "rel", "low", "Audio" }, {
        Body(3, 6), In(0, ConnStream, 4, "Freq"), In(1, ConnStream, 4, "Phase"), In(2, ConnStreamBoolean, 4, "Sync"),
        OutAt(ConnStream, 6, 3)
    } },
    { 158, "ASIO In", { "rel", "novqhx", "External" }, { Body(2, 6) } },
    { 159, "MonoToGraph", { "sup", "DSP" }, {
        Body(2, 6), In(0, ConnMono, 4, "In"), OutAt(ConnMono, 6, 3), OutAt(ConnFloatArray, 6, 5)
    } },
    { 160, "ASIO Out", { "rel", "novqhx", "External" }, { Body(2, 6), OutAt(ConnString, 6, 3) } },
    { 161, "Triangle", { "alpha", "Audio" }, {
        Body(2, 6), In(0, ConnFrame, 4, "Freq"), In(1, ConnFrame, 4, "Phase"), OutAt(ConnFrame, 6, 3)
    } },
    { 162, "Scale", { "alpha", "Element" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnFloat, 4, "sx"), In(2, ConnFloat, 4, "sy"), OutAt(ConnView, 6, 3)
    } },
    { 163, "GraphLines", { "sup", "GUI" }, {
        Body(4, 6), In(0, ConnView), In(1, ConnFloatArray, 5, "Graph"), In(2, ConnArea, 5, "Area"),
        In(3, ConnPen, 5, "Pen"), OutAt(ConnView, 6, 3)
    } },
    { 164, "Mult", { "sup", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTemplate, 0, 1), InAt(ConnTemplate, 0, 3), OutAt(ConnTemplate, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 1.6, 0.8, 0.8, kWhite, 0.2), Line(1.6, 2.4, 0.8, -0.8, kWhite, 0.2)
    } },
    { 165, "Triangle", { "rel", "low", "Audio" }, {
        Body(3, 6), In(0, ConnStream, 4, "Freq"), In(1, ConnStream, 4, "Phase"), In(2, ConnStreamBoolean, 4, "Sync"),
        OutAt(ConnStream, 6, 3)
    } },
    { 166, "Midi CC", { "rel", "low", "Audio" }, {
        Body(2, 6), In(0, ConnMidi), In(1, ConnInt, 4, "Ch"), OutAt(ConnInt, 6, 3), OutAt(ConnTrigger, 6, 5)
    } },
    { 167, "Settings", { "sup", "Other" }, { Body(1, 14), OutAt(ConnFloat, 12, 3) } },
    { 168, "Section", { "rel", "Maths" }, {
        Body(3, 6), In(0, ConnFloatArray), In(1, ConnInt, 4, "N"), In(2, ConnInt, 4, "First"),
        OutAt(ConnFloatArray, 6, 3)
    } },
    { 169, "DS Out", { "rel", "novqhx", "External" }, { Body(2, 6), OutAt(ConnString, 6, 3) } },
    { 170, "Help", { "rel", "low", "Element" }, { Body(1, 5), In(0, ConnString, 3, "text") } },
    { 171, "ColourDlg", { "rel", "System" }, {
        Body(3, 5), In(0, ConnTrigger), In(1, ConnInt), In(2, ConnColour), OutAt(ConnColour, 5, 3),
        OutAt(ConnTrigger, 5, 5), OutAt(ConnTrigger, 5, 7)
    } },
    { 172, "Draw", { "rel", "Imagery" }, {
        Body(5, 6), In(0, ConnView), In(1, ConnBitmap, 4, "Bmp"), In(2, ConnArea, 4, "Src"),
        In(3, ConnArea, 4, "Dest"), In(4, ConnColourMatrix, 4, "Matrix"), OutAt(ConnView, 6, 3)
    } },
    { 173, "Modulus", { "sup", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTemplate, 0, 1), InAt(ConnTemplate, 0, 3), OutAt(ConnTemplate, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2.4, 0.8, -0.8, kWhite, 0.2), Disc(1.5, 1.5, 0.3, kWhite),
        Disc(2.2, 2.2, 0.3, kWhite)
    } },
    { 174, "Div", { "sup", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTemplate, 0, 1), InAt(ConnTemplate, 0, 3), OutAt(ConnTemplate, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2.4, 0.8, -0.8, kWhite, 0.2)
    } },
    { 175, "ARGBtoBitmap", { "alpha", "Imagery" }, {
        Body(7, 6), In(0, ConnInt, 4, "w"), In(1, ConnInt, 4, "h"), In(2, ConnIntArray, 4, "A"),
        In(3, ConnIntArray, 4, "R"), In(4, ConnIntArray, 4, "G"), In(5, ConnIntArray, 4, "B"), In(6, ConnTrigger),
        OutAt(ConnBitmap, 5, 3)
    } },
    { 176, "BmpToARGB", { "alpha", "Imagery" }, {
        Body(5, 6), In(0, ConnBitmap), OutAt(ConnIntArray, 5, 3), OutAt(ConnIntArray, 5, 5),
        OutAt(ConnIntArray, 5, 7), OutAt(ConnIntArray, 5, 9), OutAt(ConnTrigger, 5, 11)
    } },
    { 177, "Graph", { "rel", "DSP" }, {
        Body(2, 6), In(0, ConnPoly), In(1, ConnTrigger, 4, "Get"), OutAt(ConnPoly, 6, 3), OutAt(ConnFloatArray, 6, 5)
    } },
    { 178, "GraphFFT", { "rel", "Maths" }, {
        Body(2, 6), In(0, ConnFloatArray), OutAt(ConnFloatArray, 6, 3), OutAt(ConnFloatArray, 6, 5)
    } },
    { 179, "TimeInfo", { "sup", "Audio" }, {
        Body(4, 6), In(0, ConnFloat, 4, "BPM"), OutAt(ConnFloat, 6, 3), OutAt(ConnFloat, 6, 5),
        OutAt(ConnBoolean, 6, 7)
    } },
    { 180, "SamplePos", { "rel", "low", "Audio" }, { Body(1, 6), OutAt(ConnStream, 6, 3) } },
    { 181, "Tick25", { "rel", "System" }, { Body(1, 6), OutAt(ConnTrigger, 6, 3) } },
    { 182, "Array", { "sup", "Other" }, {
        Body(4, 6), In(0, ConnInt, 4, "N"), In(1, ConnInt, 4, "index"), In(2, ConnFloat, 4, "value"),
        In(3, ConnTrigger, 4, "set"), OutAt(ConnFloatArray, 6, 3)
    } },
    { 183, "GtoF", { "sup", "Maths" }, {
        Body(2, 6), In(0, ConnFloatArray), In(1, ConnInt, 4, "index"), OutAt(ConnFloat, 6, 3)
    } },
    { 184, "FA2P", { "rel", "DSP" }, {
        Body(2, 6), In(0, ConnFloatArray), In(1, ConnPolyInt, 4, "index"), OutAt(ConnPoly, 6, 3)
    } },
    { 185, "P2PI", { "rel", "DSP" }, { Adapter(ConnPoly, ConnPolyInt) } },
    { 186, "PI2P", { "rel", "DSP" }, { Adapter(ConnPolyInt, ConnPoly) } },
    { 187, "ToChild", { "sup", "GUI" }, { Body(1, 6), In(0, ConnView) } },
    { 188, "ToParent", { "sup", "GUI" }, { Body(1, 6), OutAt(ConnView, 6, 3) } },
    { 189, "Param", { "rel", "Audio" }, {
        Body(9, 6), In(0, ConnPreset), In(1, ConnFloat, 4, "", "Value"),
        In(2, ConnString, 4, "Name", "Name of parameter (opt)"), In(3, ConnString, 4, "Disp", "Display value (opt)"),
        In(4, ConnString, 4, "Label", "Display units (opt)"),
        In(5, ConnBoolean, 4, "Auto", "Can be automated (opt)"),
        In(6, ConnBoolean, 4, "Preset", "Store in presets (opt)"), In(7, ConnFloat, 4, "Def", "Default value (opt)"),
        In(8, ConnBoolean, 4, "Rec", "Send automation recording to host (opt)"),
        OutAt(ConnFloat, 6, 3, "Current value"), OutAt(ConnTrigger, 6, 5, "Before Change"),
        OutAt(ConnTrigger, 6, 7, "After Change")
    } },
    { 190, "Manager", { "rel", "Audio" }, {
        Body(7, 6), In(0, ConnInt, 4, "NPrgs"), In(1, ConnInt, 4, "Prog"), In(2, ConnString, 4, "Name"),
        In(3, ConnBoolean, 4, "Lock"), In(4, ConnTrigger, 4, "Save"), In(5, ConnString, 4, "Names"),
        In(6, ConnInt, 4, "Opts"), OutAt(ConnPreset, 6, 3), OutAt(ConnInt, 6, 5), OutAt(ConnString, 6, 7),
        OutAt(ConnString, 6, 9), OutAt(ConnTrigger, 6, 11), OutAt(ConnTrigger, 6, 13)
    } },
    { 191, "TextFile", { "rel", "Audio" }, {
        Body(7, 6), In(0, ConnString, 4, "Path"), In(1, ConnTrigger, 4, "Save"), In(2, ConnTrigger, 4, "Load"),
        In(3, ConnBoolean, 4, "Curr"), In(4, ConnBoolean, 4, "Order"), In(5, ConnString, 4, "Names"),
        In(6, ConnInt, 4, "Opts"), OutAt(ConnPreset, 6, 3), OutAt(ConnString, 6, 5), OutAt(ConnTrigger, 6, 7),
        OutAt(ConnTrigger, 6, 9)
    } },
    { 192, "PSection", { "alpha", "Element" }, {
        Body(2, 6), In(0, ConnPreset), In(1, ConnString), OutAt(ConnPreset, 6, 3)
    } },
    { 193, "Edit", { "rel", "GUI" }, {
        Body(9, 6), In(0, ConnView), In(1, ConnArea, 4, "Area"), In(2, ConnFont, 4, "Font"),
        In(3, ConnColour, 4, "Text"), In(4, ConnColour, 4, "Back"), In(5, ConnString, 4, "Set"),
        In(6, ConnBoolean, 4, "Trig"), In(7, ConnTrigger, 4, "Start"), In(8, ConnBoolean, 4, "Multi"),
        OutAt(ConnView, 6, 3), OutAt(ConnString, 6, 5), OutAt(ConnBoolean, 6, 7)
    } },
    { 194, "Popup", { "rel", "GUI" }, {
        Body(8, 6), In(0, ConnView), In(1, ConnArea, 4, "Area"), In(2, ConnFont, 4, "Font"),
        In(3, ConnColour, 4, "Text"), In(4, ConnColour, 4, "Back"), In(5, ConnString, 4, "List"),
        In(6, ConnInt, 4, "Rows"), In(7, ConnInt, 4, "Set"), OutAt(ConnView, 6, 3), OutAt(ConnString, 6, 5),
        OutAt(ConnInt, 6, 7)
    } },
    { 195, "Norm", { "rel", "Maths" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnFloatArray, 0, 2), OutAt(ConnFloatArray, 5, 2),
        Text("Norm", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite)
    } },
    { 196, "Saw DB", { "rel", "low", "Audio" }, {
        Body(3, 6), In(0, ConnStream, 4, "Freq"), In(1, ConnStream, 4, "Phase"), In(2, ConnStreamBoolean, 4, "Sync"),
        OutAt(ConnStream, 6, 3)
    } },
    { 197, "BtoTu", { "rel", "Maths" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnBoolean, 0, 2), OutAt(ConnTrigger, 5, 2),
        Text("", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite), Line(1.7, 2, 0.8, 0, kWhite, 0.2),
        Line(2.5, 2, 0, -0.6, kWhite, 0.2), Line(2.5, 1.4, 0.8, 0, kWhite, 0.2)
    } },
    { 198, "BtoTd", { "rel", "Maths" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnBoolean, 0, 2), OutAt(ConnTrigger, 5, 2),
        Text("", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite), Line(1.7, 1.4, 0.8, 0, kWhite, 0.2),
        Line(2.5, 1.4, 0, 0.6, kWhite, 0.2), Line(2.5, 2, 0.8, 0, kWhite, 0.2)
    } },
    { 199, "MidiEvent", { "rel", "low", "Audio" }, {
        Body(5, 6), In(0, ConnInt, 4, "St"), In(1, ConnInt, 4, "Chn"), In(2, ConnInt, 4, "D1"),
        In(3, ConnInt, 4, "D2"), In(4, ConnTrigger), OutAt(ConnMidi, 6, 3)
    } },
    { 200, "Extract", { "rel", "Element" }, { Body(2, 6), In(0, ConnString), In(1, ConnBus) } },
    { 201, "P2P", { "alpha", "DSP" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnPoly, 0, 2), OutAt(ConnPoly, 5, 2),
        Text("P2P", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite)
    } },
    { 202, "ToChild", { "sup", "Audio" }, { Body(1, 6), In(0, ConnPreset) } },
    { 203, "ToParent", { "sup", "Audio" }, { Body(1, 6), OutAt(ConnPreset, 6, 3) } },
    { 204, "Crash", { "zq", "Audio" }, {
        Body(2, 6), In(0, ConnInt, 4, "Type"), In(1, ConnTrigger, 4, "Crash"), OutAt(ConnString, 6, 3)
    } },
    { 205, "Pack", { "rel", "DSP" }, {
        Body(4, 4), In(0, ConnMono, 2, "1"), In(1, ConnMono, 2, "2"), In(2, ConnMono, 2, "3"),
        In(3, ConnMono, 2, "4"), OutAt(ConnMono4, 4, 3)
    } },
    { 206, "Unpack", { "rel", "DSP" }, {
        Body(4, 4), In(0, ConnMono4), OutAt(ConnMono, 4, 3), OutAt(ConnMono, 4, 5), OutAt(ConnMono, 4, 7),
        OutAt(ConnMono, 4, 9)
    } },
    { 207, "XIn", { "sup", "Audio" }, { Body(1, 6), OutAt(ConnMono, 6, 3) } },
    { 208, "Less", { "notool", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloat, 0, 1), InAt(ConnFloat, 0, 3), OutAt(ConnBoolean, 4, 2),
        Disc(1, 1, 2, kGreen), Text("<", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 209, "RDown", { "rel", "GUI" }, {
        Body(3, 4), In(0, ConnMouse), OutAt(ConnFloat, 4, 3), OutAt(ConnFloat, 4, 5), OutAt(ConnTrigger, 4, 7)
    } },
    { 210, "KeyDown", { "alpha", "System" }, {
        Body(3, 5), In(0, ConnBoolean), OutAt(ConnInt, 5, 3), OutAt(ConnInt, 5, 5), OutAt(ConnInt, 5, 7)
    } },
    { 211, "KeyUp", { "alpha", "System" }, {
        Body(3, 5), In(0, ConnBoolean), OutAt(ConnInt, 5, 3), OutAt(ConnInt, 5, 5), OutAt(ConnInt, 5, 7)
    } },
    { 212, "NEqual", { "rel", "low", "Audio" }, {
        Body(2, 5), In(0, ConnMidi), In(1, ConnInt, 4, "Note"), OutAt(ConnMidi, 5, 3)
    } },
    { 213, "LUp", { "rel", "GUI" }, {
        Body(3, 4), In(0, ConnMouse), OutAt(ConnFloat, 4, 3), OutAt(ConnFloat, 4, 5), OutAt(ConnTrigger, 4, 7)
    } },
    { 214, "Pen", { "rel", "GUI" }, {
        Body(3, 5), In(0, ConnColour, 3, "Col"), In(1, ConnFloat, 3, "Thk"), In(2, ConnString, 3, "Style"),
        OutAt(ConnPen, 5, 3)
    } },
    { 215, "Font", { "rel", "GUI" }, {
        Body(4, 5), In(0, ConnString, 3, "Face"), In(1, ConnFloat, 3, "Size"), In(2, ConnString, 3, "Style"),
        In(3, ConnString, 3, "AltF"), OutAt(ConnFont, 5, 3)
    } },
    { 216, "SF", { "rel", "GUI" }, {
        Body(3, 5), In(0, ConnString, 3, "Style"), In(1, ConnString, 3, "Horz"), In(2, ConnString, 3, "Vert"),
        OutAt(ConnStringFormat, 5, 3)
    } },
    { 217, "ADSR", { "notool", "low", "Audio" }, {
        Body(5, 6), In(0, ConnInt, 4, "A"), In(1, ConnInt, 4, "D"), In(2, ConnFloat, 4, "S"), In(3, ConnInt, 4, "R"),
        In(4, ConnBoolean, 4, "Hold"), OutAt(ConnStream, 6, 3), OutAt(ConnStream, 6, 5)
    } },
    { 218, "FRect", { "rel", "GUI" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), In(2, ConnColour, 5, "Colour"),
        OutAt(ConnView, 6, 3)
    } },
    { 219, "Rect", { "rel", "GUI" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), In(2, ConnPen, 5, "Pen"), OutAt(ConnView, 6, 3)
    } },
    { 220, "FEllipse", { "rel", "GUI" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), In(2, ConnColour, 5, "Colour"),
        OutAt(ConnView, 6, 3)
    } },
    { 221, "Ellipse", { "rel", "GUI" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), In(2, ConnPen, 5, "Pen"), OutAt(ConnView, 6, 3)
    } },
    { 222, "Move", { "rel", "GUI" }, {
        Body(2, 4), In(0, ConnMouse), OutAt(ConnFloat, 4, 3), OutAt(ConnFloat, 4, 5)
    } },
    { 223, "C2I", { "rel", "GUI" }, {
        Body(4, 4), In(0, ConnColour), OutAt(ConnInt, 4, 3), OutAt(ConnInt, 4, 5), OutAt(ConnInt, 4, 7),
        OutAt(ConnInt, 4, 9)
    } },
    { 224, "Smooth", { "rel", "GUI" }, {
        Body(2, 6), In(0, ConnView), In(1, ConnBoolean, 3, "on"), OutAt(ConnView, 6, 3)
    } },
    { 225, "MOver", { "rel", "GUI" }, {
        Body(2, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), OutAt(ConnBoolean, 6, 3)
    } },
    { 226, "Size", { "rel", "Imagery" }, {
        Body(2, 4), In(0, ConnBitmap), OutAt(ConnInt, 4, 3), OutAt(ConnInt, 4, 5)
    } },
    { 227, "M2F", { "rel", "DSP" }, {
        Body(2, 5), In(0, ConnMono), In(1, ConnTrigger, 4, "Get"), OutAt(ConnFloat, 5, 3)
    } },
    { 228, "PBend", { "rel", "low", "Audio" }, { Body(1, 6), In(0, ConnMidi), OutAt(ConnInt, 6, 3) } },
    { 229, "dB", { "rel", "Maths" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnFloatArray, 0, 2), OutAt(ConnFloatArray, 5, 2),
        Text("dB", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite)
    } },
    { 230, "GraphLinesCL", { "rel", "GUI" }, {
        Body(8, 6), In(0, ConnView), In(1, ConnFloatArray, 5, "Data"), In(2, ConnArea, 5, "Area"),
        In(3, ConnPen, 5, "Pen"), In(4, ConnBoolean, 5, "Center"), In(5, ConnBoolean, 5, "Log"),
        In(6, ConnBoolean, 5, "Curve"), In(7, ConnInt, 5, "Mode"), OutAt(ConnView, 6, 3)
    } },
    { 231, "Div", { "rel", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTrigger, 0, 1), InAt(ConnInt, 0, 3), OutAt(ConnTrigger, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2.4, 0.8, -0.8, kWhite, 0.2)
    } },
    { 232, "Max", { "rel", "Maths" }, {
        Body(2, 6), In(0, ConnFloatArray), OutAt(ConnInt, 6, 3), OutAt(ConnFloat, 6, 5)
    } },
    { 233, "Graph", { "rel", "DSP" }, {
        Body(3, 6), In(0, ConnMono, 4, "In"), In(1, ConnInt, 4, "NS"), In(2, ConnTrigger, 4, "Get"),
        OutAt(ConnFloatArray, 6, 3)
    } },
    { 234, "ATouch", { "rel", "low", "Audio" }, { Body(1, 6), In(0, ConnMidi), OutAt(ConnInt, 6, 3) } },
    { 235, "Split", { "rel", "low", "Audio" }, {
        Body(5, 5), In(0, ConnMidi), OutAt(ConnInt, 5, 3), OutAt(ConnInt, 5, 5), OutAt(ConnInt, 5, 7),
        OutAt(ConnInt, 5, 9), OutAt(ConnTrigger, 5, 11)
    } },
    { 236, "MLEdit", { "rel", "low", "Element" }, {
        Bounds(-1, 0, 10, 18), InAt(ConnString, 0, 1), OutAt(ConnString, 12, 1), EditArea(2, 2, 32, 38)
    } },
    { 237, "DropList", { "rel", "GUI" }, {
        Body(7, 6), In(0, ConnView), In(1, ConnFloat, 4, "x"), In(2, ConnFloat, 4, "y"),
        In(3, ConnString, 4, "list"), In(4, ConnTrigger, 4, "open"), In(5, ConnInt, 4, "check"),
        In(6, ConnString, 4, "style"), OutAt(ConnString, 6, 3), OutAt(ConnInt, 6, 5), OutAt(ConnInt, 6, 7)
    } },
    { 238, "Stack", { "rel", "low", "Maths" }, {
        Body(4, 8), In(0, ConnFloat, 2.4, "In", "Value to be pushed onto the stack"),
        In(1, ConnTrigger, 3.4, "Push", "Pushes a value onto the stack"),
        In(2, ConnTrigger, 3.4, "Pop", "Pops a value off the top of the stack"),
        In(3, ConnTrigger, 4.4, "Clear", "Clears the stack"), Out(0, ConnFloat, 4.3, "Top", "Top item on the stack"),
        Out(1, ConnInt, 4.7, "N", "Number of values in the stack"),
        Out(2, ConnFloatArray, 4.7, "All", "The stack in array form")
    } },
    { 239, "MMono", { "rel", "low", "Audio" }, {
        Body(3, 5), In(0, ConnMidi), OutAt(ConnInt, 5, 3), OutAt(ConnInt, 5, 5), OutAt(ConnFloat, 5, 7)
    } },
    { 240, "log10", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnFloat, ConnFloat) } },
    { 241, "PALines", { "rel", "GUI" }, {
        Body(6, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), In(2, ConnPointArray, 5, "Data"),
        In(3, ConnPen, 5, "Pen"), In(4, ConnBoolean, 5, "Center"), In(5, ConnBoolean, 5, "Curve"),
        OutAt(ConnView, 6, 3)
    } },
    { 242, "G2PA", { "rel", "GUI" }, {
        Body(2, 5), In(0, ConnFloatArray, 4, "x"), In(1, ConnFloatArray, 4, "y"), OutAt(ConnPointArray, 5, 3)
    } },
    { 243, "CParser", { "beta", "Other" }, {
        Body(4, 5), In(0, ConnString), OutAt(ConnRule, 5, 3), OutAt(ConnBoolean, 5, 5), OutAt(ConnTrigger, 5, 7),
        OutAt(ConnTrigger, 5, 9)
    } },
    { 244, "RReal", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnRule, 0, 1), OutAt(ConnRule, 4, 1), OutAt(ConnFloat, 4, 3),
        Text("real", 0.8, 0.5, 0, 3, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 245, "RInt", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnRule, 0, 1), OutAt(ConnRule, 4, 1), OutAt(ConnInt, 4, 3),
        Text("int", 0.8, 0.5, 0, 3, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 246, "ROr", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnRule, 0, 1), OutAt(ConnRule, 4, 1), OutAt(ConnRule, 4, 3),
        Text("|", 0.8, 0.5, 0, 3, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 247, "RString", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnRule, 0, 1), InAt(ConnString, 0, 3), OutAt(ConnRule, 4, 1),
        Text("str", 0.8, 0.5, 0, 3, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 248, "RStar", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 2), InAt(ConnRule, 0, 1), OutAt(ConnRule, 4, 1), Disc(1, 0, 2, kWhite),
        Line(1.6, 0.6, 0.8, 0.8, { 255, 64, 0, 0 }, 0.2), Line(1.6, 1.4, 0.8, -0.8, { 255, 64, 0, 0 }, 0.2),
        Line(2, 0.5, 0, 1, { 255, 64, 0, 0 }, 0.2), Line(1.5, 1, 1, 0, { 255, 64, 0, 0 }, 0.2)
    } },
    { 249, "NL", { "rel", "Other" }, { Body(1, 5), OutAt(ConnString, 5, 3) } },
    { 250, "RAction", { "beta", "Other" }, {
        Bounds(-1, 0, 8, 6), InAt(ConnRule, 0, 1), OutAt(ConnRule, 6, 1), OutAt(ConnRule, 6, 3),
        OutAt(ConnString, 6, 5), Text("Action", 0.8, 0.5, 0, 5, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 251, "RAlnum", { "beta", "Other" }, {
        Bounds(-1, 0, 8, 2), InAt(ConnRule, 0, 1), OutAt(ConnRule, 6, 1),
        Text("Alnum", 0.8, 0.5, 0, 5, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 252, "RSeq", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnRule, 0, 1), OutAt(ConnRule, 4, 1), OutAt(ConnRule, 4, 3),
        Text(">>", 0.8, 0.5, 0, 3, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 253, "Pressed", { "rel", "System" }, {
        Body(2, 6), In(0, ConnString, 4, "Key"), In(1, ConnTrigger, 4, "Check"), OutAt(ConnBoolean, 6, 3)
    } },
    { 254, "RAlpha", { "beta", "Other" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnRule, 0, 1), OutAt(ConnRule, 5, 1),
        Text("Alpha", 0.8, 0.5, 0, 4, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 255, "RPlus", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 2), InAt(ConnRule, 0, 1), OutAt(ConnRule, 4, 1),
        Text("+", 0.8, 0.5, 0, 3, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 256, "Not", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnBoolean, ConnBoolean) } },
    { 257, "CounterUD", { "rel", "Maths" }, {
        Body(6, 6), In(0, ConnTrigger, 4, "Step"), In(1, ConnTrigger, 4, "Reset"), In(2, ConnInt, 4, "Max"),
        In(3, ConnInt, 4, "Min"), In(4, ConnInt, 4, "Type"), In(5, ConnInt, 4, "Start"), OutAt(ConnInt, 6, 3),
        OutAt(ConnTrigger, 6, 5), OutAt(ConnTrigger, 6, 7)
    } },
    { 258, "AfterLoad", { "rel", "Element" }, { Body(1, 6), OutAt(ConnTrigger, 6, 3) } },
    { 259, "BSwitchTrig", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTrigger, 0, 1), InAt(ConnBoolean, 0, 3), OutAt(ConnTrigger, 4, 1),
        Text(">>", 0.8, 0.5, 0, 3, 2, kGreen, kWhite)
    } },
    { 260, "Dbg", { "alpha", "Other" }, {
        Body(2, 5), In(0, ConnTrigger, 4, "clear"), In(1, ConnInt, 4, "type"), OutAt(ConnString, 5, 3),
        OutAt(ConnString, 5, 5)
    } },
    { 261, "Sleep", { "sup", "Other" }, {
        Body(2, 5), In(0, ConnTrigger, 4, "sleep"), In(1, ConnInt, 4, "time"), OutAt(ConnTrigger, 5, 3)
    } },
    { 262, "TThread", { "beta", "System" }, { Body(1, 5), In(0, ConnTrigger), OutAt(ConnTrigger, 5, 3) } },
    { 263, "NEvent", { "rel", "low", "Audio" }, {
        Body(5, 5), In(0, ConnInt, 4, "Chn"), In(1, ConnInt, 4, "Note"), In(2, ConnInt, 4, "Vel"),
        In(3, ConnInt, 4, "Time"), In(4, ConnTrigger, 4, "Send"), OutAt(ConnMidi, 5, 3)
    } },
    { 264, "ROpt", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 2), InAt(ConnRule, 0, 1), OutAt(ConnRule, 4, 1),
        Text("!", 0.8, 0.5, 0, 3, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 265, "RRange", { "beta", "Other" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnRule, 0, 1), InAt(ConnString, 0, 3), OutAt(ConnRule, 4, 1),
        Text("rng", 0.8, 0.5, 0, 3, 2, kWhite, { 255, 64, 0, 0 })
    } },
    { 266, "Trans", { "rel", "Maths" }, {
        Body(3, 5), In(0, ConnInt), In(1, ConnInt, 4, "From"), In(2, ConnInt, 4, "To"), OutAt(ConnTrigger, 5, 3)
    } },
    { 267, "N2I", { "rel", "low", "Audio" }, { Body(1, 5), In(0, ConnString, 4, "Name"), OutAt(ConnInt, 5, 3) } },
    { 268, "State", { "beta", "Maths" }, {
        Body(3, 5), In(0, ConnInt, 4, "Ctrl"), In(1, ConnString, 4, "Map"), In(2, ConnTrigger, 4, "Init"),
        OutAt(ConnInt, 5, 3), OutAt(ConnBoolean, 5, 5)
    } },
    { 269, "Array", { "rel", "low", "Imagery" }, {
        Body(5, 5), In(0, ConnString, 4, "Path"), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Load"),
        In(3, ConnString, 4, "Enc"), In(4, ConnTrigger, 4, "Clear"), OutAt(ConnBitmapArray, 5, 3),
        OutAt(ConnTrigger, 5, 5)
    } },
    { 270, "GetAt", { "rel", "Imagery" }, {
        Body(3, 5), In(0, ConnBitmapArray), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Get"),
        OutAt(ConnBitmap, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 271, "Find", { "rel", "System" }, {
        Body(3, 5), In(0, ConnString, 4, "Filter"), In(1, ConnTrigger, 4, "Find"), OutAt(ConnStringArray, 5, 3),
        OutAt(ConnInt, 5, 5), OutAt(ConnTrigger, 5, 7)
    } },
    { 272, "Loop", { "rel", "Maths" }, {
        Body(4, 5), In(0, ConnInt, 4, "N"), In(1, ConnInt, 4, "First"), In(2, ConnTrigger, 4, "Start"),
        In(3, ConnBoolean, 4, "NoLim"), OutAt(ConnInt, 5, 3), OutAt(ConnTrigger, 5, 5), OutAt(ConnTrigger, 5, 7)
    } },
    { 273, "GetAt", { "rel", "String" }, {
        Body(3, 5), In(0, ConnStringArray), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Get"),
        OutAt(ConnString, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 274, "Save", { "rel", "Imagery" }, {
        Body(4, 5), In(0, ConnBitmap), In(1, ConnString, 4, "Path"), In(2, ConnTrigger, 4, "Save"),
        In(3, ConnString, 4, "Enc"), OutAt(ConnTrigger, 5, 3)
    } },
    { 275, "Resize", { "rel", "Imagery" }, {
        Body(3, 5), In(0, ConnBitmap), In(1, ConnFloat, 4, "Scale"), In(2, ConnTrigger, 4, "Resize"),
        OutAt(ConnBitmap, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 276, "Load", { "beta", "Imagery" }, {
        Body(3, 5), In(0, ConnString, 4, "Path"), In(1, ConnTrigger, 4, "Load"), In(2, ConnTrigger, 4, "Clear"),
        OutAt(ConnBitmap, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 277, "Sort", { "rel", "String" }, { Body(1, 5), In(0, ConnStringArray), OutAt(ConnStringArray, 5, 3) } },
    { 278, "DrawTo", { "rel", "low", "Imagery" }, {
        Body(3, 6), In(0, ConnBitmap), In(1, ConnFloat, 3.8, "Step"), In(2, ConnTrigger, 3.8, "Draw"),
        OutAt(ConnBitmap, 6, 3), OutAt(ConnView, 6, 5), OutAt(ConnTrigger, 6, 7)
    } },
    { 279, "Debug", { "zq", "Other" }, {
        Body(2, 5), In(0, ConnString), In(1, ConnTrigger), OutAt(ConnString, 5, 3)
    } },
    { 280, "Array", { "rel", "low", "Imagery" }, {
        Body(5, 5), In(0, ConnBitmap), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Set"),
        In(3, ConnString, 4, "Enc"), In(4, ConnTrigger, 4, "Clear"), OutAt(ConnBitmapArray, 5, 3),
        OutAt(ConnTrigger, 5, 5)
    } },
    { 281, "S&H", { "rel", "Imagery" }, {
        Body(3, 5), In(0, ConnBitmap), In(1, ConnTrigger), In(2, ConnString, 4, "Enc"), OutAt(ConnBitmap, 5, 3),
        OutAt(ConnTrigger, 5, 5)
    } },
    { 282, "Bitmap", { "rel", "Imagery" }, {
        Body(5, 6), In(0, ConnInt, 2, "W"), In(1, ConnInt, 2, "H"), In(2, ConnFloat, 3.4, "Step"),
        In(3, ConnTrigger, 4.4, "Create"), In(4, ConnTrigger, 4.4, "Redraw"), OutAt(ConnBitmap, 6, 3),
        OutAt(ConnView, 6, 5), OutAt(ConnTrigger, 6, 7)
    } },
    { 283, "PitchToFreq", { "rel", "Maths" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnFloat, 0, 2), OutAt(ConnFloat, 5, 2),
        Text("P-F", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite)
    } },
    { 284, "Clock", { "zq", "Other" }, {
        Body(3, 5), In(0, ConnPoly), In(1, ConnTrigger, 4, "Update"), OutAt(ConnPoly, 5, 3), OutAt(ConnInt, 5, 5),
        OutAt(ConnTrigger, 5, 7)
    } },
    { 285, "Dlg", { "zq", "Other" }, {
        Body(5, 5), In(0, ConnFloat, 4, "Width"), In(1, ConnFloat, 4, "Height"), In(2, ConnFloat, 4, "Step"),
        In(3, ConnTrigger, 4, "Show"), In(4, ConnTrigger, 4, "Hide"), OutAt(ConnView, 5, 3)
    } },
    { 286, "Exec", { "rel", "System" }, {
        Body(4, 5), In(0, ConnString, 4, "Path"), In(1, ConnString, 4, "Args"), In(2, ConnTrigger, 4, "Exec"),
        In(3, ConnBoolean, 4, "Back"), OutAt(ConnTrigger, 5, 3)
    } },
    { 287, "Save", { "rel", "System" }, {
        Body(3, 5), In(0, ConnString, 4, "Text"), In(1, ConnString, 4, "Path"), In(2, ConnTrigger, 4, "Save"),
        OutAt(ConnTrigger, 5, 3)
    } },
    { 288, "Load", { "rel", "System" }, {
        Body(2, 5), In(0, ConnString, 4, "Path"), In(1, ConnTrigger, 4, "Load"), OutAt(ConnString, 5, 3),
        OutAt(ConnTrigger, 5, 5)
    } },
    { 289, "", { "notool", "Maths" }, { Operator("Mult", kGreen, kWhite, ConnInt, ConnInt) } },
    { 290, "", { "notool", "Maths" }, { Operator("Div", kGreen, kWhite, ConnInt, ConnInt) } },
    { 291, "", { "notool", "Maths" }, { Operator("Sub", kGreen, kWhite, ConnInt, ConnInt) } },
    { 292, "", { "notool", "Maths" }, { Operator("Add", kGreen, kWhite, ConnInt, ConnInt) } },
    { 293, "BSel", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 6), InAt(ConnInt, 0, 1), InAt(ConnInt, 0, 3), InAt(ConnBoolean, 0, 5), OutAt(ConnInt, 4, 2),
        Disc(1, 1, 2, kGreen), Text("S", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 294, "", { "rel", "DSP" }, { Operator("Div", kWhite, kBlue, ConnStream, ConnStream) } },
    { 295, "", { "rel", "DSP" }, { Operator("Sub", kWhite, kBlue, ConnStream, ConnStream) } },
    { 296, "", { "sup", "Maths" }, { Operator("Div", kWhite, kBlue, ConnMono, ConnMono) } },
    { 297, "", { "sup", "Maths" }, { Operator("Sub", kWhite, kBlue, ConnMono, ConnMono) } },
    { 298, "", { "sup", "Maths" }, { Operator("Add", kWhite, kBlue, ConnMono, ConnMono) } },
    { 299, "", { "notool", "Maths" }, { Operator("M", kGreen, kWhite, ConnInt, ConnInt) } },
    { 300, "", { "notool", "Maths" }, { Operator("m", kGreen, kWhite, ConnInt, ConnInt) } },
    { 301, "", { "rel", "Maths" }, { Operator("Mod", kGreen, kWhite, ConnInt, ConnInt) } },
    { 302, "Abs", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnInt, ConnInt) } },
    { 303, "Inv", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnInt, ConnInt) } },
    { 304, "Abs", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnFloat, ConnFloat) } },
    { 305, "Inv", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnFloat, ConnFloat) } },
    { 306, "1/x", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnFloat, ConnFloat) } },
    { 307, "", { "sup", "Maths" }, { Operator("m", kWhite, kBlue, ConnMono, ConnMono) } },
    { 308, "", { "sup", "Maths" }, { Operator("M", kWhite, kBlue, ConnMono, ConnMono) } },
    { 309, "", { "notool", "Maths" }, { Operator("<", kGreen, kWhite, ConnInt, ConnBoolean) } },
    { 310, "", { "notool", "Maths" }, { Operator("<=", kGreen, kWhite, ConnInt, ConnBoolean) } },
    { 311, "", { "notool", "Maths" }, { Operator(">", kGreen, kWhite, ConnInt, ConnBoolean) } },
    { 312, "", { "notool", "Maths" }, { Operator(">=", kGreen, kWhite, ConnInt, ConnBoolean) } },
    { 313, "", { "notool", "Maths" }, { Operator("=", kGreen, kWhite, ConnFloat, ConnBoolean) } },
    { 314, "", { "notool", "String" }, { Operator("=", kGreen, kWhite, ConnString, ConnBoolean) } },
    { 315, "", { "notool", "Maths" }, { Operator("<=", kGreen, kWhite, ConnFloat, ConnBoolean) } },
    { 316, "", { "notool", "Maths" }, { Operator(">", kGreen, kWhite, ConnFloat, ConnBoolean) } },
    { 317, "", { "notool", "Maths" }, { Operator(">=", kGreen, kWhite, ConnFloat, ConnBoolean) } },
    { 318, "", { "rel", "low", "DSP" }, { Operator("<", kWhite, kBlue, ConnStream, ConnStreamBoolean) } },
    { 319, "", { "rel", "low", "DSP" }, { Operator("<=", kWhite, kBlue, ConnStream, ConnStreamBoolean) } },
    { 320, "", { "rel", "low", "DSP" }, { Operator(">", kWhite, kBlue, ConnStream, ConnStreamBoolean) } },
    { 321, "", { "rel", "low", "DSP" }, { Operator(">=", kWhite, kBlue, ConnStream, ConnStreamBoolean) } },
    { 322, "", { "sup", "DSP" }, { Operator("<", kWhite, kBlue, ConnMono, ConnMonoBoolean) } },
    { 323, "", { "sup", "DSP" }, { Operator("<=", kWhite, kBlue, ConnMono, ConnMonoBoolean) } },
    { 324, "", { "sup", "DSP" }, { Operator(">", kWhite, kBlue, ConnMono, ConnMonoBoolean) } },
    { 325, "", { "sup", "DSP" }, { Operator(">=", kWhite, kBlue, ConnMono, ConnMonoBoolean) } },
    { 326, "Counter", { "rel", "Maths" }, {
        Body(2, 6), In(0, ConnTrigger, 4, "Inc"), In(1, ConnTrigger, 4, "Reset"), OutAt(ConnInt, 6, 3)
    } },
    { 327, "Timer", { "rel", "System" }, {
        Body(3, 6), In(0, ConnInt, 4, "Dur", "Time Duration in Milliseconds"),
        In(1, ConnTrigger, 4, "Start", "Starts the timer"), In(2, ConnTrigger, 4, "Stop", "Stops the timer"),
        OutAt(ConnTrigger, 6, 3, "Trigger when duration has elapsed")
    } },
    { 328, "Slide", { "rel", "Maths" }, {
        Body(4, 6), In(0, ConnFloat, 4, "Target"), In(1, ConnInt, 4, "Rate"), In(2, ConnFloat, 4, "Step"),
        In(3, ConnFloat, 4, "Set"), OutAt(ConnFloat, 6, 3)
    } },
    { 329, "ShowCur", { "rel", "System" }, {
        Body(2, 6), In(0, ConnBoolean, 4, "Show"), In(1, ConnBoolean, 4, "Hold")
    } },
    { 330, "MIDI Out", { "rel", "External" }, { Body(1, 14), In(0, ConnMidi) } },
    { 331, "XMidi", { "sup", "External" }, {
        Bounds(-1, 0, 9, 2), InAt(ConnMidi, 0, 1), FillRect(0, 0, 7, 2, { 255, 64, 0, 0 }),
        Text("XMIDI", 1, 3, 0.2, 5, 1.6, { 255, 64, 0, 0 }, kWhite)
    } },
    { 332, "XOut", { "sup", "External" }, {
        Bounds(-1, 0, 9, 2), InAt(ConnMono, 0, 1), FillRect(0, 0, 7, 2, { 255, 64, 64, 128 }),
        Text("XOut", 1, 1, 0.2, 5, 1.6, { 255, 64, 64, 128 }, kWhite)
    } },
    { 333, "RUp", { "rel", "GUI" }, {
        Body(3, 4), In(0, ConnMouse), OutAt(ConnFloat, 4, 3), OutAt(ConnFloat, 4, 5), OutAt(ConnTrigger, 4, 7)
    } },
    { 334, "LDbl", { "rel", "GUI" }, {
        Body(3, 4), In(0, ConnMouse), OutAt(ConnFloat, 4, 3), OutAt(ConnFloat, 4, 5), OutAt(ConnTrigger, 4, 7)
    } },
    { 335, "RDbl", { "rel", "GUI" }, {
        Body(3, 4), In(0, ConnMouse), OutAt(ConnFloat, 4, 3), OutAt(ConnFloat, 4, 5), OutAt(ConnTrigger, 4, 7)
    } },
    { 336, "Array", { "rel", "Maths" }, {
        Body(7, 5), In(0, ConnInt), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Set"),
        In(3, ConnTrigger, 4, "Clear"), In(4, ConnIntArray, 4, "Assign"), In(5, ConnTrigger, 4, "Insert"),
        In(6, ConnTrigger, 4, "Delete"), OutAt(ConnIntArray, 5, 3), OutAt(ConnTrigger, 5, 5), OutAt(ConnInt, 5, 7)
    } },
    { 337, "GetAt", { "rel", "Maths" }, {
        Body(3, 5), In(0, ConnIntArray), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Get"),
        OutAt(ConnInt, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 338, "Array", { "rel", "String" }, {
        Body(7, 5), In(0, ConnString), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Set"),
        In(3, ConnTrigger, 4, "Clear"), In(4, ConnStringArray, 4, "Assign"), In(5, ConnTrigger, 4, "Insert"),
        In(6, ConnTrigger, 4, "Delete"), OutAt(ConnStringArray, 5, 3), OutAt(ConnTrigger, 5, 5), OutAt(ConnInt, 5, 7)
    } },
    { 339, "Buffer", { "beta", "low", "Audio" }, {
        Body(3, 5), In(0, ConnMidi), In(1, ConnTrigger, 4, "Flush"), In(2, ConnTrigger, 4, "Clear"),
        OutAt(ConnMidi, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 340, "WaveFile", { "rel", "Audio" }, {
        Body(5, 7), In(0, ConnString, 5, "Path"), In(1, ConnTrigger, 5, "Load"), In(2, ConnTrigger, 5, "Del"),
        OutAt(ConnMem, 7, 3), OutAt(ConnInt, 7, 5), OutAt(ConnInt, 7, 7), OutAt(ConnInt, 7, 9), OutAt(ConnInt, 7, 11)
    } },
    { 341, "ToInt", { "zq", "Other" }, { Body(2, 6), In(0, ConnMem), OutAt(ConnInt, 6, 3), OutAt(ConnInt, 6, 5) } },
    { 342, "Read", { "sup", "Other" }, {
        Body(2, 6), In(0, ConnMemStereo), In(1, ConnPoly, 4, "Index"), OutAt(ConnPoly, 6, 3), OutAt(ConnPoly, 6, 5)
    } },
    { 343, "Counter", { "zq", "Other" }, { Body(1, 6), In(0, ConnTrigger, 4, "Reset"), OutAt(ConnPoly, 6, 3) } },
    { 344, "Mem", { "rel", "Audio" }, {
        Body(4, 6), In(0, ConnInt, 4, "Size"), In(1, ConnTrigger, 4, "Create"), In(2, ConnTrigger, 4, "Delete"),
        In(3, ConnBoolean, 4, "Stereo"), OutAt(ConnMem, 6, 3)
    } },
    { 345, "Write", { "beta", "Audio" }, {
        Body(4, 6), In(0, ConnMem), In(1, ConnMono, 4, "Index"), In(2, ConnMono, 4, "Left"),
        In(3, ConnMono, 4, "Right"), OutAt(ConnMono, 6, 3), OutAt(ConnMono, 6, 5)
    } },
    { 346, "GetAt", { "rel", "Audio" }, {
        Body(3, 5), In(0, ConnMemArray), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Get"),
        OutAt(ConnMem, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 347, "MinMax", { "rel", "Audio" }, {
        Body(5, 6), In(0, ConnMem), In(1, ConnInt, 4, "Step"), OutAt(ConnFloatArray, 6, 3),
        OutAt(ConnFloatArray, 6, 5), OutAt(ConnFloatArray, 6, 7), OutAt(ConnFloatArray, 6, 9), OutAt(ConnInt, 6, 11)
    } },
    { 348, "GetAt", { "rel", "Maths" }, {
        Body(3, 5), In(0, ConnFloatArray), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Get"),
        OutAt(ConnFloat, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 349, "Read", { "sup", "Other" }, {
        Body(2, 6), In(0, ConnMemMono), In(1, ConnPoly, 4, "Index"), OutAt(ConnPoly, 6, 3)
    } },
    { 350, "Array", { "rel", "Maths" }, {
        Body(7, 5), In(0, ConnFloat), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger, 4, "Set"),
        In(3, ConnTrigger, 4, "Clear"), In(4, ConnFloatArray, 4, "Assign"), In(5, ConnTrigger, 4, "Insert"),
        In(6, ConnTrigger, 4, "Delete"), OutAt(ConnFloatArray, 5, 3), OutAt(ConnTrigger, 5, 5), OutAt(ConnInt, 5, 7)
    } },
    { 351, "DataBase", { "zq", "Other" }, {
        Body(2, 5), In(0, ConnString), In(1, ConnTrigger, 4, "Open"), OutAt(ConnDataBase, 5, 3),
        OutAt(ConnBoolean, 5, 5)
    } },
    { 352, "Query", { "zq", "Other" }, {
        Body(3, 5), In(0, ConnDataBase), In(1, ConnString, 4, "SQL"), In(2, ConnTrigger, 4, "Open"),
        OutAt(ConnRecordSet, 5, 3), OutAt(ConnTrigger, 5, 5)
    } },
    { 353, "GetField", { "zq", "Other" }, {
        Body(2, 5), In(0, ConnRecordSet), In(1, ConnString, 4, "Name"), OutAt(ConnRecordSet, 5, 3),
        OutAt(ConnString, 5, 5)
    } },
    { 354, "Loop", { "zq", "Other" }, { Body(1, 5), In(0, ConnRecordSet), OutAt(ConnRecordSet, 5, 3) } },
    { 355, "Write", { "beta", "Audio" }, {
        Body(3, 6), In(0, ConnMem), In(1, ConnMono, 4, "Index"), In(2, ConnMono, 4, "In"), OutAt(ConnMono, 6, 3)
    } },
    { 356, "BiFreq", { "beta", "DSP" }, {
        Body(12, 6), In(0, ConnFloat, 4, "a0"), In(1, ConnFloat, 4, "a1"), In(2, ConnFloat, 4, "a2"),
        In(3, ConnFloat, 4, "b0"), In(4, ConnFloat, 4, "b1"), In(5, ConnFloat, 4, "b2"),
        In(6, ConnFloat, 4, "start"), In(7, ConnFloat, 4, "end"), In(8, ConnInt, 4, "n"), In(9, ConnFloat, 4, "sr"),
        In(10, ConnBoolean, 4, "logA"), In(11, ConnBoolean, 4, "logF"), OutAt(ConnFloatArray, 6, 3)
    } },
    { 357, "BiPhase", { "beta", "DSP" }, {
        Body(11, 6), In(0, ConnFloat, 4, "a0"), In(1, ConnFloat, 4, "a1"), In(2, ConnFloat, 4, "a2"),
        In(3, ConnFloat, 4, "b0"), In(4, ConnFloat, 4, "b1"), In(5, ConnFloat, 4, "b2"),
        In(6, ConnFloat, 4, "start"), In(7, ConnFloat, 4, "end"), In(8, ConnInt, 4, "n"), In(9, ConnFloat, 4, "sr"),
        In(10, ConnBoolean, 4, "logF"), OutAt(ConnFloatArray, 6, 3)
    } },
    { 358, "Mult", { "rel", "low", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloatArray, 0, 1), InAt(ConnFloat, 0, 3), OutAt(ConnFloatArray, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 1.6, 0.8, 0.8, kWhite, 0.2), Line(1.6, 2.4, 0.8, -0.8, kWhite, 0.2)
    } },
    { 359, "Add", { "rel", "low", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloatArray, 0, 1), InAt(ConnFloat, 0, 3), OutAt(ConnFloatArray, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2, 0.8, 0, kWhite, 0.2), Line(2, 1.6, 0, 0.8, kWhite, 0.2)
    } },
    { 360, "Add", { "notool", "low", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloatArray, 0, 1), InAt(ConnFloatArray, 0, 3), OutAt(ConnFloatArray, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2, 0.8, 0, kWhite, 0.2), Line(2, 1.6, 0, 0.8, kWhite, 0.2)
    } },
    { 361, "GetAt", { "zq", "Audio" }, {
        Body(2, 6), In(0, ConnMemArray), In(1, ConnInt, 5, "index"), OutAt(ConnMem, 6, 3)
    } },
    { 362, "M2MA", { "zq", "Audio" }, {
        Body(2, 6), In(0, ConnMem), In(1, ConnInt, 5, "size"), OutAt(ConnMemArray, 6, 3)
    } },
    { 363, "Read", { "zq", "Audio" }, {
        Body(3, 6), In(0, ConnMemArray), In(1, ConnStream, 5, "WIndex"), In(2, ConnStream, 5, "Index"),
        OutAt(ConnStream, 6, 3)
    } },
    { 364, "WaveArray", { "rel", "Audio" }, {
        Body(9, 7), In(0, ConnInt, 5, "N"), In(1, ConnTrigger, 5, "Resize"), In(2, ConnTrigger, 5, "Del"),
        In(3, ConnInt, 5, "Index"), In(4, ConnString, 5, "Path"), In(5, ConnTrigger, 5, "Load"),
        In(6, ConnBoolean, 5, "Mono"), In(7, ConnTrigger, 5, "Clear"), In(8, ConnBoolean, 5, "NoSave"),
        OutAt(ConnMemArray, 7, 3), OutAt(ConnIntArray, 7, 5), OutAt(ConnIntArray, 7, 7), OutAt(ConnInt, 7, 9)
    } },
    { 365, "M to V", { "rel", "low", "Audio" }, {
        Body(7, 6), In(0, ConnMidi, 4, "MIDI"), In(1, ConnInt, 4, "Max"), In(2, ConnBoolean, 4, "Hold"),
        In(3, ConnBoolean, 4, "R-new"), In(4, ConnBoolean, 4, "R-old"), In(5, ConnBoolean, 4, "NoRpt"),
        In(6, ConnBoolean, 4, "NoSus"), OutAt(ConnVoices, 6, 3)
    } },
    { 366, "V to P", { "rel", "low", "Audio" }, {
        Body(7, 6), In(0, ConnVoices, 4, "Voices"), OutAt(ConnPoly, 6, 3), OutAt(ConnPoly, 6, 5),
        OutAt(ConnPoly, 6, 7), OutAt(ConnPolyBoolean, 6, 9), OutAt(ConnPoly, 6, 11), OutAt(ConnPoly, 6, 13),
        OutAt(ConnPoly, 6, 15)
    } },
    { 367, "Filter", { "zq", "Audio" }, {
        Body(2, 6), In(0, ConnMidi), In(1, ConnInt, 4, "Ch"), OutAt(ConnMidi, 6, 3)
    } },
    { 368, "down", { "zq", "Other" }, { Body(2, 6), In(0, ConnStream), OutAt(ConnStream, 6, 3) } },
    { 369, "delay", { "zq", "Delay" }, {
        Body(3, 6), In(0, ConnStream), In(1, ConnInt, 4, "max"), In(2, ConnStream, 4, "delay"),
        OutAt(ConnStream, 6, 3)
    } },
    { 370, "draw", { "zq", "Other" }, { Body(2, 6), In(0, ConnView), In(1, ConnString), OutAt(ConnView, 6, 3) } },
    { 371, "DHtml", { "zq", "Other" }, { Body(2, 6), In(0, ConnString), In(1, ConnTrigger) } },
    { 372, "Draw", { "rel", "Imagery" }, {
        Body(4, 5), In(0, ConnView), In(1, ConnArea, 4, "Area"), In(2, ConnBitmap, 4, "Bitmap"),
        In(3, ConnColourMatrix, 4, "CM"), OutAt(ConnView, 5, 3)
    } },
    { 373, "Matrix", { "rel", "Imagery" }, {
        Body(2, 5), In(0, ConnString, 4, "Matrix"), In(1, ConnTrigger, 4, "Parse"), OutAt(ConnColourMatrix, 5, 3),
        OutAt(ConnBoolean, 5, 5)
    } },
    { 374, "Set", { "rel", "GUI" }, {
        Body(4, 5), In(0, ConnColourMatrix, 4, "Matrix"), In(1, ConnInt, 4, "Row"), In(2, ConnInt, 4, "Col"),
        In(3, ConnFloat, 4, "Value"), OutAt(ConnColourMatrix, 5, 3)
    } },
    { 375, "GetPix", { "rel", "Imagery" }, {
        Body(4, 5), In(0, ConnBitmap), In(1, ConnInt, 2, "x"), In(2, ConnInt, 2, "y"), In(3, ConnTrigger, 3, "Get"),
        OutAt(ConnColour, 5, 3)
    } },
    { 376, "SetPix", { "rel", "Imagery" }, {
        Body(5, 5), In(0, ConnBitmap), In(1, ConnInt, 2, "x"), In(2, ConnInt, 2, "y"),
        In(3, ConnColour, 4, "Colour"), In(4, ConnTrigger, 3, "Set")
    } },
    { 377, "WriteB", { "zq", "Audio" }, {
        Body(3, 6), In(0, ConnMem), In(1, ConnPolyInt, 4, "Index"), In(2, ConnPolyInt, 4, "In"),
        OutAt(ConnPolyInt, 6, 3)
    } },
    { 378, "ReadB", { "zq", "Audio" }, {
        Body(3, 6), In(0, ConnMem), In(1, ConnInt, 4, "Index"), In(2, ConnTrigger), OutAt(ConnInt, 6, 3)
    } },
    { 379, "ReadB", { "zq", "Audio" }, {
        Body(2, 6), In(0, ConnMem), In(1, ConnStream, 4, "Index"), OutAt(ConnStream, 6, 3)
    } },
    { 380, "WriteB", { "zq", "Audio" }, {
        Body(4, 6), In(0, ConnMem), In(1, ConnInt, 4, "Index"), In(2, ConnInt, 4, "Byte"), In(3, ConnTrigger)
    } },
    { 400, "Props", { "rel", "Element" }, {
        Body(4, 5), In(0, ConnView), In(1, ConnFloat, 4, "x"), In(2, ConnFloat, 4, "y"),
        In(3, ConnBoolean, 4, "mouse"), OutAt(ConnView, 5, 3), OutAt(ConnFloat, 5, 5), OutAt(ConnFloat, 5, 7)
    } },
    { 401, "Link", { "rel", "low", "Element" }, {
        Bounds(-1, 0, 8, 2), InAt(ConnTemplate, 0, 1), FillRect(0, 0, 7, 2, { 255, 64, 64, 64 }),
        Text("Link", 1.2, 0.2, 0.2, 6, 1.6, { 255, 64, 64, 64 }, kWhite)
    } },
    { 402, "Link", { "rel", "low", "Element" }, {
        Bounds(0, 0, 8, 2), OutAt(ConnTemplate, 7, 1), FillRect(0, 0, 7, 2, { 255, 64, 64, 64 }),
        Text("Link", 1.2, 1.2, 0.2, 5, 1.6, { 255, 64, 64, 64 }, kWhite)
    } },
    { 403, "Colour", { "rel", "GUI" }, { Body(1, 5), OutAt(ConnColour, 5, 3) } },
    { 404, "LSwitch", { "notool", "GUI" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnColour, 0, 1), InAt(ConnColour, 0, 3), OutAt(ConnColour, 4, 2),
        Disc(1, 1, 2, kGreen), Text("L", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 405, "Developer", { "sup", "low", "Element" }, { Body(1, 7) } },
    { 406, "Boolean", { "rel", "low", "Element" }, { Edit(ConnBoolean, ConnBoolean) } },
    { 407, "Format", { "rel", "GUI" }, {
        Body(2, 6), In(0, ConnString, 5, "Value"), In(1, ConnString, 5, "Format"), OutAt(ConnString, 6, 3)
    } },
    { 408, "Index Selector", { "rel", "Flow" }, {
        Body(2, 12), In(0, ConnString, 5, "List"), In(1, ConnBoolean, 5, "Sort"), In(2, ConnString, 5, "Set"),
        OutAt(ConnInt, 12, 3), OutAt(ConnString, 12, 5)
    } },
    { 409, "Array", { "rel", "Audio" }, {
        Body(13, 6), In(0, ConnPreset), In(1, ConnInt, 4, "N"), In(2, ConnInt, 4, "Index"),
        In(3, ConnFloat, 4, "Value"), In(4, ConnString, 4, "Name"), In(5, ConnString, 4, "Disp"),
        In(6, ConnString, 4, "Label"), In(7, ConnBoolean, 4, "Auto"), In(8, ConnBoolean, 4, "Preset"),
        In(9, ConnFloat, 4, "Def"), In(10, ConnFloatArray, 4, "Array"), In(11, ConnTrigger, 4, "Reset"),
        In(12, ConnBoolean, 4, "Rec"), OutAt(ConnFloatArray, 6, 3), OutAt(ConnFloat, 6, 5), OutAt(ConnInt, 6, 7),
        OutAt(ConnTrigger, 6, 9), OutAt(ConnTrigger, 6, 11)
    } },
    { 410, "sin", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 411, "cos", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 412, "tan", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 413, "asin", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 414, "acos", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 415, "atan", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 416, "sinh", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 417, "cosh", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 418, "tanh", { "rel", "Maths" }, { Converter({ 255, 100, 90, 80 }, kWhite, ConnFloat, ConnFloat) } },
    { 419, "Out", { "rel", "low", "Element" }, { ModuleOut(ConnTemplate) } },
    { 420, "Area", { "rel", "GUI" }, { Body(1, 5), In(0, ConnView), OutAt(ConnArea, 5, 3) } },
    { 421, "Size", { "rel", "GUI" }, {
        Body(2, 5), In(0, ConnView), OutAt(ConnFloat, 5, 3), OutAt(ConnFloat, 5, 5)
    } },
    { 422, "Pixel", { "rel", "GUI" }, { Converter(kLabelGrey, kWhite, ConnFloat, ConnFloat) } },
    { 423, "Pixel", { "rel", "GUI" }, { Converter(kLabelGrey, kWhite, ConnArea, ConnArea) } },
    { 424, "Grid", { "rel", "GUI" }, { Converter(kLabelGrey, kWhite, ConnFloat, ConnFloat) } },
    { 425, "Grid", { "rel", "GUI" }, { Converter(kLabelGrey, kWhite, ConnArea, ConnArea) } },
    { 426, "Capture", { "sup", "GUI" }, {
        Body(3, 6), In(0, ConnMouse), In(1, ConnTrigger, 4, "Start"), In(2, ConnTrigger, 4, "Stop"),
        OutAt(ConnMouse, 6, 3)
    } },
    { 427, "VST", { "rel", "low", "novqhx", "Audio" }, {
        Body(8, 5), In(0, ConnInt, 4, "Type"), In(1, ConnString, 4, "Name"), In(2, ConnString, 4, "Vendor"),
        In(3, ConnInt, 4, "Ver"), In(4, ConnString, 4, "Folder"), In(5, ConnString, 4, "ID"),
        In(6, ConnBoolean, 4, "SSE"), In(7, ConnBoolean, 4, "Tables")
    } },
    { 428, "Clip", { "rel", "GUI" }, {
        Body(3, 6), In(0, ConnView), In(1, ConnArea, 5, "Area"), In(2, ConnInt, 5, "Mode"), OutAt(ConnView, 6, 3)
    } },
    { 429, "LMouse", { "rel", "GUI" }, { Body(1, 6), OutAt(ConnBoolean, 6, 3) } },
    { 430, "RMouse", { "rel", "GUI" }, { Body(1, 6), OutAt(ConnBoolean, 6, 3) } },
    { 431, "Ascii", { "rel", "String" }, { Converter(kLabelGrey, kWhite, ConnInt, ConnString) } },
    { 432, "Ascii", { "rel", "String" }, { Converter(kLabelGrey, kWhite, ConnString, ConnInt) } },
    { 433, "Extract", { "rel", "String" }, {
        Body(3, 6), In(0, ConnString), In(1, ConnInt, 5, "Pos"), In(2, ConnInt, 5, "Count"), OutAt(ConnString, 6, 3)
    } },
    { 434, "Len", { "rel", "String" }, { Converter(kLabelGrey, kWhite, ConnString, ConnInt) } },
    { 435, "Find", { "rel", "String" }, {
        Body(4, 6), In(0, ConnString), In(1, ConnString, 5, "Find"), In(2, ConnBoolean, 5, "Case"),
        In(3, ConnBoolean, 5, "Rev"), OutAt(ConnInt, 6, 3)
    } },
    { 436, "Split", { "rel", "String" }, {
        Body(2, 6), In(0, ConnString), In(1, ConnInt, 5, "Pos"), OutAt(ConnString, 6, 3), OutAt(ConnString, 6, 5)
    } },
    { 437, "Replace", { "rel", "String" }, {
        Body(3, 6), In(0, ConnString), In(1, ConnInt, 5, "Pos"), In(2, ConnString, 5, "Str"), OutAt(ConnString, 6, 3)
    } },
    { 438, "", { "rel", "String" }, { Converter(kLabelGrey, kWhite, ConnString, ConnStringArray) } },
    { 439, "", { "rel", "Maths" }, { Operator("&&", kGreen, kWhite, ConnBoolean, ConnBoolean) } },
    { 440, "", { "rel", "Maths" }, { Operator("Or", kGreen, kWhite, ConnBoolean, ConnBoolean) } },
    { 441, "", { "rel", "String" }, { Converter(kLabelGrey, kWhite, ConnStringArray, ConnString) } },
    { 442, "block", { "sup", "GUI" }, { Converter(kLabelGrey, kWhite, ConnView, ConnView) } },
    { 443, "Fonts", { "rel", "System" }, {
        Body(3, 6), In(0, ConnTrigger, 4, "Update"), OutAt(ConnStringArray, 6, 3), OutAt(ConnString, 6, 5),
        OutAt(ConnInt, 6, 7)
    } },
    { 444, "SSelect", { "sup", "Flow" }, {
        Bounds(-1, 0, 8, 7), InAt(ConnInt, 0, 3), InAt(ConnTemplate, 0, 5), OutAt(ConnTemplate, 6, 3),
        RoundRect(0, 0, 6, 1.5, kWhite), Text("SSelect", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack)
    } },
    { 445, "CWave", { "wv", "Audio" }, {
        Body(4, 6), In(0, ConnString, 4, "Path"), In(1, ConnTrigger, 4, "Load"), OutAt(ConnMemStereo, 6, 3),
        OutAt(ConnInt, 6, 5), OutAt(ConnInt, 6, 7)
    } },
};

}

// The result is a read-only view of the table, not a copy, and it stays valid for the whole run
// because the rows have static storage. They are constexpr, so they are set before any dynamic
// initialisation and this can be called from another file's static initialiser. Look rows up by
// their id, not by position or name. Ids 141 to 380 fill positions 0 to 239, so id 400 sits at
// position 240, while 400 - 141 would give 259. Names repeat ("GetAt" is used by 270, 273 and 337,
// among others) and many operator rows have an empty one.
std::span<const CKindRow> ThirdTableRows()
{
    // The array converts to a span that takes its length from the array type: 240 rows up to id
    // 380 plus 46 from id 400 make 286. A row added to the table is therefore counted with no size
    // to update here. This works only while s_rows stays a true array; a bare pointer to the rows
    // would carry no length. The array's name is local to this file through the unnamed namespace,
    // so other files reach the rows through this return value.
    return s_rows;
}
