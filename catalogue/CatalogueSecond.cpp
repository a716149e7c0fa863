// The second catalogue table: the kinds of type ids 446 to 661 (with gaps),
// 1000 to 1063 and 1110. Steps: CatalogueRow.h.
#include "catalogue/CatalogueRow.h"

namespace
{

using namespace KindSteps;

// Type ids and connector order are stored in schematic files (links name
// connectors by index): never renumber, reorder or drop a connector.
constexpr CKindRow s_rows[] =
{
    { 446, "LinGrad", { "rel", "GUI" }, {
        Body(6, 6), In(0, ConnView), In(1, ConnArea, 4, "area"), In(2, ConnString, 4, "shape"),
        In(3, ConnColour, 4, "col1"), In(4, ConnColour, 4, "col2"), In(5, ConnFloat, 4, "angle"),
        OutAt(ConnView, 6, 3)
    } },
    { 447, "SunGrad", { "rel", "GUI" }, {
        Body(9, 6), In(0, ConnView), In(1, ConnArea, 4, "area"), In(2, ConnString, 4, "shape"),
        In(3, ConnColour, 4, "centre"), In(4, ConnColour, 4, "bndry"), In(5, ConnFloat, 4, "cen x"),
        In(6, ConnFloat, 4, "cen y"), In(7, ConnFloat, 4.5, "H focus"), In(8, ConnFloat, 4.5, "V focus"),
        OutAt(ConnView, 6, 3)
    } },
    { 448, "Mipmap", { "tz", "Audio" }, {
        Body(6, 6), In(0, ConnMem), In(1, ConnInt, 4, "size"), In(2, ConnFloat, 4, "maxc"),
        In(3, ConnFloat, 4, "mmpo"), In(4, ConnInt, 4, "stack"), In(5, ConnBoolean, 4, "temp"),
        OutAt(ConnMemArray, 6, 3), OutAt(ConnInt, 6, 5)
    } },
    { 449, "History", { "tz", "Maths" }, {
        Body(4, 6), In(0, ConnInt, 4, "Size"), In(1, ConnFloat, 4, "Value"), In(2, ConnTrigger, 4, "Add"),
        In(3, ConnBoolean, 4, "Rev"), OutAt(ConnFloatArray, 6, 3)
    } },
    { 450, "LSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloatArray, 0, 1), InAt(ConnFloatArray, 0, 3), OutAt(ConnFloatArray, 4, 2),
        Disc(1, 1, 2, kGreen), Text("L", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 451, "Read", { "rel", "Audio" }, {
        Body(2, 6), In(0, ConnMem), In(1, ConnStream, 4, "Index"), OutAt(ConnStream, 6, 3), OutAt(ConnStream, 6, 5)
    } },
    { 452, "Read", { "rel", "Audio" }, {
        Body(3, 6), In(0, ConnMemArray), In(1, ConnStream, 4.5, "WIndex"), In(2, ConnStream, 4, "Index"),
        OutAt(ConnStream, 6, 3), OutAt(ConnStream, 6, 5)
    } },
    { 453, "Comp", { "rel", "low", "Audio" }, { Body(1, 6), In(0, ConnInt, 4, "Delay") } },
    { 454, "Shift", { "rel", "low", "Maths" }, {
        Body(3, 6), In(0, ConnFloatArray, 4, "Array"), In(1, ConnInt, 4, "Shift"), In(2, ConnTrigger, 4, "DoIt"),
        OutAt(ConnFloatArray, 6, 3)
    } },
    { 455, "WebURL", { "rel", "System" }, {
        Body(2, 6), In(0, ConnString, 4, "URL"), In(1, ConnTrigger, 4, "DoIt")
    } },
    { 456, "Folder", { "rel", "low", "novqhx", "Audio" }, {
        Body(1, 6), In(0, ConnString, 4, "Test", "Folder to use while testing inside the main application"),
        OutAt(ConnString, 6, 3, "Folder where the plugin or exe is installed")
    } },
    { 457, "ArrMem", { "rel", "Audio" }, { Body(1, 6), In(0, ConnFloatArray, 4, "Array"), OutAt(ConnMem, 6, 3) } },
    { 458, "ArrMem", { "rel", "Audio" }, { Body(1, 6), In(0, ConnIntArray, 4, "Array"), OutAt(ConnMem, 6, 3) } },
    { 459, "Tick40", { "sup", "System" }, { Body(1, 6), OutAt(ConnTrigger, 6, 3) } },
    { 460, "Tick100", { "rel", "System" }, { Body(1, 6), OutAt(ConnTrigger, 6, 3) } },
    { 461, "ADSR", { "notool", "low", "Audio" }, {
        Body(7, 6), In(0, ConnInt, 4, "A", "Attack duration (samples)"),
        In(1, ConnInt, 4, "D", "Decay duration (samples)"), In(2, ConnFloat, 4, "S", "Sustain level (0-1)"),
        In(3, ConnInt, 4, "R", "Release duration (samples)"),
        In(4, ConnBoolean, 4, "Hold", "Hold the sound until after release"),
        In(5, ConnStreamBoolean, 4, "Gate", "Controls the on/off state of the ADSR, automatic if not used (opt)"),
        In(6, ConnStreamBoolean, 4, "Trig", "Triggers the attack phase on transition to true (opt)"),
        OutAt(ConnStream, 6, 3), OutAt(ConnStream, 6, 5, "Stage (1=A,2=D,3=S,4=R)")
    } },
    { 462, "SR", { "rel", "low", "Audio" }, {
        Body(4, 6), In(0, ConnFloat, 4, "S"), In(1, ConnInt, 4, "R"), In(2, ConnBoolean, 4, "Hold"),
        In(3, ConnStream, 4, "Gate"), OutAt(ConnStream, 6, 3)
    } },
    { 463, "D", { "rel", "low", "Audio" }, {
        Body(3, 6), In(0, ConnInt, 4, "D"), In(1, ConnBoolean, 4, "Hold"), In(2, ConnStream, 4, "Gate"),
        OutAt(ConnStream, 6, 3)
    } },
    { 467, "PPQPos", { "rel", "low", "Audio" }, { Body(1, 6), OutAt(ConnStream, 6, 3) } },
    { 468, "BarStart", { "rel", "low", "novqhx", "Audio" }, {
        Body(1, 6), OutAt(ConnStream, 6, 3, "Bar start position")
    } },
    { 469, "TimeSig", { "rel", "low", "Audio" }, { Body(2, 6), OutAt(ConnStream, 6, 3), OutAt(ConnStream, 6, 5) } },
    { 470, "Tempo", { "rel", "low", "Audio" }, { Body(1, 6), OutAt(ConnStream, 6, 3) } },
    { 471, "Playing", { "rel", "low", "Audio" }, { Body(1, 6), OutAt(ConnStream, 6, 3) } },
    { 472, "SampRate", { "rel", "low", "Audio" }, { Body(1, 7), OutAt(ConnFloat, 7, 3) } },
    { 473, "Offline", { "rel", "low", "novqhx", "Audio" }, {
        Body(1, 6), OutAt(ConnBoolean, 6, 3, "True if host is in offline mode")
    } },
    { 474, "Tempo", { "rel", "low", "Audio" }, { Body(1, 6), OutAt(ConnFloat, 6, 3) } },
    { 475, "Playing", { "rel", "low", "Audio" }, {
        Body(2, 6), OutAt(ConnBoolean, 6, 3, "True if host is playing, False otherwise"),
        OutAt(ConnValue, 6, 5, "True if host is playing, False otherwise")
    } },
    { 476, "EdOpen", { "rel", "low", "Audio" }, { Body(1, 6), OutAt(ConnBoolean, 6, 3) } },
    { 477, "NoDraw", { "tz", "low", "GUI" }, { Body(1, 6), OutAt(ConnBoolean, 6, 3) } },
    { 478, "Limit", { "rel", "low", "Flow" }, { Converter(kLabelGrey, kWhite, ConnTrigger, ConnTrigger) } },
    { 479, "FFT", { "rel", "Maths" }, {
        Body(2, 6), In(0, ConnFloatArray, 4, "Real"), In(1, ConnFloatArray, 4, "Img"), OutAt(ConnFloatArray, 6, 3),
        OutAt(ConnFloatArray, 6, 5)
    } },
    { 480, "iFFT", { "rel", "Maths" }, {
        Body(2, 6), In(0, ConnFloatArray, 4, "Real"), In(1, ConnFloatArray, 4, "Img"), OutAt(ConnFloatArray, 6, 3),
        OutAt(ConnFloatArray, 6, 5)
    } },
    { 481, "Env", { "rel", "low", "Audio" }, {
        Body(2, 6), In(0, ConnStreamBoolean, 4, "End"), In(1, ConnBoolean, 4, "Hold"), OutAt(ConnStream, 6, 3),
        OutAt(ConnStreamBoolean, 6, 5)
    } },
    { 482, "ReadN", { "qk", "Audio" }, {
        Body(2, 6), In(0, ConnMem), In(1, ConnPolyInt, 4, "Index"), OutAt(ConnPolyInt, 6, 3),
        OutAt(ConnPolyInt, 6, 5)
    } },
    { 483, "Rand", { "rel", "Maths" }, {
        Body(2, 6), In(0, ConnTrigger, 4, "Get"), In(1, ConnInt, 4, "Seed"), OutAt(ConnInt, 6, 3)
    } },
    { 484, "Time", { "rel", "System" }, {
        Body(8, 6), In(0, ConnTrigger, 4, "Get"), OutAt(ConnInt, 6, 3), OutAt(ConnInt, 6, 5), OutAt(ConnInt, 6, 7),
        OutAt(ConnInt, 6, 9), OutAt(ConnInt, 6, 11), OutAt(ConnInt, 6, 13), OutAt(ConnInt, 6, 15),
        OutAt(ConnInt, 6, 17)
    } },
    { 485, "FullScr", { "rel", "System" }, { Body(1, 6), In(0, ConnTrigger, 4.5, "Toggle") } },
    { 486, "Voices", { "vqhx", "External" }, {
        Body(6, 6), In(0, ConnTrigger), In(1, ConnInt, 4, "Max", "Maximum number of voices"),
        In(2, ConnBoolean, 4, "Hold", "Hold stolen notes for returning later"),
        In(3, ConnBoolean, 4, "R-new", "Retrigger when stealing a voice"),
        In(4, ConnBoolean, 4, "R-old", "Retrigger when returning a stolen voice"),
        In(5, ConnBoolean, 4, "", "Use a new voice when triggering a note that is already playing"),
        OutAt(ConnVoices, 6, 3, "Voices")
    } },
    { 487, "Audio Out", { "vqhx", "External" }, {
        Body(2, 8), In(0, ConnMono, 4, "Left"), In(1, ConnMono, 4, "Right"), OutAt(ConnString, 8, 3)
    } },
    { 488, "Layer", { "tz", "Audio" }, {
        Body(6, 6), In(0, ConnVoices), In(1, ConnIntArray, 4, "LoKey"), In(2, ConnIntArray, 4, "HiKey"),
        In(3, ConnIntArray, 4, "LoVel"), In(4, ConnIntArray, 4, "HiVel"), In(5, ConnIntArray, 4, "Tags"),
        OutAt(ConnVoices, 6, 3)
    } },
    { 489, "SFZ", { "rel", "Audio" }, {
        Body(2, 6), In(0, ConnString, 4, "Path"), In(1, ConnTrigger, 4, "Load"), OutAt(ConnInt, 6, 3),
        OutAt(ConnBus, 6, 5)
    } },
    { 490, "ArrMem", { "tz", "Audio" }, { Body(1, 6), In(0, ConnIntArray, 4, "Array"), OutAt(ConnMem, 6, 3) } },
    { 491, "ReadI", { "tz", "Audio" }, {
        Body(2, 6), In(0, ConnMem), In(1, ConnPolyInt, 4, "Index"), OutAt(ConnPolyInt, 6, 3)
    } },
    { 492, "Multi", { "rel", "low", "Audio" }, {
        Body(11, 6), In(0, ConnMidi, 4, "MIDI"), In(1, ConnInt, 4, "Max"), In(2, ConnIntArray, 4, "LoKey"),
        In(3, ConnIntArray, 4, "HiKey"), In(4, ConnIntArray, 4, "LoVel"), In(5, ConnIntArray, 4, "HiVel"),
        In(6, ConnBoolean, 4, "Hold"), In(7, ConnBoolean, 4, "R-new"), In(8, ConnBoolean, 4, "R-old"),
        In(9, ConnBoolean, 4, "NoRpt"), In(10, ConnBoolean, 4.5, "NoSus"), OutAt(ConnVoices, 6, 3)
    } },
    { 493, "Find", { "rel", "String" }, {
        Body(4, 6), In(0, ConnStringArray), In(1, ConnString, 4, "Find"), In(2, ConnBoolean, 4, "Case"),
        In(3, ConnBoolean, 4, "Rev"), OutAt(ConnInt, 6, 3)
    } },
    { 494, "Split", { "rel", "String" }, {
        Body(2, 6), In(0, ConnStringArray), In(1, ConnInt, 4, "Pos"), OutAt(ConnStringArray, 6, 3),
        OutAt(ConnStringArray, 6, 5)
    } },
    { 495, "TimeSig", { "rel", "low", "Audio" }, { Body(2, 6), OutAt(ConnFloat, 6, 3), OutAt(ConnFloat, 6, 5) } },
    { 496, "TSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloatArray, 0, 1), InAt(ConnTrigger, 0, 3), OutAt(ConnFloatArray, 4, 2),
        Disc(1, 1, 2, kGreen), Text("T", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 497, "TSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnIntArray, 0, 1), InAt(ConnTrigger, 0, 3), OutAt(ConnIntArray, 4, 2),
        Disc(1, 1, 2, kGreen), Text("T", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 498, "TSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStringArray, 0, 1), InAt(ConnTrigger, 0, 3), OutAt(ConnStringArray, 4, 2),
        Disc(1, 1, 2, kGreen), Text("T", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 499, "MOver", { "rel", "GUI" }, {
        Body(2, 6), In(0, ConnMouse), In(1, ConnArea, 4, "Area"), OutAt(ConnBoolean, 6, 3)
    } },
    { 500, "Audio In", { "vqhxe", "External" }, {
        Body(2, 8), Text("Left", 0.8, 1.3, 2.2, 6, 1.6, kLabelGrey, kWhite, 0),
        Text("Right", 0.8, 1.3, 4.2, 6, 1.6, kLabelGrey, kWhite, 0), OutAt(ConnMono, 8, 3, "Left"),
        OutAt(ConnMono, 8, 5, "Right")
    } },
    { 501, "ClearAudio", { "rel", "Audio" }, { Body(1, 7), In(0, ConnTrigger, 4, "Clear") } },
    { 502, "Mult", { "notool", "low", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloatArray, 0, 1), InAt(ConnFloatArray, 0, 3), OutAt(ConnFloatArray, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 1.6, 0.8, 0.8, kWhite, 0.2), Line(1.6, 2.4, 0.8, -0.8, kWhite, 0.2)
    } },
    { 503, "MagPhase", { "rel", "Maths" }, {
        Body(2, 7), In(0, ConnFloatArray, 4, "Real"), In(1, ConnFloatArray, 4, "Img"), OutAt(ConnFloatArray, 7, 3),
        OutAt(ConnFloatArray, 7, 5)
    } },
    { 504, "RealImg", { "rel", "Maths" }, {
        Body(2, 6), In(0, ConnFloatArray, 4, "Mag"), In(1, ConnFloatArray, 4, "Phase"), OutAt(ConnFloatArray, 6, 3),
        OutAt(ConnFloatArray, 6, 5)
    } },
    { 505, "SysexStr", { "rel", "low", "Audio" }, {
        Body(2, 6), In(0, ConnMidi, 4, "sysex"), OutAt(ConnString, 6, 3), OutAt(ConnTrigger, 6, 5)
    } },
    { 506, "StrSysex", { "rel", "low", "Audio" }, {
        Body(2, 6), In(0, ConnString, 4, "sysex"), In(1, ConnTrigger, 4, "doIt"), OutAt(ConnMidi, 6, 3)
    } },
    { 507, "", { "rel", "Maths" }, { Operator("&&", kGreen, kWhite, ConnInt, ConnInt) } },
    { 508, "", { "rel", "Maths" }, { Operator("<<", kGreen, kWhite, ConnInt, ConnInt) } },
    { 509, "", { "rel", "Maths" }, { Operator(">>", kGreen, kWhite, ConnInt, ConnInt) } },
    { 510, "Hex", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnInt, ConnString) } },
    { 511, "Dec", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnString, ConnInt) } },
    { 512, "MIDI In Sel", { "rel", "low", "Audio" }, {
        Body(3, 7), In(0, ConnInt, 4.5, "Device"), OutAt(ConnMidi, 7, 3), OutAt(ConnInt, 7, 5),
        OutAt(ConnTrigger, 7, 7)
    } },
    { 513, "MIDI Out", { "rel", "low", "Audio" }, {
        Body(2, 8, "MIDI Out Sel"), In(0, ConnMidi, 4, "MIDI", "Midi to send to selected device"),
        In(1, ConnInt, 4.5, "Device", "Index of device you want or -1 for no device"),
        OutAt(ConnInt, 8, 3, "Currently selected device"),
        OutAt(ConnTrigger, 8, 5, "Trigger when the chosen device is already in use")
    } },
    { 514, "InDevs", { "rel", "Audio" }, {
        Body(3, 6), OutAt(ConnInt, 6, 3), OutAt(ConnStringArray, 6, 5), OutAt(ConnIntArray, 6, 7)
    } },
    { 515, "OutDevs", { "rel", "Audio" }, {
        Body(3, 6), OutAt(ConnInt, 6, 3), OutAt(ConnStringArray, 6, 5), OutAt(ConnIntArray, 6, 7)
    } },
    { 516, "GetPort", { "vqhx", "Audio" }, {
        Body(1, 6), In(0, ConnMidi, 4, "MIDI", "Midi to extract port data from"),
        OutAt(ConnInt, 6, 3, "Port number or -1 if no port information is present")
    } },
    { 517, "FiltPort", { "vqhx", "Audio" }, {
        Body(2, 6), In(0, ConnMidi, 4, "MIDI", "Midi data to filter"),
        In(1, ConnInt, 4, "Port", "Port number to filter on"),
        OutAt(ConnMidi, 6, 3, "Filtered MIDI for the selected port only")
    } },
    { 518, "SetPort", { "vqhx", "Audio" }, {
        Body(2, 6), In(0, ConnMidi, 4, "MIDI", "Midi data you want to change"),
        In(1, ConnInt, 4, "Port", "Port number to set for the MIDI data"),
        OutAt(ConnMidi, 6, 3, "New MIDI data now associated with the new port")
    } },
    { 519, "DCounter", { "sup", "Maths" }, {
        Body(2, 6), In(0, ConnStream), OutAt(ConnStream, 6, 3), OutAt(ConnStream, 6, 5)
    } },
    { 520, "2Double", { "rel", "DSP" }, { Body(1, 6), In(0, ConnStream), OutAt(ConnStreamDouble, 6, 3) } },
    { 521, "2Stream", { "rel", "DSP" }, { Body(1, 6), In(0, ConnStreamDouble), OutAt(ConnStream, 6, 3) } },
    { 522, "DoubleAdd", { "rel", "DSP" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStreamDouble, 0, 1), InAt(ConnStreamDouble, 0, 3),
        OutAt(ConnStreamDouble, 4, 2), Disc(1, 1, 2, kWhite), Line(1.6, 2, 0.8, 0, kBlue, 0.2),
        Line(2, 1.6, 0, 0.8, kBlue, 0.2)
    } },
    { 523, "Round", { "rel", "DSP" }, { Body(1, 6), In(0, ConnStreamDouble), OutAt(ConnStreamDouble, 6, 3) } },
    { 524, "DoubleSub", { "rel", "DSP" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStreamDouble, 0, 1), InAt(ConnStreamDouble, 0, 3),
        OutAt(ConnStreamDouble, 4, 2), Disc(1, 1, 2, kWhite), Line(1.6, 2, 0.8, 0, kBlue, 0.2)
    } },
    { 525, "DoubleMult", { "rel", "DSP" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStreamDouble, 0, 1), InAt(ConnStreamDouble, 0, 3),
        OutAt(ConnStreamDouble, 4, 2), Disc(1, 1, 2, kWhite), Line(1.6, 1.6, 0.8, 0.8, kBlue, 0.2),
        Line(1.6, 2.4, 0.8, -0.8, kBlue, 0.2)
    } },
    { 526, "MirevalStudio", { "vqhx", "Element" }, {
        Body(1, 7), In(0, ConnBoolean, 4, "Hide", "Whether to hide module in Mireval Studio")
    } },
    { 527, "Table", { "rel", "Audio" }, {
        Body(3, 6), In(0, ConnFloatArray), In(1, ConnTrigger, 4, "create"), In(2, ConnBoolean, 4, "DC"),
        OutAt(ConnMem, 6, 3), OutAt(ConnTrigger, 6, 5)
    } },
    { 528, "Read", { "rel", "Audio" }, {
        Body(4, 6), In(0, ConnStream, 4, "Freq"), In(1, ConnStream, 4, "Phase"), In(2, ConnMem, 4, "Table"),
        In(3, ConnStreamBoolean, 4, "Sync"), OutAt(ConnStream, 6, 3)
    } },
    { 529, "Resample", { "rel", "Maths" }, {
        Body(4, 7), In(0, ConnFloatArray), In(1, ConnInt, 4, "N"), In(2, ConnInt, 4, "Interp"),
        In(3, ConnBoolean, 4, "Smth"), OutAt(ConnFloatArray, 7, 3)
    } },
    { 530, "MAC", { "rel", "System" }, { Body(1, 6), In(0, ConnTrigger, 4, "Get"), OutAt(ConnString, 6, 3) } },
    { 531, "HDSerial", { "rel", "System" }, { Body(1, 6), In(0, ConnTrigger, 4, "Get"), OutAt(ConnString, 6, 3) } },
    { 532, "ReadH", { "rel", "Audio" }, {
        Body(3, 6), In(0, ConnMem), In(1, ConnStream, 4, "Index"), In(2, ConnInt, 4, "Hop"), OutAt(ConnStream, 6, 3),
        OutAt(ConnStream, 6, 5)
    } },
    { 533, "Glide", { "tz", "Maths" }, {
        Body(2, 6), In(0, ConnStream, 4, "In"), In(1, ConnStream, 4, "Glide"), OutAt(ConnStream, 6, 3)
    } },
    { 534, "Dezip", { "sup", "Audio" }, {
        Body(2, 6), In(0, ConnStream, 4, "In"), In(1, ConnFloat, 4, "Dur", "Smoothing duration in millisecs"),
        OutAt(ConnStream, 6, 3, "Out")
    } },
    { 535, "De-zip", { "rel", "low", "Audio" }, {
        Body(2, 6), In(0, ConnStream, 4, "In"), In(1, ConnFloat, 4, "Dur"), OutAt(ConnStream, 6, 3)
    } },
    { 536, "String", { "rel", "Audio" }, {
        Body(4, 6), In(0, ConnPreset), In(1, ConnString), In(2, ConnString, 4, "Name"), In(3, ConnString, 4, "Def"),
        OutAt(ConnString, 6, 3), OutAt(ConnTrigger, 6, 5), OutAt(ConnTrigger, 6, 7)
    } },
    { 537, "SetArray", { "beta", "Audio" }, {
        Body(7, 7), In(0, ConnInt, 4, "N", "Number of waves in the array"),
        In(1, ConnTrigger, 4.5, "Resize", "Sets the size to N"),
        In(2, ConnTrigger, 4, "Del", "Deletes wave at current index"),
        In(3, ConnInt, 4, "Index", "Index of current wave"), In(4, ConnMem, 4, "Wave", "A wave to add to the array"),
        In(5, ConnTrigger, 4, "Add", "Copies the wave to the given index"),
        In(6, ConnBoolean, 4, "Mono", "WARNING converts all waves to mono or stereo"), OutAt(ConnMemArray, 7, 3),
        OutAt(ConnIntArray, 7, 5, "Number of samples per channel (per wave)"),
        OutAt(ConnInt, 7, 7, "Number of channels")
    } },
    { 538, "Controller", { "vqhx", "External" }, {
        Body(2, 7), In(0, ConnString, 4, "Name", "Name for the controller"),
        In(1, ConnFloat, 4, "Value", "Value to set the controller (0-1)")
    } },
    { 539, "SaveWave", { "rel", "Audio" }, {
        Body(5, 7), In(0, ConnMem), In(1, ConnTrigger, 4, "Save"), In(2, ConnString, 4, "Path"),
        In(3, ConnInt, 4, "Rate"), In(4, ConnString, 4.5, "Format")
    } },
    { 540, "1st", { "tz", "Audio" }, { Converter(kLabelGrey, kWhite, ConnPoly, ConnMono) } },
    { 541, "Matrix", { "tz", "Flow" }, {
        Bounds(-1, 0, 8, 7), RoundRect(0, 0, 6, 1.5, kWhite), Text("Matrix", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack),
        In(0, ConnString, 4, "", "Connections"), In(1, ConnTemplate), Out(0, ConnTemplate, 3)
    } },
    { 544, "SysFolders", { "rel", "System" }, {
        Body(3, 7), In(2, ConnInt, 0, "", "CSIDL (constant special item ID list) of the folder you require"),
        Out(0, ConnString, 2.8, "Docs", "Documents Folder"),
        Out(1, ConnString, 1.3, "AppData", "Application Data Folder"),
        Out(2, ConnString, 1.8, "Custom", "Custom folder represented by the supplied CSIDL (constant special item ID list)")
    } },
    { 545, "AudioDevs", { "rel", "System" }, { Body(2, 7), OutAt(ConnInt, 7, 3), OutAt(ConnStringArray, 7, 5) } },
    { 546, "AudioSelect", { "rel", "System" }, { Body(1, 8), In(0, ConnInt, 4.5, "Device"), OutAt(ConnInt, 8, 3) } },
    { 547, "Abs", { "rel", "Maths" }, {
        Bounds(-1, 0, 7, 4), InAt(ConnFloatArray, 0, 2), OutAt(ConnFloatArray, 5, 2),
        Text("Abs", 0.8, 0, 1, 5, 1, kLabelGrey, kWhite)
    } },
    { 548, "Sub", { "rel", "low", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloatArray, 0, 1), InAt(ConnFloat, 0, 3), OutAt(ConnFloatArray, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2, 0.8, 0, kWhite, 0.2)
    } },
    { 549, "Sub", { "notool", "low", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnFloatArray, 0, 1), InAt(ConnFloatArray, 0, 3), OutAt(ConnFloatArray, 4, 2),
        Disc(1, 1, 2, kGreen), Line(1.6, 2, 0.8, 0, kWhite, 0.2)
    } },
    { 550, "Min", { "rel", "Maths" }, {
        Body(2, 6), In(0, ConnFloatArray), OutAt(ConnInt, 6, 3), OutAt(ConnFloat, 6, 5)
    } },
    { 551, "AfterDup", { "rel", "Element" }, { Body(1, 6), OutAt(ConnTrigger, 6, 3) } },
    { 552, "DS In", { "rel", "novqhx", "External" }, { Body(2, 6) } },
    { 553, "Graph", { "rel", "DSP" }, {
        Body(4, 6), In(0, ConnMono, 4, "1"), In(1, ConnMono, 4, "2"), In(2, ConnInt, 4, "NS"),
        In(3, ConnTrigger, 4, "Get"), OutAt(ConnFloatArray, 6, 3), OutAt(ConnFloatArray, 6, 5)
    } },
    { 554, "Graph", { "rel", "DSP" }, {
        Body(6, 6), In(0, ConnMono, 4, "1"), In(1, ConnMono, 4, "2"), In(2, ConnMono, 4, "3"),
        In(3, ConnMono, 4, "4"), In(4, ConnInt, 4, "NS"), In(5, ConnTrigger, 4, "Get"), OutAt(ConnFloatArray, 6, 3),
        OutAt(ConnFloatArray, 6, 5), OutAt(ConnFloatArray, 6, 7), OutAt(ConnFloatArray, 6, 9)
    } },
    { 555, "Graph", { "rel", "DSP" }, {
        Body(10, 6), In(0, ConnMono, 4, "1"), In(1, ConnMono, 4, "2"), In(2, ConnMono, 4, "3"),
        In(3, ConnMono, 4, "4"), In(4, ConnMono, 4, "5"), In(5, ConnMono, 4, "6"), In(6, ConnMono, 4, "7"),
        In(7, ConnMono, 4, "8"), In(8, ConnInt, 4, "NS"), In(9, ConnTrigger, 4, "Get"), OutAt(ConnFloatArray, 6, 3),
        OutAt(ConnFloatArray, 6, 5), OutAt(ConnFloatArray, 6, 7), OutAt(ConnFloatArray, 6, 9),
        OutAt(ConnFloatArray, 6, 11), OutAt(ConnFloatArray, 6, 13), OutAt(ConnFloatArray, 6, 15),
        OutAt(ConnFloatArray, 6, 17)
    } },
    { 556, "SetRate", { "rel", "novqhx", "Audio" }, {
        Body(2, 6), In(0, ConnInt, 4, "Rate", "Sample rate (samples/sec)"),
        In(1, ConnTrigger, 4, "Set", "Trigger to set the rate"),
        OutAt(ConnTrigger, 6, 3, "Trigger if reuired rate couldn't be set exactly")
    } },
    { 557, "ExeZoom", { "rel", "System" }, { Body(2, 7), In(0, ConnInt, 4, "Zoom"), In(1, ConnTrigger, 4, "DoIt") } },
    { 558, "ExeQuit", { "rel", "System" }, { Body(1, 6), In(0, ConnTrigger, 4, "Quit") } },
    { 559, "Queue", { "rel", "low", "Maths" }, {
        Body(4, 8), In(0, ConnFloat, 3.3, "In"), In(1, ConnTrigger, 4, "Push"), In(2, ConnTrigger, 4, "Pop"),
        In(3, ConnTrigger, 4, "Clear"), Out(0, ConnFloat, 4.3, "Top"), Out(1, ConnInt, 5.3, "N"),
        Out(2, ConnFloatArray, 5.3, "All")
    } },
    { 560, "Mem2FA", { "rel", "Audio" }, { Body(1, 6), In(0, ConnMem), OutAt(ConnFloatArray, 6, 3) } },
    { 561, "TrigStop", { "notool", "Flow" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnString, 0, 1), OutAt(ConnString, 5, 1),
        Text(">>>", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 562, "TrigStop", { "notool", "Flow" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnInt, 0, 1), OutAt(ConnInt, 5, 1),
        Text(">>>", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 563, "TrigStop", { "notool", "Flow" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnBoolean, 0, 1), OutAt(ConnBoolean, 5, 1),
        Text(">>>", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 564, "PhIK 0/16/16", { "rel", "External" }, {
        Body(18, 9), In(0, ConnTrigger, 4, "Start", "Starts communications with the board"),
        In(1, ConnString, 4, "Conn", "Connection string, blank or unique id of the board or server/IP settings"),
        In(2, ConnBoolean, 4, "0", "Digital output 0"), In(3, ConnBoolean, 4, "1", "Digital output 1"),
        In(4, ConnBoolean, 4, "2", "Digital output 2"), In(5, ConnBoolean, 4, "3", "Digital output 3"),
        In(6, ConnBoolean, 4, "4", "Digital output 4"), In(7, ConnBoolean, 4, "5", "Digital output 5"),
        In(8, ConnBoolean, 4, "6", "Digital output 6"), In(9, ConnBoolean, 4, "7", "Digital output 7"),
        In(10, ConnBoolean, 4, "8", "Digital output 8"), In(11, ConnBoolean, 4, "9", "Digital output 9"),
        In(12, ConnBoolean, 4, "10", "Digital output 10"), In(13, ConnBoolean, 4, "11", "Digital output 11"),
        In(14, ConnBoolean, 4, "12", "Digital output 12"), In(15, ConnBoolean, 4, "13", "Digital output 13"),
        In(16, ConnBoolean, 4, "14", "Digital output 14"), In(17, ConnBoolean, 4, "15", "Digital output 15"),
        Out(0, ConnBoolean, 5.8, "On", "Connected"), Out(2, ConnBoolean, 6.3, "0", "Digital input 0"),
        Out(3, ConnBoolean, 6.3, "1", "Digital input 1"), Out(4, ConnBoolean, 6.3, "2", "Digital input 2"),
        Out(5, ConnBoolean, 6.3, "3", "Digital input 3"), Out(6, ConnBoolean, 6.3, "4", "Digital input 4"),
        Out(7, ConnBoolean, 6.3, "5", "Digital input 5"), Out(8, ConnBoolean, 6.3, "6", "Digital input 6"),
        Out(9, ConnBoolean, 6.3, "7", "Digital input 7"), Out(10, ConnBoolean, 6.3, "8", "Digital input 8"),
        Out(11, ConnBoolean, 6.3, "9", "Digital input 9"), Out(12, ConnBoolean, 6.3, "10", "Digital input 10"),
        Out(13, ConnBoolean, 6.3, "11", "Digital input 11"), Out(14, ConnBoolean, 6.3, "12", "Digital input 12"),
        Out(15, ConnBoolean, 6.3, "13", "Digital input 13"), Out(16, ConnBoolean, 6.3, "14", "Digital input 14"),
        Out(17, ConnBoolean, 6.3, "15", "Digital input 15")
    } },
    { 565, "PhIK 0/0/8", { "rel", "External" }, {
        Body(10, 8), In(0, ConnTrigger, 3.8, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnBoolean, 4, "0"),
        In(3, ConnBoolean, 4, "1"), In(4, ConnBoolean, 4, "2"), In(5, ConnBoolean, 4, "3"),
        In(6, ConnBoolean, 4, "4"), In(7, ConnBoolean, 4, "5"), In(8, ConnBoolean, 4, "6"),
        In(9, ConnBoolean, 4, "7"), Out(0, ConnBoolean, 4.8, "On")
    } },
    { 566, "PhIK 0/0/4", { "rel", "External" }, {
        Body(6, 8), In(0, ConnTrigger, 3.8, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnBoolean, 4, "0"),
        In(3, ConnBoolean, 4, "1"), In(4, ConnBoolean, 4, "2"), In(5, ConnBoolean, 4, "3"),
        Out(0, ConnBoolean, 4.8, "On")
    } },
    { 567, "PhTextLCD", { "rel", "External" }, {
        Body(10, 8), In(0, ConnTrigger, 3.8, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnString, 4, "Text"),
        In(3, ConnInt, 4, "Pos"), In(4, ConnInt, 4.5, "Cursor"), In(5, ConnBoolean, 4, "Light"),
        In(6, ConnInt, 4, "Cont"), In(7, ConnInt, 4, "Bright"), In(8, ConnInt, 4.5, "Screen"),
        In(9, ConnString, 4, "Size"), Out(0, ConnBoolean, 4.8, "On")
    } },
    { 568, "PhTouch", { "rel", "External" }, {
        Body(4, 10), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 3.8, "Conn"), Out(0, ConnBoolean, 6.8, "On"),
        Out(1, ConnBoolean, 4.8, "Nearby"), Out(2, ConnBoolean, 5.3, "Touch"), Out(3, ConnInt, 5.3, "Value")
    } },
    { 569, "PhTemp", { "rel", "External" }, {
        Body(10, 9), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnString, 4, "Type1"),
        In(3, ConnString, 4, "Type2"), In(4, ConnString, 4, "Type3"), In(5, ConnString, 4, "Type4"),
        In(6, ConnFloat, 4, "Snsy1"), In(7, ConnFloat, 4, "Snsy2"), In(8, ConnFloat, 4, "Snsy3"),
        In(9, ConnFloat, 4, "Snsy4"), Out(0, ConnBoolean, 5.8, "On"), Out(1, ConnFloat, 5.3, "Amb"),
        Out(2, ConnFloat, 6.3, "1"), Out(3, ConnFloat, 6.3, "2"), Out(4, ConnFloat, 6.3, "3"),
        Out(5, ConnFloat, 6.3, "4")
    } },
    { 570, "PhAccel", { "rel", "External" }, {
        Body(5, 8), In(0, ConnTrigger, 3.8, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnFloat, 4, "SnsX"),
        In(3, ConnFloat, 4, "SnsY"), In(4, ConnFloat, 4, "SnsZ"), Out(0, ConnBoolean, 4.8, "On"),
        Out(1, ConnFloat, 5.3, "X"), Out(2, ConnFloat, 5.3, "Y"), Out(3, ConnFloat, 5.3, "Z")
    } },
    { 571, "PhIR", { "rel", "External" }, {
        Body(4, 9), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnString, 3.8, "Code"),
        In(3, ConnTrigger, 3.8, "Send"), Out(0, ConnBoolean, 5.8, "On"), Out(1, ConnString, 5.3, "Hex"),
        Out(2, ConnString, 4.8, "Code"), Out(3, ConnInt, 4.8, "Rept")
    } },
    { 572, "Str2Arr", { "rel", "String" }, {
        Body(3, 6), In(0, ConnString, 4, "In"), In(1, ConnString, 4, "Delim"), In(2, ConnInt, 4, "Width"),
        OutAt(ConnStringArray, 6, 3)
    } },
    { 573, "Arr2Str", { "rel", "String" }, {
        Body(2, 6), In(0, ConnStringArray, 4, "In"), In(1, ConnString, 4, "Sep"), OutAt(ConnString, 6, 3)
    } },
    { 574, "PhServo", { "rel", "External" }, {
        Body(11, 11), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnInt, 4, "Servo"),
        In(3, ConnInt, 4, "Type"), In(4, ConnBoolean, 4, "On"), In(5, ConnBoolean, 4, "Ramp"),
        In(6, ConnFloat, 4, "Pos"), In(7, ConnFloat, 4, "Vel"), In(8, ConnFloat, 4, "Acc"),
        In(9, ConnFloat, 4.5, "MinPos"), In(10, ConnFloat, 5, "MaxPos"), Out(0, ConnBoolean, 7.8, "On"),
        Out(1, ConnInt, 6.3, "nServ"), Out(2, ConnBoolean, 6.8, "Move"), Out(3, ConnFloat, 7.3, "Pos"),
        Out(4, ConnFloat, 7.8, "Vel"), Out(5, ConnFloat, 5.8, "MinVel"), Out(6, ConnFloat, 5.8, "MaxVel"),
        Out(7, ConnFloat, 5.8, "MinAcc"), Out(8, ConnFloat, 5.3, "MaxAcc"), OutAt(ConnFloat, 11, 21),
        OutAt(ConnFloat, 11, 23)
    } },
    { 575, "PhStepper", { "rel", "External" }, {
        Body(17, 10), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnInt, 4, "Motor"),
        In(3, ConnBoolean, 4, "On"), In(4, ConnInt, 4, "Pos"), In(5, ConnFloat, 3.8, "Vel"),
        In(6, ConnFloat, 3.8, "Acc"), In(7, ConnFloat, 3.8, "Curr"), In(8, ConnTrigger, 3.3, "Zero"),
        Out(0, ConnBoolean, 6.8, "On"), Out(1, ConnInt, 5.8, "nMtrs"), Out(2, ConnBoolean, 5.8, "Move"),
        Out(3, ConnInt, 6.3, "Pos"), Out(4, ConnFloat, 6.8, "Vel"), Out(5, ConnFloat, 4.8, "MinVel"),
        Out(6, ConnFloat, 4.8, "MaxVel"), Out(7, ConnFloat, 4.8, "MinAcc"), Out(8, ConnFloat, 4.3, "MaxAcc"),
        Out(9, ConnFloat, 4.8, "MinCur"), Out(10, ConnFloat, 4.3, "MaxCur"), Out(11, ConnInt, 4.8, "MinPos"),
        Out(12, ConnInt, 4.3, "MaxPos"), Out(13, ConnBoolean, 6.3, "0"), Out(14, ConnBoolean, 6.3, "1"),
        Out(15, ConnBoolean, 6.3, "2"), Out(16, ConnBoolean, 6.3, "3")
    } },
    { 576, "PhLED", { "rel", "External" }, {
        Body(6, 9), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 3.8, "Conn"), In(2, ConnInt, 4, "LED"),
        In(3, ConnInt, 4, "Lum"), In(4, ConnInt, 4.5, "Voltage"), In(5, ConnInt, 4.5, "Current"),
        Out(0, ConnBoolean, 5.8, "On"), Out(1, ConnInt, 4.8, "nLED"), Out(2, ConnInt, 5.3, "Lum")
    } },
    { 577, "PhMotor", { "rel", "External" }, {
        Body(13, 10), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnInt, 4, "Motor"),
        In(3, ConnFloat, 4, "Vel"), In(4, ConnFloat, 4, "Accel"), In(5, ConnFloat, 4, "Brake"),
        In(6, ConnInt, 5, "Encoder"), In(7, ConnBoolean, 4, "EMF"), Out(0, ConnBoolean, 6.8, "On"),
        Out(1, ConnInt, 5.3, "nMotr"), Out(2, ConnFloat, 6.8, "Vel"), Out(3, ConnFloat, 5.8, "MinA"),
        Out(4, ConnFloat, 5.3, "MaxA"), Out(5, ConnBoolean, 7.3, "0"), Out(6, ConnBoolean, 7.3, "1"),
        Out(7, ConnBoolean, 7.3, "2"), Out(8, ConnBoolean, 6.3, "3"), Out(9, ConnInt, 6.3, "A0"),
        Out(10, ConnInt, 6.3, "A1"), Out(11, ConnInt, 4.3, "Encoder"), Out(12, ConnFloat, 5.8, "EMF")
    } },
    { 578, "PhEncoder", { "rel", "External" }, {
        Body(11, 9), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 3.8, "Conn"), In(2, ConnInt, 4, "Enc"),
        In(3, ConnBoolean, 4, "On"), In(4, ConnInt, 4, "Pos"), Out(0, ConnBoolean, 5.8, "On"),
        Out(1, ConnInt, 4.8, "nEnc"), Out(2, ConnInt, 5.3, "nIns"), Out(3, ConnInt, 5.3, "Pos"),
        Out(4, ConnInt, 5.8, "Diff"), Out(5, ConnInt, 4.8, "Time"), Out(6, ConnInt, 5.3, "IPos"),
        Out(7, ConnBoolean, 5.3, "0"), Out(8, ConnBoolean, 5.3, "1"), Out(9, ConnBoolean, 5.3, "2"),
        Out(10, ConnBoolean, 5.3, "3")
    } },
    { 579, "PhSpatial", { "rel", "External" }, {
        Body(16, 9), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 3.8, "Conn"), In(2, ConnInt, 3.8, "Rate"),
        In(3, ConnTrigger, 3.3, "Zero"), Out(0, ConnBoolean, 5.8, "On"), Out(1, ConnInt, 4.8, "nAcc"),
        Out(2, ConnInt, 4.8, "nGyr"), Out(3, ConnInt, 4.3, "nCom"), Out(4, ConnFloat, 4.8, "AccX"),
        Out(5, ConnFloat, 4.8, "AccY"), Out(6, ConnFloat, 4.8, "AccZ"), Out(7, ConnFloat, 4.3, "GyroX"),
        Out(8, ConnFloat, 4.3, "GyroY"), Out(9, ConnFloat, 4.3, "GyroZ"), Out(10, ConnFloat, 3.8, "CompX"),
        Out(11, ConnFloat, 3.8, "CompY"), Out(12, ConnFloat, 3.8, "CompZ"), Out(13, ConnFloat, 4.8, "Pitch"),
        Out(14, ConnFloat, 5.3, "Roll"), Out(15, ConnFloat, 5.3, "Yaw")
    } },
    { 580, "PhRFID", { "rel", "External" }, {
        Body(6, 9), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnBoolean, 3.3, "Ant"),
        In(3, ConnBoolean, 3.3, "LED"), In(4, ConnBoolean, 4, "0"), In(5, ConnBoolean, 4, "1"),
        Out(0, ConnBoolean, 5.8, "On"), Out(1, ConnBoolean, 5.8, "Ant"), Out(2, ConnBoolean, 4.3, "Found"),
        Out(3, ConnString, 4.3, "TagId")
    } },
    { 581, "Server", { "rel", "External" }, {
        Body(9, 9), In(0, ConnInt, 3.8, "Port"), In(1, ConnString, 4, "Type"), In(2, ConnTrigger, 4, "Start"),
        In(3, ConnTrigger, 4, "Stop"), In(4, ConnString, 4, "Data"), In(5, ConnBoolean, 4, "Hex"),
        In(6, ConnTrigger, 4, "Send"), In(7, ConnBoolean, 4, "Log"), In(8, ConnTrigger, 4, "Clear"),
        Out(0, ConnBoolean, 4.8, "Open"), Out(1, ConnString, 6.3, "IP"), Out(2, ConnString, 6.3, "In"),
        Out(3, ConnTrigger, 5.3, "Out"), Out(4, ConnString, 5.3, "Log")
    } },
    { 582, "Client", { "rel", "External" }, {
        Body(10, 9), In(0, ConnString, 3.8, "IP"), In(1, ConnInt, 4, "Port"), In(2, ConnString, 4, "Type"),
        In(3, ConnTrigger, 4, "Open"), In(4, ConnTrigger, 4, "Close"), In(5, ConnString, 4, "Data"),
        In(6, ConnBoolean, 4, "Hex"), In(7, ConnTrigger, 4, "Send"), In(8, ConnBoolean, 4, "Log"),
        In(9, ConnTrigger, 4, "Clear"), Out(0, ConnBoolean, 4.8, "Open"), Out(1, ConnString, 6.3, "In"),
        Out(2, ConnTrigger, 5.3, "Out"), Out(3, ConnString, 5.3, "Log")
    } },
    { 583, "Wiimote", { "rel", "External" }, {
        Body(18, 8), In(0, ConnTrigger, 5, "Connect"), In(1, ConnBoolean, 4, "LED1"), In(2, ConnBoolean, 4, "LED2"),
        In(3, ConnBoolean, 3.8, "LED3"), In(4, ConnBoolean, 3.8, "LED4"), In(5, ConnBoolean, 4, "Rmbl"),
        OutAt(ConnBoolean, 8, 3), Out(1, ConnBoolean, 5.3, "A"), Out(2, ConnBoolean, 5.3, "B"),
        Out(3, ConnBoolean, 4.8, "Up"), Out(4, ConnBoolean, 4.8, "Dn"), Out(5, ConnBoolean, 5.3, "L"),
        Out(6, ConnBoolean, 4.3, "R"), Out(7, ConnBoolean, 4.3, "-"), Out(8, ConnBoolean, 4.3, "+"),
        Out(9, ConnBoolean, 3.3, "Home"), Out(10, ConnBoolean, 4.3, "1"), Out(11, ConnBoolean, 4.3, "2"),
        Out(12, ConnFloat, 3.8, "Pitch"), Out(13, ConnFloat, 4.3, "Roll"), Out(14, ConnFloat, 2.8, "AccelX"),
        Out(15, ConnFloat, 2.8, "AccelY"), Out(16, ConnFloat, 2.8, "AccelZ"), Out(17, ConnInt, 2.3, "Wiimote")
    } },
    { 584, "WiimoteIR", { "rel", "External" }, {
        Body(13, 8), In(0, ConnInt, 5, "Wiimote", "Reference to wiimote from a Wiimote component"),
        OutAt(ConnBoolean, 8, 3, "Connected"), Label(1, 7, "Dot1", 0, 3, 0),
        Out(1, ConnBoolean, 4.3, "On", "Whether dot 1 is visible"),
        Out(2, ConnFloat, 4.3, "X", "X position of dot1 (0-1)"),
        Out(3, ConnFloat, 4.3, "Y", "Y position of dot1 (0-1)"), Label(4, 7, "Dot2", 0, 3, 0),
        Out(4, ConnBoolean, 4.3, "On", "Whether dot 2 is visible"),
        Out(5, ConnFloat, 4.3, "X", "X position of dot2 (0-1)"),
        Out(6, ConnFloat, 4.3, "Y", "Y position of dot2 (0-1)"), Label(7, 7, "Dot3", 0, 3, 0),
        Out(7, ConnBoolean, 4.3, "On", "Whether dot 3 is visible"),
        Out(8, ConnFloat, 4.3, "X", "X position of dot3 (0-1)"),
        Out(9, ConnFloat, 4.3, "Y", "Y position of dot3 (0-1)"), Label(10, 7, "Dot4", 0, 3, 0),
        Out(10, ConnBoolean, 4.3, "On", "Whether dot 4 is visible"),
        Out(11, ConnFloat, 4.3, "X", "X position of dot4 (0-1)"),
        Out(12, ConnFloat, 4.3, "Y", "Y position of dot4 (0-1)")
    } },
    { 585, "WiiNunchuk", { "rel", "External" }, {
        Body(10, 8), In(0, ConnInt, 5, "Wiimote"), OutAt(ConnBoolean, 8, 3), Out(1, ConnBoolean, 4.3, "C"),
        Out(2, ConnBoolean, 4.3, "Z"), Out(3, ConnFloat, 3.8, "JoyX"), Out(4, ConnFloat, 3.8, "JoyY"),
        Out(5, ConnFloat, 3.8, "Pitch"), Out(6, ConnFloat, 4.3, "Roll"), Out(7, ConnFloat, 2.8, "AccelX"),
        Out(8, ConnFloat, 2.8, "AccelY"), Out(9, ConnFloat, 2.8, "AccelZ")
    } },
    { 586, "COM Port", { "rel", "External" }, {
        Body(14, 10), In(0, ConnInt, 4, "Port"), In(1, ConnInt, 4, "Baud"), In(2, ConnInt, 4.5, "StopBit"),
        In(3, ConnInt, 4, "Parity"), In(4, ConnInt, 4.5, "ByteSz"), In(5, ConnTrigger, 4, "Open"),
        In(6, ConnTrigger, 4, "Close"), In(7, ConnString, 4, "Data"), In(8, ConnInt, 7.5, "RxTerminator"),
        In(9, ConnTrigger, 4, "Send"), In(10, ConnBoolean, 4, "Hex"), In(11, ConnBoolean, 4, "Log"),
        In(12, ConnTrigger, 4, "Clear"), In(13, ConnBoolean, 4.5, "NoNull"), Out(0, ConnBoolean, 5.8, "Open"),
        Out(1, ConnString, 7.3, "In"), Out(2, ConnTrigger, 6.3, "Out"), Out(3, ConnString, 6.3, "Log"),
        Out(4, ConnIntArray, 5.8, "Ports")
    } },
    { 587, "Queue", { "rel", "Array" }, {
        Body(4, 8), In(0, ConnInt, 3.3, "In"), In(1, ConnTrigger, 4, "Push"), In(2, ConnTrigger, 4, "Pop"),
        In(3, ConnTrigger, 4, "Clear"), Out(0, ConnInt, 4.3, "Top"), Out(1, ConnInt, 5.3, "N"),
        Out(2, ConnIntArray, 5.3, "All")
    } },
    { 588, "Stack", { "rel", "Array" }, {
        Body(4, 8), In(0, ConnInt, 3.3, "In"), In(1, ConnTrigger, 4, "Push"), In(2, ConnTrigger, 4, "Pop"),
        In(3, ConnTrigger, 4, "Clear"), Out(0, ConnInt, 4.3, "Top"), Out(1, ConnInt, 5.3, "N"),
        Out(2, ConnIntArray, 5.3, "All")
    } },
    { 589, "Queue", { "rel", "Array" }, {
        Body(4, 8), In(0, ConnString, 3.3, "In"), In(1, ConnTrigger, 4, "Push"), In(2, ConnTrigger, 4, "Pop"),
        In(3, ConnTrigger, 4, "Clear"), Out(0, ConnString, 4.3, "Top"), Out(1, ConnInt, 5.3, "N"),
        Out(2, ConnStringArray, 5.3, "All")
    } },
    { 590, "Stack", { "rel", "Array" }, {
        Body(4, 8), In(0, ConnString, 3.3, "In"), In(1, ConnTrigger, 4, "Push"), In(2, ConnTrigger, 4, "Pop"),
        In(3, ConnTrigger, 4, "Clear"), Out(0, ConnString, 4.3, "Top"), Out(1, ConnInt, 5.3, "N"),
        Out(2, ConnStringArray, 5.3, "All")
    } },
    { 591, "XBox360", { "rel", "External" }, {
        Body(21, 9), In(0, ConnTrigger, 5, "Connect"), In(1, ConnFloat, 4, "LRmbl"), In(2, ConnFloat, 4.5, "RRmbl"),
        OutAt(ConnBoolean, 9, 3), Out(1, ConnBoolean, 6.3, "A"), Out(2, ConnBoolean, 6.3, "B"),
        Out(3, ConnBoolean, 5.3, "X"), Out(4, ConnBoolean, 5.3, "Y"), Out(5, ConnBoolean, 5.3, "Up"),
        Out(6, ConnBoolean, 5.3, "Dn"), Out(7, ConnBoolean, 5.3, "L"), Out(8, ConnBoolean, 5.3, "R"),
        Out(9, ConnBoolean, 5.3, "LS"), Out(10, ConnBoolean, 5.3, "RS"), Out(11, ConnBoolean, 4.8, "Start"),
        Out(12, ConnBoolean, 4.8, "Back"), Out(13, ConnBoolean, 3.3, "LThumb"), Out(14, ConnBoolean, 3.3, "RThumb"),
        Out(15, ConnFloat, 2.8, "LThumbX"), Out(16, ConnFloat, 2.8, "LThumbY"), Out(17, ConnFloat, 2.3, "RThumbX"),
        Out(18, ConnFloat, 2.3, "RThumbY"), Out(19, ConnFloat, 4.3, "LTrigg"), Out(20, ConnFloat, 3.8, "RTrigg")
    } },
    { 592, "s2hex", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnString, ConnString) } },
    { 593, "hex2s", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnString, ConnString) } },
    { 594, "X10", { "rel", "External" }, {
        Body(3, 10), In(0, ConnString, 6, "Command"), In(1, ConnTrigger, 4, "Send"), Out(0, ConnString, 7.3, "In"),
        Out(1, ConnTrigger, 6.3, "Out"), Out(2, ConnString, 5.8, "Error")
    } },
    { 595, "GaussBlur", { "sup", "Other" }, {
        Body(5, 8), In(0, ConnBitmap, 3.3, "In", "Source Image"),
        In(1, ConnInt, 4, "SizeX", "The X component of the gaussian kernel size"),
        In(2, ConnInt, 4, "SizeY", "The Y component of the gaussian kernel size"),
        In(3, ConnFloat, 5, "SigmaX", "The X component of the gaussian kernel standard deviation"),
        In(4, ConnFloat, 5, "SigmaY", "The Y component of the gaussian kernel standard deviation"),
        Out(0, ConnBitmap, 4.3, "Out", "Processed image with gaussian blur")
    } },
    { 596, "HaarFace", { "rel", "Imagery" }, {
        Body(6, 9), In(0, ConnBitmap, 3.8, "In"), In(1, ConnString, 3.3, "XML"), In(2, ConnInt, 4, "Size"),
        In(3, ConnBoolean, 4, "Prune"), In(4, ConnBoolean, 4, "Single"), In(5, ConnBoolean, 4, "Rough"),
        Out(0, ConnArea, 4.8, "Area"), Out(1, ConnInt, 4.3, "Count")
    } },
    { 597, "CamShift", { "rel", "Imagery" }, {
        Body(6, 9), In(0, ConnBitmap, 3.8, "In"), In(1, ConnArea, 3.3, "Rect"), In(2, ConnTrigger, 3.8, "Start"),
        In(3, ConnTrigger, 4, "stop"), In(4, ConnInt, 4, "smin"), In(5, ConnInt, 4, "vmin"),
        Out(0, ConnArea, 4.8, "Area"), Out(1, ConnFloat, 4.3, "Angle"), Out(2, ConnBoolean, 4.8, "Track")
    } },
    { 598, "ColourDetect", { "rel", "Imagery" }, {
        Body(5, 10), In(0, ConnBitmap, 4, "In"), In(1, ConnString, 4, "Low"), In(2, ConnString, 4, "Upp"),
        In(3, ConnInt, 5, "MinArea"), Out(0, ConnBitmap, 6.3, "Map"), Out(1, ConnArea, 5.8, "Area"),
        Out(2, ConnInt, 5.3, "Count"), Out(3, ConnInt, 6.8, "cX"), Out(4, ConnInt, 6.3, "cY")
    } },
    { 599, "MotionDetect", { "rel", "Imagery" }, {
        Body(7, 9), In(0, ConnBitmap, 4, "In"), In(1, ConnInt, 3.8, "Delta"), In(2, ConnFloat, 4, "Dur"),
        In(3, ConnFloat, 4, "MinT"), In(4, ConnFloat, 4, "MaxT"), Out(0, ConnBitmap, 5.3, "MHI"),
        Out(1, ConnBoolean, 4.8, "Movt"), Out(2, ConnFloatArray, 6.3, "X"), Out(3, ConnFloatArray, 6.3, "Y"),
        Out(4, ConnFloatArray, 6.3, "W"), Out(5, ConnFloatArray, 5.3, "H"), Out(6, ConnFloatArray, 5.3, "Dir")
    } },
    { 600, "VideoSave", { "rel", "Imagery" }, {
        Body(6, 8), In(0, ConnBitmap, 3.3, "Src"), In(1, ConnString, 4, "Path"), In(2, ConnString, 4, "Codec"),
        In(3, ConnInt, 4, "Rate"), In(4, ConnTrigger, 4, "Start"), In(5, ConnTrigger, 4, "Stop"),
        Out(0, ConnBoolean, 4.3, "Rec")
    } },
    { 601, "PS2", { "rel", "External" }, {
        Body(18, 8), In(0, ConnTrigger, 5, "Connect"), OutAt(ConnBoolean, 8, 3),
        Out(1, ConnBoolean, 2.3, "Triangle"), Out(2, ConnBoolean, 3.3, "Circle"), Out(3, ConnBoolean, 3.3, "Cross"),
        Out(4, ConnBoolean, 2.8, "Square"), Out(5, ConnBoolean, 4.3, "L2"), Out(6, ConnBoolean, 4.3, "R2"),
        Out(7, ConnBoolean, 4.3, "L1"), Out(8, ConnBoolean, 4.3, "R1"), Out(9, ConnBoolean, 3.3, "Select"),
        Out(10, ConnBoolean, 3.8, "Start"), Out(11, ConnBoolean, 2.3, "LThumb"), Out(12, ConnBoolean, 2.3, "RThumb"),
        Out(13, ConnInt, 3.8, "DPad"), Out(14, ConnFloat, 1.8, "LThumbX"), Out(15, ConnFloat, 1.8, "LThumbY"),
        Out(16, ConnFloat, 1.3, "RThumbX"), Out(17, ConnFloat, 1.3, "RThumbY")
    } },
    { 602, "VideoDelay", { "rel", "Imagery" }, {
        Body(2, 8), In(0, ConnBitmap, 3.3, "In"), In(1, ConnInt, 4, "Delay"), Out(0, ConnBitmap, 4.3, "Out")
    } },
    { 603, "AudioStreamIn", { "rel", "External" }, {
        Body(5, 12), In(0, ConnString, 4.5, "Source"), In(1, ConnTrigger, 4, "Start"),
        In(2, ConnTrigger, 6.5, "Pause/Play"), In(3, ConnTrigger, 4, "Stop"), In(4, ConnFloat, 4, "Buffer"),
        Out(0, ConnMono, 8.3, "Left"), Out(1, ConnMono, 7.8, "Right"), Out(2, ConnInt, 7.8, "State"),
        Out(3, ConnFloat, 8.3, "Pos")
    } },
    { 604, "Quorlap", { "rel", "External" }, {
        Body(26, 8), In(0, ConnTrigger, 3.8, "Start"), In(1, ConnBoolean, 4, "1"), In(2, ConnBoolean, 4, "2"),
        In(3, ConnBoolean, 4, "3"), In(4, ConnBoolean, 4, "4"), In(5, ConnBoolean, 4, "5"),
        In(6, ConnBoolean, 4, "6"), In(7, ConnBoolean, 4, "7"), In(8, ConnBoolean, 4, "8"),
        In(9, ConnBoolean, 4, "9"), In(10, ConnBoolean, 4, "10"), In(11, ConnBoolean, 4, "11"),
        In(12, ConnBoolean, 4, "12"), In(13, ConnBoolean, 4, "13"), In(14, ConnBoolean, 4, "14"),
        In(15, ConnBoolean, 4, "15"), In(16, ConnBoolean, 4, "16"), Out(0, ConnBoolean, 4.8, "On"),
        Out(1, ConnBoolean, 5.3, "1"), Out(2, ConnBoolean, 5.3, "2"), Out(3, ConnBoolean, 5.3, "3"),
        Out(4, ConnBoolean, 5.3, "4"), Out(5, ConnBoolean, 5.3, "5"), Out(6, ConnBoolean, 5.3, "6"),
        Out(7, ConnBoolean, 5.3, "7"), Out(8, ConnBoolean, 5.3, "8"), Out(9, ConnBoolean, 5.3, "9"),
        Out(10, ConnBoolean, 5.3, "10"), Out(11, ConnBoolean, 5.3, "11"), Out(12, ConnBoolean, 5.3, "12"),
        Out(13, ConnBoolean, 5.3, "13"), Out(14, ConnBoolean, 5.3, "14"), Out(15, ConnBoolean, 5.3, "15"),
        Out(16, ConnBoolean, 5.3, "16"), Out(17, ConnInt, 4.3, "1"), Out(18, ConnInt, 4.3, "2"),
        Out(19, ConnInt, 4.3, "3"), Out(20, ConnInt, 4.3, "4"), Out(21, ConnInt, 4.3, "5"),
        Out(22, ConnInt, 4.3, "6"), Out(23, ConnInt, 4.3, "7"), Out(24, ConnInt, 4.3, "8"),
        Out(25, ConnInt, 2.3, "Quorlap")
    } },
    { 605, "HttpPost", { "rel", "System" }, {
        Body(5, 9), In(0, ConnString, 4, "URL"), In(1, ConnString, 3.8, "Page"),
        In(2, ConnStringArray, 4.5, "Names"), In(3, ConnStringArray, 4.5, "Values"),
        In(4, ConnTrigger, 4.5, "Submit"), Out(0, ConnBoolean, 5.8, "Ok"), Out(1, ConnString, 4.8, "Data")
    } },
    { 608, "Read", { "Audio" }, {
        Body(4, 6), In(0, ConnStream, 4, "Freq"), In(1, ConnStream, 4, "Phase"), In(2, ConnMem, 4, "Table"),
        In(3, ConnStreamBoolean, 4, "Sync"), OutAt(ConnStream, 6, 3)
    } },
    { 610, "AudioStreamOut", { "rel", "External" }, {
        Body(6, 10), In(0, ConnMono, 4, "Left"), In(1, ConnMono, 4, "Right"), In(2, ConnString, 6.5, "Parameters"),
        In(3, ConnTrigger, 4, "Start"), In(4, ConnTrigger, 4, "Stop"), In(5, ConnFloat, 4, "Buffer"),
        Out(0, ConnBoolean, 6.8, "On")
    } },
    { 611, "VideoStreamOut", { "rel", "External" }, {
        Body(7, 10), In(0, ConnBitmap, 4.5, "Source"), In(1, ConnString, 6.5, "Parameters"),
        In(2, ConnInt, 4, "Width"), In(3, ConnInt, 4, "Height"), In(4, ConnTrigger, 4, "Start"),
        In(5, ConnTrigger, 4, "Stop"), In(6, ConnInt, 4, "Rate"), Out(0, ConnBoolean, 6.8, "On")
    } },
    { 613, "FADraw", { "rel", "GUI" }, {
        Body(6, 6), In(0, ConnInt, 4, "N"), In(1, ConnInt, 4, "index"), In(2, ConnFloat, 4, "value"),
        In(3, ConnBoolean, 4, "drag"), In(4, ConnTrigger, 4, "set"), In(5, ConnFloatArray, 4.5, "replace"),
        OutAt(ConnFloatArray, 6, 3)
    } },
    { 618, "GraphDots", { "rel", "GUI" }, {
        Body(6, 7), In(0, ConnView), In(1, ConnFloatArray, 4, "Graph"), In(2, ConnArea, 4, "Area"),
        In(3, ConnColour, 4, "Colour"), In(4, ConnFloat, 4.5, "Radius"), In(5, ConnBoolean, 4.5, "Center"),
        OutAt(ConnView, 7, 3)
    } },
    { 621, "Table", { "sup", "Audio" }, {
        Body(2, 6), In(0, ConnFloatArray, 4, "", "Array of 256 samples defining the wave"),
        In(1, ConnTrigger, 4, "create", "Calculates the wave table"),
        OutAt(ConnMem, 6, 3, "The calculated wave table"), OutAt(ConnTrigger, 6, 5, "Trigger sent when done")
    } },
    { 640, "Add", { "qk", "Maths" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnPolyInt, 0, 1), InAt(ConnPolyInt, 0, 3), OutAt(ConnPolyInt, 4, 2),
        Disc(1, 1, 2, kWhite), Line(1.6, 2, 0.8, 0, kBlue, 0.2), Line(2, 1.6, 0, 0.8, kBlue, 0.2)
    } },
    { 644, "I2PI", { "qk", "DSP" }, { Adapter(ConnInt, ConnPolyInt) } },
    { 645, "PhIK 8/8/8", { "rel", "External" }, {
        Body(17, 9), In(0, ConnTrigger, 4, "Start", "Starts communications with the board"),
        In(1, ConnString, 4, "Conn", "Connection string, blank or unique id of the board or server/IP settings"),
        In(9, ConnBoolean, 4, "0", "Digital output 0"), In(10, ConnBoolean, 4, "1", "Digital output 1"),
        In(11, ConnBoolean, 4, "2", "Digital output 2"), In(12, ConnBoolean, 4, "3", "Digital output 3"),
        In(13, ConnBoolean, 4, "4", "Digital output 4"), In(14, ConnBoolean, 4, "5", "Digital output 5"),
        In(15, ConnBoolean, 4, "6", "Digital output 6"), In(16, ConnBoolean, 4, "7", "Digital output 7"),
        Out(0, ConnBoolean, 5.8, "On", "Connected"), Out(1, ConnInt, 6.3, "0", "Analog Input 0"),
        Out(2, ConnInt, 5.3, "1", "Analog input 1"), Out(3, ConnInt, 5.3, "2", "Analog input 2"),
        Out(4, ConnInt, 5.3, "3", "Analog input 3"), Out(5, ConnInt, 5.3, "4", "Analog input 4"),
        Out(6, ConnInt, 5.3, "5", "Analog input 5"), Out(7, ConnInt, 5.3, "6", "Analog input 6"),
        Out(8, ConnInt, 5.3, "7", "Analog input 7"), Out(9, ConnBoolean, 6.3, "0", "Digital input 0"),
        Out(10, ConnBoolean, 6.3, "1", "Digital input 1"), Out(11, ConnBoolean, 6.3, "2", "Digital input 2"),
        Out(12, ConnBoolean, 6.3, "3", "Digital input 3"), Out(13, ConnBoolean, 6.3, "4", "Digital input 4"),
        Out(14, ConnBoolean, 6.3, "5", "Digital input 5"), Out(15, ConnBoolean, 6.3, "6", "Digital input 6"),
        Out(16, ConnBoolean, 6.3, "7", "Digital input 7")
    } },
    { 646, "Server", { "sup", "External" }, {
        Body(5, 6), In(0, ConnInt, 4, "Port", "Port on which you want to listen"),
        In(1, ConnTrigger, 4, "Start", "Start the server"), In(2, ConnTrigger, 4, "Stop", "Stops the server"),
        In(3, ConnBoolean, 4, "Log", "Whether to log server activity"),
        In(4, ConnTrigger, 4, "Clear", "Clears the activity log and received data"),
        OutAt(ConnBoolean, 6, 3, "Whether the server is listening"),
        OutAt(ConnString, 6, 5, "IP address of the server"), OutAt(ConnString, 6, 7, "Data received by the server"),
        OutAt(ConnString, 6, 9, "Log of server activity")
    } },
    { 647, "Client", { "sup", "External" }, {
        Body(8, 6), In(0, ConnString, 4, "IP", "IP address of the server you want to connect to"),
        In(1, ConnInt, 4, "Port", "Port on the server that you want to connect to"),
        In(2, ConnTrigger, 4, "Open", "Opens the socket so that you can start sending data"),
        In(3, ConnTrigger, 4, "Close", "Closes the socket"),
        In(4, ConnString, 4, "Data", "The data you want to send"),
        In(5, ConnTrigger, 4, "Send", "Trigger to send the data"),
        In(6, ConnBoolean, 4, "Log", "Whether to log activity across the socket"),
        In(7, ConnTrigger, 4, "Clear", "Clears the activity log"),
        OutAt(ConnBoolean, 6, 3, "Whether the socket is open"),
        OutAt(ConnString, 6, 5, "IP address that you are connected to"),
        OutAt(ConnInt, 6, 7, "The data that has been sent"), OutAt(ConnString, 6, 9, "Log of activity on the socket")
    } },
    { 648, "WebCam", { "rel", "Imagery" }, {
        Body(5, 7), In(0, ConnInt, 5, "Camera"), In(1, ConnTrigger, 4, "Open"), In(2, ConnTrigger, 4, "Close"),
        In(3, ConnTrigger, 4, "Grab"), In(4, ConnBoolean, 4, "Flip"), OutAt(ConnBitmap, 7, 3)
    } },
    { 649, "Window", { "sup", "Other" }, {
        Body(2, 6), In(0, ConnBitmap, 4, "Image"), In(1, ConnString, 4, "Name"), OutAt(ConnBitmap, 6, 3, "Image")
    } },
    { 650, "CannyEdge", { "rel", "Imagery" }, {
        Body(4, 8), In(0, ConnBitmap, 3.3, "In"), In(1, ConnFloat, 5, "Thresh1"), In(2, ConnFloat, 5, "Thresh2"),
        In(3, ConnInt, 5, "Aperture"), Out(0, ConnBitmap, 4.3, "Out")
    } },
    { 651, "ComSend", { "sup", "External" }, {
        Body(11, 8), In(0, ConnInt, 4, "Port", "The COM port number (1=COM1,2=COM2 etc.)"),
        In(1, ConnInt, 4, "Baud", "The baud rate at which the connected device operates in bps (default 9600)"),
        In(2, ConnInt, 4.5, "StopBit", "The number of stop bits to be used 0=1,1=1.5,2=2"),
        In(3, ConnInt, 4, "Parity", "Parity scheme - 0=None,1=Odd,2=Even,3=Mark,4=Space"),
        In(4, ConnInt, 5.5, "ByteSize", "Number of bits in each bytes sent (default 8)"),
        In(5, ConnTrigger, 4, "Open", "Opens the specified port for sending data"),
        In(6, ConnTrigger, 4, "Close", "Closes the port"),
        In(7, ConnInt, 4, "Data", "The byte of data you want to send"),
        In(8, ConnTrigger, 4, "Send", "Sends the data out through the port"),
        In(9, ConnBoolean, 4, "Log", "Whether to log activity on the port"),
        In(10, ConnTrigger, 4, "Clear", "Clears the activity log"),
        OutAt(ConnBoolean, 8, 3, "Whether the port is open"),
        OutAt(ConnTrigger, 8, 5, "Trigger when data has been sent successfully"),
        OutAt(ConnString, 8, 7, "Log of activity on the port (if requested)")
    } },
    { 652, "ComRcv", { "sup", "External" }, {
        Body(9, 8), In(0, ConnInt, 4, "Port", "The COM port number (1=COM1,2=COM2 etc.)"),
        In(1, ConnInt, 4, "Baud", "The baud rate at which the connected device operates in bps (default 9600)"),
        In(2, ConnInt, 4.5, "StopBit", "The number of stop bits to be used 0=1,1=1.5,2=2"),
        In(3, ConnInt, 4, "Parity", "Parity scheme - 0=None,1=Odd,2=Even,3=Mark,4=Space"),
        In(4, ConnInt, 5.5, "ByteSize", "Number of bits in each bytes received (default 8)"),
        In(5, ConnTrigger, 4, "Open", "Opens the specified port for receiving data"),
        In(6, ConnTrigger, 4, "Close", "Closes the port"),
        In(7, ConnBoolean, 4, "Log", "Whether to log activity on the port"),
        In(8, ConnTrigger, 4, "Clear", "Clears the activity log"),
        OutAt(ConnBoolean, 8, 3, "Whether the port is open"), OutAt(ConnInt, 8, 5, "Data received from the port"),
        OutAt(ConnTrigger, 8, 7, "Trigger when data is received"),
        OutAt(ConnString, 8, 9, "Log of activity on the port (if requested)")
    } },
    { 653, "Download", { "rel", "Imagery" }, {
        Body(2, 9), In(0, ConnString, 3.3, "URL"), In(1, ConnTrigger, 6, "Download"),
        Out(0, ConnBitmap, 4.3, "Image")
    } },
    { 654, "PhServo", { "rel", "External" }, {
        Body(8, 6), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 4, "Conn"), In(2, ConnInt, 4, "Type"),
        In(3, ConnFloat, 4, "Vel"), In(4, ConnFloat, 4, "Accel"), In(5, ConnFloat, 4, "Min"),
        In(6, ConnFloat, 4, "Max"), In(7, ConnFloat, 4, "Pos"), OutAt(ConnString, 6, 3), OutAt(ConnFloat, 6, 5)
    } },
    { 655, "ComSendStr", { "sup", "External" }, {
        Body(12, 8), In(0, ConnInt, 4, "Port", "The COM port number (1=COM1,2=COM2 etc.)"),
        In(1, ConnInt, 4, "Baud", "The baud rate at which the connected device operates in bps (default 9600)"),
        In(2, ConnInt, 4.5, "StopBit", "The number of stop bits to be used 0=1,1=1.5,2=2"),
        In(3, ConnInt, 4, "Parity", "Parity scheme - 0=None,1=Odd,2=Even,3=Mark,4=Space"),
        In(4, ConnInt, 5.5, "ByteSize", "Number of bits in each bytes sent (default 8)"),
        In(5, ConnTrigger, 4, "Open", "Opens the specified port for sending data"),
        In(6, ConnTrigger, 4, "Close", "Closes the port"),
        In(7, ConnString, 4, "Data", "The string of data you want to send"),
        In(8, ConnString, 4.5, "Terminr", "The ASCII code of the string terminator"),
        In(9, ConnTrigger, 4, "Send", "Sends the data out through the port"),
        In(10, ConnBoolean, 4, "Log", "Whether to log activity on the port"),
        In(11, ConnTrigger, 4, "Clear", "Clears the activity log"),
        OutAt(ConnBoolean, 8, 3, "Whether the port is open"),
        OutAt(ConnTrigger, 8, 5, "Trigger when data has been sent successfully"),
        OutAt(ConnString, 8, 7, "Log of activity on the port (if requested)")
    } },
    { 656, "ComRcvStr", { "sup", "External" }, {
        Body(10, 8), In(0, ConnInt, 4, "Port", "The COM port number (1=COM1,2=COM2 etc.)"),
        In(1, ConnInt, 4, "Baud", "The baud rate at which the connected device operates in bps (default 9600)"),
        In(2, ConnInt, 4.5, "StopBit", "The number of stop bits to be used 0=1,1=1.5,2=2"),
        In(3, ConnInt, 4, "Parity", "Parity scheme - 0=None,1=Odd,2=Even,3=Mark,4=Space"),
        In(4, ConnInt, 5.5, "ByteSize", "Number of bits in each bytes received (default 8)"),
        In(5, ConnTrigger, 4, "Open", "Opens the specified port for receiving data"),
        In(6, ConnTrigger, 4, "Close", "Closes the port"),
        In(7, ConnString, 4.5, "Terminr", "The ASCII code of the string terminator"),
        In(8, ConnBoolean, 4, "Log", "Whether to log activity on the port"),
        In(9, ConnTrigger, 4, "Clear", "Clears the activity log"),
        OutAt(ConnBoolean, 8, 3, "Whether the port is open"), OutAt(ConnString, 8, 5, "Data received from the port"),
        OutAt(ConnTrigger, 8, 7, "Trigger when data is received"),
        OutAt(ConnString, 8, 9, "Log of activity on the port (if requested)")
    } },
    { 657, "VLC", { "qk", "Other" }, {
        Body(5, 10), In(0, ConnString, 4.5, "Source"), In(1, ConnStringArray, 4, "Args"),
        In(2, ConnTrigger, 4, "Start"), In(3, ConnTrigger, 6.5, "Pause/Play"), In(4, ConnTrigger, 4, "Stop"),
        Out(0, ConnMono, 6.3, "Left"), Out(1, ConnMono, 5.8, "Right"), Out(2, ConnString, 6.3, "Log")
    } },
    { 658, "PhEncoder", { "rel", "Other" }, {
        Body(2, 6), In(0, ConnTrigger, 4, "Start"), OutAt(ConnInt, 6, 3, "Position")
    } },
    { 659, "vlc", { "sup", "Other" }, {
        Body(2, 6), In(0, ConnTrigger, 4, "Get"), In(1, ConnString, 4, "URL"), OutAt(ConnBitmap, 6, 3, "Image"),
        OutAt(ConnString, 6, 5, "Log")
    } },
    { 660, "vlcBmp", { "sup", "Other" }, {
        Body(6, 6), In(0, ConnTrigger, 4, "Start"), In(1, ConnTrigger, 4, "Stop"), In(2, ConnString, 4, "URL"),
        In(3, ConnInt, 4, "Width"), In(4, ConnInt, 4, "Height"), In(5, ConnTrigger, 4, "Frame"),
        OutAt(ConnBitmap, 6, 3, "Image"), OutAt(ConnString, 6, 5, "Log")
    } },
    { 661, "VideoStreamIn", { "rel", "Imagery" }, {
        Body(10, 11), In(0, ConnString, 4.5, "Source"), In(1, ConnInt, 4, "Width"), In(2, ConnInt, 4, "Height"),
        In(3, ConnTrigger, 4, "Start"), In(4, ConnTrigger, 4, "Step"), In(5, ConnTrigger, 6.5, "Pause/Play"),
        In(6, ConnTrigger, 4, "Stop"), In(7, ConnBoolean, 4.5, "Manual"), In(8, ConnTrigger, 4, "Grab"),
        In(9, ConnBoolean, 4, "Mute"), Out(0, ConnBitmap, 6.3, "Frame"), Out(1, ConnInt, 6.8, "State"),
        Out(2, ConnFloat, 7.3, "Pos")
    } },
    { 1000, "b2hex", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnString, ConnString) } },
    { 1001, "hex2b", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnString, ConnString) } },
    { 1002, "C2HSV", { "rel", "GUI" }, {
        Body(4, 6), In(0, ConnColour), Out(0, ConnString, 2.3, "HSV"), Out(1, ConnInt, 2.3, "H"),
        Out(2, ConnInt, 2.3, "S"), Out(3, ConnInt, 2.3, "V")
    } },
    { 1003, "HSV2C", { "rel", "GUI" }, {
        Body(4, 6), In(0, ConnString, 4, "HSV"), In(1, ConnInt, 4, "H"), In(2, ConnInt, 4, "S"),
        In(3, ConnInt, 4, "V"), OutAt(ConnColour, 6, 3)
    } },
    { 1004, "ASIOSettings", { "rel", "Audio" }, {
        Body(1, 9), In(0, ConnTrigger, 3.8, "Open"), Out(0, ConnBoolean, 4.8, "ASIO")
    } },
    { 1005, "QuorlapGSM", { "rel", "External" }, {
        Body(6, 12), In(0, ConnInt, 5, "Quorlap"), In(1, ConnString, 5.5, "Message"), In(2, ConnString, 5, "Number"),
        In(3, ConnTrigger, 4, "Send"), In(4, ConnTrigger, 4, "Pop"), In(5, ConnTrigger, 4, "Clear"),
        Out(0, ConnInt, 7.3, "Board"), Out(1, ConnInt, 7.3, "Signal"), Out(2, ConnInt, 7.3, "Status"),
        Out(3, ConnInt, 7.3, "Count"), Out(4, ConnStringArray, 5.3, "Messages"),
        Out(5, ConnStringArray, 5.8, "Numbers")
    } },
    { 1006, "IfThenElse", { "rel", "Flow" }, {
        Body(6, 9), In(0, ConnString, 4, "Type"), In(1, ConnString, 4, "If"), In(2, ConnString, 4, "Op"),
        In(3, ConnStringArray, 6, "Conditions"), In(4, ConnStringArray, 4, "Then"), In(5, ConnString, 4, "Else"),
        Out(0, ConnString, 5.3, "Out")
    } },
    { 1007, "Array", { "notool", "Maths" }, {
        Bounds(-1, 0, 8, 7), RoundRect(0, 0, 6, 1.5, kWhite), Text("Array", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack),
        In(0, ConnString), In(1, ConnTemplate), Out(0, ConnStringArray, 3)
    } },
    { 1008, "Array", { "notool", "Maths" }, {
        Bounds(-1, 0, 8, 7), RoundRect(0, 0, 6, 1.5, kWhite), Text("Array", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack),
        In(0, ConnInt), In(1, ConnTemplate), Out(0, ConnIntArray, 3)
    } },
    { 1009, "Array", { "notool", "Maths" }, {
        Bounds(-1, 0, 8, 7), RoundRect(0, 0, 6, 1.5, kWhite), Text("Array", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack),
        In(0, ConnFloat), In(1, ConnTemplate), Out(0, ConnFloatArray, 3)
    } },
    { 1010, "", { "rel", "Maths" }, { Operator("a", kGreen, kWhite, ConnFloatArray, ConnFloatArray) } },
    { 1011, "", { "rel", "Maths" }, { Operator("a", kGreen, kWhite, ConnStringArray, ConnStringArray) } },
    { 1012, "", { "rel", "Maths" }, { Operator("a", kGreen, kWhite, ConnIntArray, ConnIntArray) } },
    { 1013, "LabJackU3-HV", { "rel", "External" }, {
        Body(28, 12), In(0, ConnTrigger, 4, "Start", "Starts communications with the board"),
        In(1, ConnString, 5, "Address", "Address or local ID of the LabJack you want to use or leave blank to use any"),
        In(2, ConnString, 4, "I/O", "Specifies the type of I/O for the 4xFIO, 8xEIO & 4xCIO"),
        In(3, ConnTrigger, 4, "Set", "Applies the I/O configuration"),
        In(4, ConnInt, 5, "StartPin", "I/O Pin at which the timers and counters will start (4-8)"),
        In(5, ConnString, 4.5, "Timers", "Timer options as a formatted string (see component ref for specification)"),
        In(6, ConnInt, 5.5, "Counters", "Number of counters (2 maximum)"),
        In(7, ConnTrigger, 4, "Set", "Applies the timer and counter configuration"),
        In(8, ConnInt, 4, "Reset", "Reset timers or counters (1=timer1, 2=timer2, 3=counter1, 4=counter2)"),
        In(10, ConnFloat, 4, "DAC0", "Digital to analog output 0 (0-5V)"),
        In(11, ConnFloat, 4, "DAC1", "Digital to analog output 1 (0-5V)"),
        In(12, ConnBooleanPlain, 4, "FIO4", "Flexible I/O 4"), In(13, ConnBooleanPlain, 4, "FIO5", "Flexible I/O 5"),
        In(14, ConnBooleanPlain, 4, "FIO6", "Flexible I/O 6"), In(15, ConnBooleanPlain, 4, "FIO7", "Flexible I/O 7"),
        In(16, ConnBooleanPlain, 4, "EIO0", "Extended flexible I/O 0/8 on the DB15 connector"),
        In(17, ConnBooleanPlain, 4, "EIO1", "Extended flexible I/O 1/9 on the DB15 connector"),
        In(18, ConnBooleanPlain, 4, "EIO2", "Extended flexible I/O 2/10 on the DB15 connector"),
        In(19, ConnBooleanPlain, 4, "EIO3", "Extended flexible I/O 3/11 on the DB15 connector"),
        In(20, ConnBooleanPlain, 4, "EIO4", "Extended flexible I/O 4/12 on the DB15 connector"),
        In(21, ConnBooleanPlain, 4, "EIO5", "Extended flexible I/O 5/13 on the DB15 connector"),
        In(22, ConnBooleanPlain, 4, "EIO6", "Extended flexible I/O 6/14 on the DB15 connector"),
        In(23, ConnBooleanPlain, 4, "EIO7", "Extended flexible I/O 7/15 on the DB15 connector"),
        In(24, ConnBooleanPlain, 4, "CIO0", "Control (digital) I/O 0/16 on the DB15 connector"),
        In(25, ConnBooleanPlain, 4, "CIO1", "Control (digital) I/O 1/17 on the DB15 connector"),
        In(26, ConnBooleanPlain, 4, "CIO2", "Control (digital) I/O 2/18 on the DB15 connector"),
        In(27, ConnBooleanPlain, 4, "CIO3", "Control (digital) I/O 3/19 on the DB15 connector"),
        Out(0, ConnBoolean, 8.8, "On", "Connected"),
        Out(1, ConnFloat, 7.3, "Temp", "The ambient temperature of the device in degrees"),
        Out(8, ConnFloat, 7.8, "AIN0", "Analog input 0"), Out(9, ConnFloat, 7.8, "AIN1", "Analog input 1"),
        Out(10, ConnFloat, 7.8, "AIN2", "Analog input 2"), Out(11, ConnFloat, 7.8, "AIN3", "Analog input 3"),
        Out(12, ConnBoolean, 7.8, "FIO4", "Flexible I/O 4"), Out(13, ConnBoolean, 7.8, "FIO5", "Flexible I/O 5"),
        Out(14, ConnBoolean, 7.8, "FIO6", "Flexible I/O 6"), Out(15, ConnBoolean, 7.8, "FIO7", "Flexible I/O 7"),
        Out(16, ConnBoolean, 7.8, "EIO0", "Extended flexible I/O 0/8 on the DB15 connector"),
        Out(17, ConnBoolean, 7.8, "EIO1", "Extended flexible I/O 1/9 on the DB15 connector"),
        Out(18, ConnBoolean, 7.8, "EIO2", "Extended flexible I/O 2/10 on the DB15 connector"),
        Out(19, ConnBoolean, 7.8, "EIO3", "Extended flexible I/O 3/11 on the DB15 connector"),
        Out(20, ConnBoolean, 7.8, "EIO4", "Extended flexible I/O 4/12 on the DB15 connector"),
        Out(21, ConnBoolean, 7.8, "EIO5", "Extended flexible I/O 5/13 on the DB15 connector"),
        Out(22, ConnBoolean, 7.8, "EIO6", "Extended flexible I/O 6/14 on the DB15 connector"),
        Out(23, ConnBoolean, 7.8, "EIO7", "Extended flexible I/O 7/15 on the DB15 connector"),
        Out(24, ConnBoolean, 7.8, "CIO0", "Control (digital) I/O 0/16 on the DB15 connector"),
        Out(25, ConnBoolean, 7.8, "CIO1", "Control (digital) I/O 1/17 on the DB15 connector"),
        Out(26, ConnBoolean, 7.8, "CIO2", "Control (digital) I/O 2/18 on the DB15 connector"),
        Out(27, ConnBoolean, 7.8, "CIO3", "Control (digital) I/O 3/19 on the DB15 connector")
    } },
    { 1014, "LabJackU3-LV", { "rel", "External" }, {
        Body(32, 12), In(0, ConnTrigger, 4, "Start", "Starts communications with the board"),
        In(1, ConnString, 5, "Address", "Address or local ID of the LabJack you want to use or leave blank to use any"),
        In(2, ConnString, 4, "I/O", "Specifies the type of I/O for the 8xFIO, 8xEIO & 4xCIO"),
        In(3, ConnTrigger, 4, "Set", "Applies the I/O configuration"),
        In(4, ConnInt, 5, "StartPin", "I/O Pin at which the timers and counters will start (0-8)"),
        In(5, ConnString, 4.5, "Timers", "Timer options as a formatted string (see component ref for specification)"),
        In(6, ConnInt, 5.5, "Counters", "Number of counters (2 maximum)"),
        In(7, ConnTrigger, 4, "Set", "Applies the timer and counter configuration"),
        In(8, ConnInt, 4, "Reset", "Reset timers or counters (1=timer1, 2=timer2, 3=counter1, 4=counter2)"),
        In(10, ConnFloat, 4, "DAC0", "Digital to analog output 0 (0-5V)"),
        In(11, ConnFloat, 4, "DAC1", "Digital to analog output 1 (0-5V)"),
        In(12, ConnBooleanPlain, 4, "FIO0", "Flexible I/O 0"), In(13, ConnBooleanPlain, 4, "FIO1", "Flexible I/O 1"),
        In(14, ConnBooleanPlain, 4, "FIO2", "Flexible I/O 2"), In(15, ConnBooleanPlain, 4, "FIO3", "Flexible I/O 3"),
        In(16, ConnBooleanPlain, 4, "FIO4", "Flexible I/O 4"), In(17, ConnBooleanPlain, 4, "FIO5", "Flexible I/O 5"),
        In(18, ConnBooleanPlain, 4, "FIO6", "Flexible I/O 6"), In(19, ConnBooleanPlain, 4, "FIO7", "Flexible I/O 7"),
        In(20, ConnBooleanPlain, 4, "EIO0", "Extended flexible I/O 0/8 on the DB15 connector"),
        In(21, ConnBooleanPlain, 4, "EIO1", "Extended flexible I/O 1/9 on the DB15 connector"),
        In(22, ConnBooleanPlain, 4, "EIO2", "Extended flexible I/O 2/10 on the DB15 connector"),
        In(23, ConnBooleanPlain, 4, "EIO3", "Extended flexible I/O 3/11 on the DB15 connector"),
        In(24, ConnBooleanPlain, 4, "EIO4", "Extended flexible I/O 4/12 on the DB15 connector"),
        In(25, ConnBooleanPlain, 4, "EIO5", "Extended flexible I/O 5/13 on the DB15 connector"),
        In(26, ConnBooleanPlain, 4, "EIO6", "Extended flexible I/O 6/14 on the DB15 connector"),
        In(27, ConnBooleanPlain, 4, "EIO7", "Extended flexible I/O 7/15 on the DB15 connector"),
        In(28, ConnBooleanPlain, 4, "CIO0", "Control (digital) I/O 0/16 on the DB15 connector"),
        In(29, ConnBooleanPlain, 4, "CIO1", "Control (digital) I/O 1/17 on the DB15 connector"),
        In(30, ConnBooleanPlain, 4, "CIO2", "Control (digital) I/O 2/18 on the DB15 connector"),
        In(31, ConnBooleanPlain, 4, "CIO3", "Control (digital) I/O 3/19 on the DB15 connector"),
        Out(0, ConnBoolean, 8.8, "On", "Connected"),
        Out(1, ConnFloat, 7.3, "Temp", "The ambient temperature of the device in degrees"),
        Out(12, ConnBoolean, 7.8, "FIO0", "Flexible I/O 0"), Out(13, ConnBoolean, 7.8, "FIO1", "Flexible I/O 1"),
        Out(14, ConnBoolean, 7.8, "FIO2", "Flexible I/O 2"), Out(15, ConnBoolean, 7.8, "FIO3", "Flexible I/O 3"),
        Out(16, ConnBoolean, 7.8, "FIO4", "Flexible I/O 4"), Out(17, ConnBoolean, 7.8, "FIO5", "Flexible I/O 5"),
        Out(18, ConnBoolean, 7.8, "FIO6", "Flexible I/O 6"), Out(19, ConnBoolean, 7.8, "FIO7", "Flexible I/O 7"),
        Out(20, ConnBoolean, 7.8, "EIO0", "Extended flexible I/O 0/8 on the DB15 connector"),
        Out(21, ConnBoolean, 7.8, "EIO1", "Extended flexible I/O 1/9 on the DB15 connector"),
        Out(22, ConnBoolean, 7.8, "EIO2", "Extended flexible I/O 2/10 on the DB15 connector"),
        Out(23, ConnBoolean, 7.8, "EIO3", "Extended flexible I/O 3/11 on the DB15 connector"),
        Out(24, ConnBoolean, 7.8, "EIO4", "Extended flexible I/O 4/12 on the DB15 connector"),
        Out(25, ConnBoolean, 7.8, "EIO5", "Extended flexible I/O 5/13 on the DB15 connector"),
        Out(26, ConnBoolean, 7.8, "EIO6", "Extended flexible I/O 6/14 on the DB15 connector"),
        Out(27, ConnBoolean, 7.8, "EIO7", "Extended flexible I/O 7/15 on the DB15 connector"),
        Out(28, ConnBoolean, 7.8, "CIO0", "Control (digital) I/O 0/16 on the DB15 connector"),
        Out(29, ConnBoolean, 7.8, "CIO1", "Control (digital) I/O 1/17 on the DB15 connector"),
        Out(30, ConnBoolean, 7.8, "CIO2", "Control (digital) I/O 2/18 on the DB15 connector"),
        Out(31, ConnBoolean, 7.8, "CIO3", "Control (digital) I/O 3/19 on the DB15 connector")
    } },
    { 1015, "Measure", { "rel", "GUI" }, {
        Body(4, 7), In(0, ConnString, 4, "Text"), In(1, ConnArea, 5.5, "MaxArea"), In(2, ConnFont, 4, "Font"),
        In(3, ConnStringFormat, 4, "SF"), OutAt(ConnArea, 7, 3)
    } },
    { 1016, "LSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnIntArray, 0, 1), InAt(ConnIntArray, 0, 3), OutAt(ConnIntArray, 4, 2),
        Disc(1, 1, 2, kGreen), Text("L", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 1017, "LSwitch", { "notool", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnStringArray, 0, 1), InAt(ConnStringArray, 0, 3), OutAt(ConnStringArray, 4, 2),
        Disc(1, 1, 2, kGreen), Text("L", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 1018, "StreamIn", { "rel", "External" }, {
        Body(8, 12), In(0, ConnString, 4.5, "Source"), In(1, ConnTrigger, 4, "Start"), In(2, ConnTrigger, 4, "Step"),
        In(3, ConnTrigger, 6.5, "Pause/Play"), In(4, ConnTrigger, 4, "Stop"), In(5, ConnBoolean, 4.5, "Manual"),
        In(6, ConnTrigger, 4, "Grab"), In(7, ConnFloat, 4, "Buffer"), Out(0, ConnBitmap, 7.3, "Video"),
        Out(1, ConnMono, 8.3, "Left"), Out(2, ConnMono, 7.8, "Right"), Out(3, ConnString, 7.8, "State"),
        Out(4, ConnFloat, 8.3, "Pos")
    } },
    { 1019, "MultiVoice", { "vqhx", "External" }, {
        Body(9, 7), In(0, ConnInt, 4, "Max", "Maximum number of voices"),
        In(1, ConnIntArray, 4, "LoKey", "Lower key for each layer"),
        In(2, ConnIntArray, 4, "HiKey", "Higher key for each layer"),
        In(3, ConnIntArray, 4, "LoVel", "Lower velocity for each layer"),
        In(4, ConnIntArray, 4, "HiVel", "Higher velocity for each layer"),
        In(5, ConnBoolean, 4, "Hold", "Hold stolen notes for returning later"),
        In(6, ConnBoolean, 4, "R-new", "Retrigger when stealing a voice"),
        In(7, ConnBoolean, 4, "R-old", "Retrigger when returning a stolen voice"),
        In(8, ConnBoolean, 4, "NoRpt", "Only play one instance of a note at any one time"),
        OutAt(ConnVoices, 7, 3, "Voices")
    } },
    { 1020, "", { "rel", "Maths" }, { Operator("Xor", kGreen, kWhite, ConnBoolean, ConnBoolean) } },
    { 1021, "", { "rel", "Maths" }, { Operator("Xor", kGreen, kWhite, ConnInt, ConnInt) } },
    { 1022, "", { "rel", "Maths" }, { Operator("BitOr", kGreen, kWhite, ConnInt, ConnInt) } },
    { 1023, "Not", { "rel", "Maths" }, { Converter(kLabelGrey, kWhite, ConnInt, ConnInt) } },
    { 1024, "XimeaCam", { "rel", "Imagery" }, {
        Body(11, 7), In(0, ConnInt, 5, "Camera"), In(1, ConnTrigger, 4, "Open"), In(2, ConnTrigger, 4, "Close"),
        In(3, ConnTrigger, 4, "Grab"), In(4, ConnInt, 4, "Width"), In(5, ConnInt, 4, "Height"),
        In(6, ConnInt, 4.5, "Format"), In(7, ConnInt, 4, "Fps"), In(8, ConnInt, 4, "Exp"),
        In(9, ConnFloat, 4, "Gain"), In(10, ConnInt, 4.5, "Sample"), OutAt(ConnBitmap, 7, 3)
    } },
    { 1025, "MC-1208FS", { "rel", "External" }, {
        Body(29, 12),
        In(0, ConnInt, 4, "Board", "The number of the board you want to use (as assigned by InstaCal)"),
        In(1, ConnString, 4, "I/O", "Specifies the types, ranges and directions for the analog and digital I/O"),
        In(2, ConnTrigger, 4, "Set", "Applies the I/O configuration"),
        In(4, ConnInt, 4, "DA0", "Digital to analog output 0 (0-4095mV)"),
        In(5, ConnInt, 4, "DA1", "Digital to analog output 1 (0-4095mV)"),
        In(12, ConnBooleanPlain, 4, "A0", "Digital I/O 0 (Pin 21)"),
        In(13, ConnBooleanPlain, 4, "A1", "Digital I/O 1 (Pin 22)"),
        In(14, ConnBooleanPlain, 4, "A2", "Digital I/O 2 (Pin 23)"),
        In(15, ConnBooleanPlain, 4, "A3", "Digital I/O 3 (Pin 24)"),
        In(16, ConnBooleanPlain, 4, "A4", "Digital I/O 4 (Pin 25)"),
        In(17, ConnBooleanPlain, 4, "A5", "Digital I/O 5 (Pin 26)"),
        In(18, ConnBooleanPlain, 4, "A6", "Digital I/O 6 (Pin 27)"),
        In(19, ConnBooleanPlain, 4, "A7", "Digital I/O 7 (Pin 28)"),
        In(20, ConnBooleanPlain, 4, "B0", "Digital I/O 8 (Pin 32)"),
        In(21, ConnBooleanPlain, 4, "B1", "Digital I/O 9 (Pin 33)"),
        In(22, ConnBooleanPlain, 4, "B2", "Digital I/O 10 (Pin 34)"),
        In(23, ConnBooleanPlain, 4, "B3", "Digital I/O 11 (Pin 35)"),
        In(24, ConnBooleanPlain, 4, "B4", "Digital I/O 12 (Pin 36)"),
        In(25, ConnBooleanPlain, 4, "B5", "Digital I/O 13 (Pin 37)"),
        In(26, ConnBooleanPlain, 4, "B6", "Digital I/O 14 (Pin 38)"),
        In(27, ConnBooleanPlain, 4, "B7", "Digital I/O 15 (Pin 39)"),
        In(28, ConnTrigger, 4, "Reset", "Reset the counter to zero"),
        Out(0, ConnString, 7.8, "State", "Describes the status of the board. Error codes can be looked up in the MCC universal library documentation"),
        Out(4, ConnFloat, 7.8, "AIN0", "Analog input 0"), Out(5, ConnFloat, 7.8, "AIN1", "Analog input 1"),
        Out(6, ConnFloat, 7.8, "AIN2", "Analog input 2"), Out(7, ConnFloat, 7.8, "AIN3", "Analog input 3"),
        Out(8, ConnFloat, 7.8, "AIN4", "Analog input 4"), Out(9, ConnFloat, 7.8, "AIN5", "Analog input 5"),
        Out(10, ConnFloat, 7.8, "AIN6", "Analog input 6"), Out(11, ConnFloat, 7.8, "AIN7", "Analog input 7"),
        Out(12, ConnBoolean, 8.8, "A0", "Digital I/O 0 (Pin 21)"),
        Out(13, ConnBoolean, 8.8, "A1", "Digital I/O 1 (Pin 22)"),
        Out(14, ConnBoolean, 8.8, "A2", "Digital I/O 2 (Pin 23)"),
        Out(15, ConnBoolean, 8.8, "A3", "Digital I/O 3 (Pin 24)"),
        Out(16, ConnBoolean, 8.8, "A4", "Digital I/O 4 (Pin 25)"),
        Out(17, ConnBoolean, 8.8, "A5", "Digital I/O 5 (Pin 26)"),
        Out(18, ConnBoolean, 8.8, "A6", "Digital I/O 6 (Pin 27)"),
        Out(19, ConnBoolean, 8.8, "A7", "Digital I/O 7 (Pin 28)"),
        Out(20, ConnBoolean, 8.8, "B0", "Digital I/O 8 (Pin 32)"),
        Out(21, ConnBoolean, 8.8, "B1", "Digital I/O 9 (Pin 33)"),
        Out(22, ConnBoolean, 8.8, "B2", "Digital I/O 10 (Pin 34)"),
        Out(23, ConnBoolean, 8.8, "B3", "Digital I/O 11 (Pin 35)"),
        Out(24, ConnBoolean, 8.8, "B4", "Digital I/O 12 (Pin 36)"),
        Out(25, ConnBoolean, 8.8, "B5", "Digital I/O 13 (Pin 37)"),
        Out(26, ConnBoolean, 8.8, "B6", "Digital I/O 14 (Pin 38)"),
        Out(27, ConnBoolean, 8.8, "B7", "Digital I/O 15 (Pin 39)"),
        Out(28, ConnInt, 8.8, "Ctr", "The current value of the counter")
    } },
    { 1026, "PhIK 2/2/2", { "rel", "External" }, {
        Body(5, 9), In(0, ConnTrigger, 4, "Start", "Starts communications with the board"),
        In(1, ConnString, 4, "Conn", "Connection string, blank or unique id of the board or server/IP settings"),
        In(3, ConnBoolean, 4, "0", "Digital output 0"), In(4, ConnBoolean, 4, "1", "Digital output 1"),
        Out(0, ConnBoolean, 5.8, "On", "Connected"), Out(1, ConnInt, 6.3, "0", "Analog Input 0"),
        Out(2, ConnInt, 5.3, "1", "Analog input 1"), Out(3, ConnBoolean, 6.3, "0", "Digital input 0"),
        Out(4, ConnBoolean, 6.3, "1", "Digital input 1")
    } },
    { 1027, "Phidgets GPS", { "rel", "External" }, {
        Body(7, 9), In(0, ConnTrigger, 4, "Start"), In(1, ConnString, 4, "Conn"), Out(0, ConnBoolean, 5.8, "On"),
        Out(1, ConnBoolean, 5.8, "Fix"), Out(2, ConnFloat, 5.3, "Lat"), Out(3, ConnFloat, 4.8, "Long"),
        Out(4, ConnFloat, 5.3, "Alt"), Out(5, ConnFloat, 5.3, "Vel"), Out(6, ConnFloat, 4.8, "Head")
    } },
    { 1028, "PhFreqCtr", { "rel", "External" }, {
        Body(10, 12), In(0, ConnTrigger, 4, "Start", "Starts communications with the board"),
        In(1, ConnString, 4, "Conn", "Connection string, blank or unique id of the board or server/IP settings"),
        Label(2, 12, "     0", 1, 4, 1), In(2, ConnBoolean, 4.5, "Enable", "Whether to enable the channel"),
        In(3, ConnInt, 4, "Filter", "0=zero crossing, 1=logic level"),
        In(4, ConnInt, 5, "Timeout", "Timeout value for the input in microseconds (default=1000)"),
        In(5, ConnTrigger, 4, "Reset", "Reset the counter"), Label(6, 12, "     1", 1, 4, 1),
        In(6, ConnBoolean, 4.5, "Enable", "Whether to enable the channel"),
        In(7, ConnInt, 4, "Filter", "0=zero crossing, 1=logic level"),
        In(8, ConnInt, 5, "Timeout", "Timeout value for the input in microseconds (default=1000)"),
        In(9, ConnTrigger, 4, "Reset", "Reset the counter"), Out(0, ConnBoolean, 8.8, "On", "Connected"),
        Out(2, ConnFloat, 8.3, "Freq", "The measured frequency in Hz"),
        Out(3, ConnInt, 7.3, "Count", "Total number of counted events"),
        Out(4, ConnInt, 7.8, "Time", "Total time that has passed since the last reset in microseconds"),
        Out(6, ConnFloat, 8.3, "Freq", "The measured frequency in Hz"),
        Out(7, ConnInt, 7.3, "Count", "Total number of counted events"),
        Out(8, ConnInt, 7.8, "Time", "Total time that has passed since the last reset in microseconds")
    } },
    { 1029, "Phidgets Analog", { "rel", "External" }, {
        Body(10, 9), In(0, ConnTrigger, 4, "Start", "Starts communications with the board"),
        In(1, ConnString, 4, "Conn", "Connection string, blank or unique id of the board or server/IP settings"),
        Label(2, 8, "0", 1, 2, 0), In(2, ConnBoolean, 4.5, "Enable", "Enable output 0"),
        In(3, ConnFloat, 4, "Volts", "set the voltage for output 0 (+/-10V)"), Label(4, 8, "1", 1, 2, 0),
        In(4, ConnBoolean, 4.5, "Enable", "Enable output 1"),
        In(5, ConnFloat, 4, "Volts", "set the voltage for output 1 (+/-10V)"), Label(6, 8, "2", 1, 2, 0),
        In(6, ConnBoolean, 4.5, "Enable", "Enable output 2"),
        In(7, ConnFloat, 4, "Volts", "set the voltage for output 2 (+/-10V)"), Label(8, 8, "3", 1, 2, 0),
        In(8, ConnBoolean, 4.5, "Enable", "Enable output 3"),
        In(9, ConnFloat, 4, "Volts", "set the voltage for output 3 (+/-10V)"),
        Out(0, ConnBoolean, 5.8, "On", "Connected")
    } },
    { 1030, "Phidgets Bridge", { "rel", "External" }, {
        Body(11, 9), In(0, ConnTrigger, 4, "Start", "Starts communications with the board"),
        In(1, ConnString, 4, "Conn", "Connection string, blank or unique id of the board or server/IP settings"),
        In(2, ConnInt, 4, "Rate", "Sets the data rate in milliseconds for ALL inputs (8-1000, will be rounded to multiple of 8)"),
        Label(3, 9, "", 1, 2, 1), In(3, ConnBoolean, 4.5, "Enable", "Enable input 0"),
        In(4, ConnInt, 4, "Gain", "Set the gain for input 0 (1,8,16,32,64 or 128 - will be rounded to nearest)"),
        Label(5, 9, "", 1, 2, 1), In(5, ConnBoolean, 4.5, "Enable", "Enable output 1"),
        In(6, ConnInt, 4, "Gain", "Set the gain for input 1 (1,8,16,32,64 or 128 - will be rounded to nearest)"),
        Label(7, 9, "", 1, 2, 1), In(7, ConnBoolean, 4.5, "Enable", "Enable output 2"),
        In(8, ConnInt, 4, "Gain", "Set the gain for input 2 (1,8,16,32,64 or 128 - will be rounded to nearest)"),
        Label(9, 9, "", 1, 2, 1), In(9, ConnBoolean, 4.5, "Enable", "Enable output 3"),
        In(10, ConnInt, 4, "Gain", "Set the gain for input 3 (1,8,16,32,64 or 128 - will be rounded to nearest)"),
        Out(0, ConnBoolean, 5.8, "On", "Connected"), Out(3, ConnFloat, 6.3, "0", "Bridge value at input 0"),
        Out(5, ConnFloat, 6.3, "1", "Bridge value at input 1"),
        Out(7, ConnFloat, 6.3, "2", "Bridge value at input 2"),
        Out(9, ConnFloat, 6.3, "3", "Bridge value at input 3")
    } },
    { 1031, "MC-1608FS", { "rel", "External" }, {
        Body(19, 12),
        In(0, ConnInt, 4, "Board", "The number of the board you want to use (as assigned by InstaCal)"),
        In(1, ConnString, 4, "I/O", "Specifies the types, ranges and directions for the analog and digital I/O"),
        In(2, ConnTrigger, 4, "Set", "Applies the I/O configuration"),
        In(10, ConnBooleanPlain, 4, "D0", "Digital I/O 0 (Pin 21)"),
        In(11, ConnBooleanPlain, 4, "D1", "Digital I/O 1 (Pin 23)"),
        In(12, ConnBooleanPlain, 4, "D2", "Digital I/O 2 (Pin 25)"),
        In(13, ConnBooleanPlain, 4, "D3", "Digital I/O 3 (Pin 27)"),
        In(14, ConnBooleanPlain, 4, "D4", "Digital I/O 4 (Pin 29)"),
        In(15, ConnBooleanPlain, 4, "D5", "Digital I/O 5 (Pin 31)"),
        In(16, ConnBooleanPlain, 4, "D6", "Digital I/O 6 (Pin 33)"),
        In(17, ConnBooleanPlain, 4, "D7", "Digital I/O 7 (Pin 35)"),
        In(18, ConnTrigger, 4, "Reset", "Reset the counter to zero"),
        Out(0, ConnString, 7.8, "State", "Describes the status of the board. Error codes can be looked up in the MCC universal library documentation"),
        Out(2, ConnFloat, 7.8, "AIN0", "Analog input 0 (Pin 1)"),
        Out(3, ConnFloat, 7.8, "AIN1", "Analog input 1 (Pin 3)"),
        Out(4, ConnFloat, 7.8, "AIN2", "Analog input 2 (Pin 5)"),
        Out(5, ConnFloat, 7.8, "AIN3", "Analog input 3 (Pin 7)"),
        Out(6, ConnFloat, 7.8, "AIN4", "Analog input 4 (Pin 9)"),
        Out(7, ConnFloat, 7.8, "AIN5", "Analog input 5 (Pin 11)"),
        Out(8, ConnFloat, 7.8, "AIN6", "Analog input 6 (Pin 13)"),
        Out(9, ConnFloat, 7.8, "AIN7", "Analog input 7 (Pin 15)"),
        Out(10, ConnBoolean, 8.8, "D0", "Digital I/O 0 (Pin 21)"),
        Out(11, ConnBoolean, 8.8, "D1", "Digital I/O 1 (Pin 23)"),
        Out(12, ConnBoolean, 8.8, "D2", "Digital I/O 2 (Pin 25)"),
        Out(13, ConnBoolean, 8.8, "D3", "Digital I/O 3 (Pin 27)"),
        Out(14, ConnBoolean, 8.8, "D4", "Digital I/O 4 (Pin 29)"),
        Out(15, ConnBoolean, 8.8, "D5", "Digital I/O 5 (Pin 31)"),
        Out(16, ConnBoolean, 8.8, "D6", "Digital I/O 6 (Pin 33)"),
        Out(17, ConnBoolean, 8.8, "D7", "Digital I/O 7 (Pin 35)"),
        Out(18, ConnInt, 8.8, "Ctr", "The current value of the counter")
    } },
    { 1032, "OWL", { "rel", "External" }, {
        Body(5, 11), In(0, ConnTrigger, 4, "Start", "Starts communications with the OWL"),
        In(1, ConnTrigger, 4, "Read", "Reads data from connected devices (note can take a few moments to do the initial read)"),
        In(4, ConnInt, 9, "Selected Device", "ID of the device you want to read (defaults to first found)"),
        Out(0, ConnBoolean, 7.8, "On", "Whether connection was successful"),
        Out(1, ConnString, 6.3, "Status", "Reports the state of the OWL"),
        Out(2, ConnIntArray, 5.3, "Devices", "IDs of all devices found when reading"),
        Out(3, ConnFloatArray, 4.8, "Readings", "Corresponding Amp readings for all devices found"),
        OutAt(ConnFloat, 11, 11, "The amp reading for the chosen device")
    } },
    { 1033, "ToMono", { "rel", "low", "DSP" }, { Adapter(ConnValue, ConnMono) } },
    { 1034, "ToFrame", { "rel", "low", "DSP" }, { Adapter(ConnMono, ConnValue) } },
    { 1035, "Sync", { "low", "rel", "DSP" }, {
        Body(1, 5),
        Out(0, ConnValue, 1.3, "Size", "An event with the size of the frame (sent precisely before the frame is processed)")
    } },
    { 1036, "MonoToFrame", { "low", "rel", "DSP" }, {
        Body(2, 10), In(0, ConnMono, 3.3, "In", "Mono data"),
        In(1, ConnValue, 5, "Samples", "The number of samples you want to grab"),
        Out(0, ConnValue, 4.3, "Samples", "A frame of samples")
    } },
    { 1037, "NetvoxUSB", { "low", "rel", "External" }, {
        Body(3, 9), In(0, ConnTrigger, 4, "Start"), In(1, ConnInt, 3.3, "Port"), In(2, ConnInt, 4, "Baud"),
        Out(0, ConnBoolean, 5.8, "On"), Out(1, ConnString, 4.3, "Status")
    } },
    { 1038, "NetvoxPower", { "low", "rel", "External" }, {
        Body(7, 11), In(0, ConnString, 4, "Id"), In(1, ConnTrigger, 4, "Start"), In(2, ConnTrigger, 4, "Query"),
        In(3, ConnBoolean, 4, "On"), In(4, ConnTrigger, 4.5, "Toggle"), Out(0, ConnString, 6.3, "Status"),
        Out(1, ConnInt, 5.8, "Battery"), Out(2, ConnBoolean, 7.8, "On"), Out(3, ConnInt, 5.8, "Current"),
        Out(4, ConnInt, 5.8, "Voltage"), Out(5, ConnInt, 6.3, "Power"), Out(6, ConnFloat, 5.8, "Energy")
    } },
    { 1039, "NetvoxTemp", { "low", "rel", "External" }, {
        Body(6, 10), In(0, ConnString, 4, "Id"), In(1, ConnTrigger, 3.8, "Start"), In(2, ConnTrigger, 4, "Query"),
        In(3, ConnInt, 4, "Rmin"), In(4, ConnInt, 4, "Rmax"), In(5, ConnInt, 5, "Change"),
        Out(0, ConnString, 5.3, "Status"), Out(1, ConnInt, 4.8, "Battery"), Out(2, ConnFloat, 5.3, "Temp"),
        Out(3, ConnFloat, 5.3, "Humid"), Out(4, ConnInt, 6.8, "UV")
    } },
    { 1040, "NetvoxAlarm", { "low", "rel", "External" }, {
        Body(7, 10), In(0, ConnString, 4, "Id"), In(1, ConnTrigger, 3.8, "Start"), In(2, ConnTrigger, 4, "Query"),
        In(3, ConnInt, 4, "Heart"), Out(0, ConnString, 5.3, "Status"), Out(1, ConnInt, 4.8, "Battery"),
        Out(2, ConnString, 5.8, "Type"), Out(3, ConnInt, 6.3, "Beat"), Out(4, ConnBoolean, 5.3, "Alarm"),
        Out(5, ConnBoolean, 4.8, "Tamper"), Out(6, ConnBoolean, 5.8, "Fault")
    } },
    { 1041, "NetvoxLight", { "low", "rel", "External" }, {
        Body(6, 10), In(0, ConnString, 4, "Id"), In(1, ConnTrigger, 3.8, "Start"), In(2, ConnTrigger, 4, "Query"),
        In(3, ConnInt, 4, "Rmin"), In(4, ConnInt, 4, "Rmax"), In(5, ConnInt, 5, "Change"),
        Out(0, ConnString, 5.3, "Status"), Out(1, ConnInt, 4.8, "Battery"), Out(2, ConnInt, 5.8, "Light")
    } },
    { 1042, "", { "rel", "Maths" }, { Operator("Add", kGreen, kWhite, ConnTemplate, ConnTemplate) } },
    { 1043, "", { "rel", "Maths" }, { Operator("Sub", kGreen, kWhite, ConnTemplate, ConnTemplate) } },
    { 1044, "", { "rel", "Maths" }, { Operator("Mult", kGreen, kWhite, ConnTemplate, ConnTemplate) } },
    { 1045, "", { "rel", "Maths" }, { Operator("Div", kGreen, kWhite, ConnTemplate, ConnTemplate) } },
    { 1046, "", { "rel", "Maths" }, { Operator("M", kGreen, kWhite, ConnTemplate, ConnTemplate) } },
    { 1047, "", { "rel", "Maths" }, { Operator("m", kGreen, kWhite, ConnTemplate, ConnTemplate) } },
    { 1048, "", { "rel", "Maths" }, { Operator("=", kGreen, kWhite, ConnTemplate, ConnBoolean) } },
    { 1049, "", { "rel", "Maths" }, { Operator("<", kGreen, kWhite, ConnTemplate, ConnBoolean) } },
    { 1050, "", { "rel", "Maths" }, { Operator("<=", kGreen, kWhite, ConnTemplate, ConnBoolean) } },
    { 1051, "", { "rel", "Maths" }, { Operator(">", kGreen, kWhite, ConnTemplate, ConnBoolean) } },
    { 1052, "", { "rel", "Maths" }, { Operator(">=", kGreen, kWhite, ConnTemplate, ConnBoolean) } },
    { 1053, "TSwitch", { "rel", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTemplate, 0, 1), InAt(ConnTrigger, 0, 3), OutAt(ConnTemplate, 4, 2),
        Disc(1, 1, 2, kGreen), Text("T", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 1054, "LSwitch", { "rel", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTemplate, 0, 1), InAt(ConnTemplate, 0, 3), OutAt(ConnTemplate, 4, 2),
        Disc(1, 1, 2, kGreen), Text("L", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 1055, "BackCol", { "rel", "System" }, { Body(1, 6), In(0, ConnColour, 4, "Colour") } },
    { 1056, "TrigStop", { "rel", "Flow" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnTemplate, 0, 1), OutAt(ConnTemplate, 5, 1),
        Text(">>>", 0.8, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 1057, "BSel", { "rel", "Flow" }, {
        Bounds(-1, 0, 6, 6), InAt(ConnTemplate, 0, 1, "FALSE value"), InAt(ConnTemplate, 0, 3, "TRUE value"),
        InAt(ConnBoolean, 0, 5), OutAt(ConnTemplate, 4, 2), Disc(1, 1, 2, kGreen),
        Text("S", 1, 1.4, 1.4, 1.2, 1.2, kClear, kWhite)
    } },
    { 1058, "Changed", { "rel", "Flow" }, {
        Bounds(-1, 0, 7, 2), InAt(ConnTemplate, 0, 1), OutAt(ConnTemplate, 5, 1),
        Text("change", 0.6, 0, 0, 5, 1, kLabelGrey, kWhite)
    } },
    { 1059, "Array", { "rel", "Maths" }, {
        Bounds(-1, 0, 8, 5), RoundRect(0, 0, 6, 1.5, kWhite), Text("Array", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack),
        In(0, ConnTemplate), Out(0, ConnTemplate, 3)
    } },
    { 1060, "TriggerSwitch", { "rel", "Flow" }, {
        Bounds(-1, 0, 6, 4), InAt(ConnTemplate, 0, 1), InAt(ConnBoolean, 0, 3), OutAt(ConnTemplate, 4, 1),
        Text(">>", 0.8, 0.5, 0, 3, 2, kGreen, kWhite)
    } },
    { 1061, "DSInDevs", { "rel", "System" }, { Body(2, 7), OutAt(ConnInt, 7, 3), OutAt(ConnStringArray, 7, 5) } },
    { 1062, "DSInSelect", { "rel", "System" }, { Body(1, 7), In(0, ConnInt, 4.5, "Device"), OutAt(ConnInt, 7, 3) } },
    { 1063, "Splitter", { "rel", "Maths" }, {
        Bounds(-1, 0, 8, 5), RoundRect(0, 0, 6, 1.5, kWhite), Text("Splitter", 0.8, 0.5, 0, 5, 1.5, kWhite, kBlack),
        In(0, ConnTemplate), Out(0, ConnTemplate, 3)
    } },
    { 1110, "_RubyEditE", { "rel", "Element" }, {
        Bounds(-1, 0, 18, 18), InAt(ConnString, 0, 1), OutAt(ConnString, 20, 1), EditArea(2, 2, 32, 38)
    } },
};

}

// Gives other source files their only way to the rows above, since the array sits in an unnamed
// namespace. The span owns nothing and copies no row. The rows are constants with static storage,
// as are the tag and step lists they hold, so the span and the row pointers that FindKindRow takes
// from it stay valid for the whole run, and neither may be freed. FindKindRow searches this table
// before the other two, so an id that also stood in another table would resolve to the row here.
// Ids 542 and 543 are turned away before this is called, and the rows pass from 541 to 544.
std::span<const CKindRow> SecondTableRows()
{
    // The array converts to a span that takes its length from the array's type, so a row can be
    // added without updating a count. Callers must expect gaps and cannot use an id as an index:
    // id 450 is the fifth row, at index 4, while id 464 has no row because 463 is followed by 467.
    // FindKindRow therefore compares ids one by one from the front. For 450 it stops at the fifth
    // row; for 464 it runs through this whole table before trying the others. If an id were
    // repeated within the array, the earlier row would be found.
    return s_rows;
}
