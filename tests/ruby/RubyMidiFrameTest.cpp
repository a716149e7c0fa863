// The Midi and Frame classes as scripts see them: construction, fields,
// conversions to arrays and text marshalling.
#include "ruby/RubyClassesTestSupport.h"
#include "ruby/RubyMidi.h"

#include <gtest/gtest.h>

namespace
{

// Evaluates short Ruby expressions on Midi and Frame objects and compares the inspected result
// with an expected text, then checks the C++ hexadecimal reader directly. A table row holds a test
// name, the Ruby source and the expected text; where an exception is left uncaught, that text is
// "raised" with the class and message. Rows that rescue the exception themselves fix only its
// class. The rows feed the parameterised suite RubyExpressionCase, and each builds its own
// objects, so their order does not matter.
const RubyCase kMidiCases[] = {
    { "NoteOnByName", "Midi.new('noteon', 60).to_array", "[144, 1, 60, 127]" },
    { "NoteOffShortName", "Midi.new('OFF', 60, 5).to_array", "[128, 1, 60, 5]" },
    { "UnknownNameIsStatusZero", "Midi.new('bend', 1, 2).status", "0" },
    { "FourFields", "Midi.new(176, 3, 7, 100).to_array", "[176, 3, 7, 100]" },
    { "NoArgumentsAllZero", "Midi.new.to_array", "[0, 0, 0, 0]" },
    { "FiveArgumentsAllZero", "Midi.new(1, 2, 3, 4, 5).to_array", "[0, 0, 0, 0]" },
    { "SysexFramed", "m = Midi.new('43104C'); [m.sysex, m.bytes, m.to_array]", "[\"F043104CF7\", 5, [\"F043104CF7\", 5]]" },
    { "SysexAlreadyFramed", "Midi.new('f04300f7').sysex", "\"F04300F7\"" },
    { "EmptySysex", "m = Midi.new(''); [m.sysex, m.bytes]", "[\"F0F7\", 2]" },
    { "BadPairIsZero", "Midi.new('43GG10').sysex", "\"F0430010F7\"" },
    { "Data1CutTo16Bits", "m = Midi.new('on', 1); m.data1 = 70000; m.data1", "4464" },
    { "SetterTakesFloatTruncated", "m = Midi.new; m.data2 = 9.9; m.data2", "9" },
    { "SetterOfTextIsZero", "m = Midi.new(144, 1); m.data1 = 'x'; m.data1", "0" },
    { "SetterAnswersReceiver", "m = Midi.new; m.send(:status=, 5).equal?(m)", "true" },
    { "SysexSetterKeepsFields", "m = Midi.new(144, 60); m.sysex = '01'; [m.status, m.sysex]", "[144, \"F001F7\"]" },
    { "DumpOfChannelMessage", "Midi.new(144, 60)._dump(0)", "\"144:1:60:127:\"" },
    { "DumpOfSysex", "Midi.new('7E')._dump(-1)", "\"0:0:0:0:F07EF7\"" },
    { "LoadOfChannelMessageHasNoBytes", "Midi._load('144:1:60:127:').to_array", "[144, 1, 60, 127]" },
    { "LoadOfTextWithoutFieldsIsSysex", "m = Midi._load('9'); [m.status, m.sysex]", "[0, \"F0F7\"]" },
    { "LoadOfMissingFieldsGivesZeros", "Midi._load('144:1:').to_array", "[144, 1, 0, 0]" },
    { "MarshalRoundTripChannel", "Marshal.load(Marshal.dump(Midi.new(176, 2, 7, 90))).to_array", "[176, 2, 7, 90]" },
    { "MarshalRoundTripSysex", "m = Marshal.load(Marshal.dump(Midi.new('0102'))); [m.sysex, m.bytes]", "[\"F00102F7\", 4]" },
    { "DupCopiesBytes", "a = Midi.new('01'); b = a.dup; a.sysex = '02'; b.sysex", "\"F001F7\"" },
    { "StatusOfWrongKindRaises", "Midi.new(:on, 60)", "raised TypeError: status must be an Integer or a String" },
    { "DataOfWrongKindRaises", "begin; Midi.new(144, 'x'); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "LoadOfNonStringRaises", "begin; Midi._load(5); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "WrongArityRaises", "begin; Midi.new.status(1); rescue ArgumentError; 'argument error'; end", "\"argument error\"" },
    { "CopyFromOtherClassRaises", "begin; Midi.new.send(:initialize_copy, 5); rescue TypeError; 'type error'; end", "\"type error\"" },
};
// A name with one data value gets channel 1 and second data value 127, so 'noteon', 60 becomes
// 144, 1, 60, 127. The dump joins status, channel, both data values and the sysex text with
// colons; the last field is empty for a channel message, and loading it gives no bytes. data1
// keeps 16 bits: 70000 - 65536 = 4464.
INSTANTIATE_TEST_SUITE_P(Midi, RubyExpressionCase, ::testing::ValuesIn(kMidiCases));

// The data address is 0 whenever no samples are held. A negative size has three outcomes:
// initialize leaves the frame as it was, _load gives an empty frame, and resize records -2 while
// holding nothing. Negative indexes do not count from the end as in a Ruby Array: they read nil
// and store nothing.
const RubyCase kFrameCases[] = {
    { "SizeGivesZeros", "Frame.new(4).to_array", "[0.0, 0.0, 0.0, 0.0]" },
    { "ArrayElementsConverted", "Frame.new([1, 2.5, 'x']).to_array", "[1.0, 2.5, 0.0]" },
    { "ZeroIsEmptyWithoutData", "f = Frame.new(0); [f.size, f.data]", "[0, 0]" },
    { "EmptyArrayIsEmptyWithoutData", "f = Frame.new([]); [f.size, f.data]", "[0, 0]" },
    { "NegativeSizeLeavesFrame", "f = Frame.new(2); f.send(:initialize, -3); f.size", "2" },
    { "OtherArgumentIsEmpty", "Frame.new('abc').size", "0" },
    { "DataIsAnAddress", "Frame.new(3).data > 0", "true" },
    { "IndexOutsideIsNil", "f = Frame.new([1, 2]); [f[-1], f[2], f[1]]", "[nil, nil, 2.0]" },
    { "StoreOutsideChangesNothing", "f = Frame.new([1, 2]); f[2] = 5; f[-1] = 5; f[0] = 7; f.to_array", "[7.0, 2.0]" },
    { "StoreAnswersNil", "Frame.new(1).send(:[]=, 0, 3)", "nil" },
    { "IndexOfWrongKindRaises", "begin; Frame.new(1)['a']; rescue TypeError; 'type error'; end", "\"type error\"" },
    { "ResizeShorterKeeps", "Frame.new([1, 2, 3, 4]).resize(2).to_array", "[1.0, 2.0]" },
    { "ResizeLongerAddsZeros", "Frame.new([1, 2]).resize(4).to_array", "[1.0, 2.0, 0.0, 0.0]" },
    { "ResizeNegativeHoldsNothing", "f = Frame.new([1]).resize(-2); [f.size, f.to_array, f.data]", "[-2, [], 0]" },
    { "FillSine", "Frame.new(4).fill_sine.to_array.map { |v| v.round(4) }", "[0.0, 1.0, 0.0, -1.0]" },
    { "Dump", "Frame.new([0, 1])._dump(0)", "\"2:0.000000:1.000000\"" },
    { "DumpOfEmpty", "Frame.new(0)._dump(0)", "\"0\"" },
    { "LoadGivesSamplesBack", "Frame._load('2:0.000000:1.000000').to_array", "[0.0, 1.0]" },
    { "LoadWithMissingFieldsGivesZeros", "Frame._load('3:1.5::').to_array", "[1.5, 0.0, 0.0]" },
    { "LoadSizeBoundedByTextLeft", "Frame._load('2000000000:1').size", "2" },
    { "LoadOfNegativeSizeIsEmpty", "Frame._load('-4:1:2').size", "0" },
    { "LoadOfNonStringRaises", "begin; Frame._load(nil); rescue TypeError; 'type error'; end", "\"type error\"" },
    { "MarshalRoundTrip", "Marshal.load(Marshal.dump([Frame.new([0.5, -2])]))[0].to_array", "[0.5, -2.0]" },
    { "DupHoldsSameSamples", "a = Frame.new([3, 4]); b = a.dup; a[0] = 9; [b.to_array, a.to_array]", "[[3.0, 4.0], [9.0, 4.0]]" },
};
// Four sine samples cover one period, at 0, 90, 180 and 270 degrees; they are rounded because the
// computed sine of pi is not exactly zero. Dumps carry six decimals, which hold 0.5 and -2
// exactly. A loaded size is bounded by the text: 2000000000 followed by one sample gives size 2.
INSTANTIATE_TEST_SUITE_P(Frame, RubyExpressionCase, ::testing::ValuesIn(kFrameCases));

// The hexadecimal reading of the sysex text, where pairs that are not
// hexadecimal could otherwise leave bytes undetermined.
struct HexCase
{
    const char* name;
    const char* text;
    // The whole expected message, including the F0 and F7 at its ends.
    std::vector<uint8_t> bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of HexCase.
void PrintTo(const HexCase& c, std::ostream* os)
{
    *os << c.name;
}

class HexToSysexCase : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToSysexCase, ReadsPairs)
{
    // Vector equality covers the length too, so a missing or doubled frame byte fails.
    EXPECT_EQ(HexToSysex(GetParam().text), GetParam().bytes);
}

// One bad character zeroes its whole pair: 4X gives 00, not 04. Pairs are counted by position, so
// a leading space spoils its pair, and in 123 the 3 has no partner and is dropped.
const HexCase kHexCases[] = {
    { "Plain", "43104C", { 0xF0, 0x43, 0x10, 0x4C, 0xF7 } },
    { "LowerCase", "f0abf7", { 0xF0, 0xAB, 0xF7 } },
    { "Empty", "", { 0xF0, 0xF7 } },
    { "BadPairIsZero", "4X", { 0xF0, 0x00, 0xF7 } },
    { "SpaceIsNotSkipped", " 4", { 0xF0, 0x00, 0xF7 } },
    { "OddCharacterDropped", "123", { 0xF0, 0x12, 0xF7 } },
    { "EndsForcedToFrame", "F012F7", { 0xF0, 0x12, 0xF7 } },
};
// No name generator is passed, so these tests are numbered and the PrintTo text tells them apart.
INSTANTIATE_TEST_SUITE_P(Midi, HexToSysexCase, ::testing::ValuesIn(kHexCases));

}
