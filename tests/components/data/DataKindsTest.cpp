// Every type id of the data families is made by the factory as its class,
// with its display name; legacy typed ids are built on the generic kind.
#include "DataTestSupport.h"
#include "support/CaseNames.h"

namespace
{

// One row of the table: the id asked for, and the two things the made component must answer. An id
// that is still its own kind repeats itself as savedAs, as 11 does; an id built on a generic kind
// names that kind instead, as 59 does with 1042.
struct KindCase
{
    // The id given to the factory, which may differ from the id the component reports afterwards.
    int typeId;
    // Points at a string literal in the table, so copies of the row can share it without owning
    // it. Names are not unique: 350 and 87 are both "Float Array" yet remain separate kinds, so a
    // name alone cannot identify a row.
    const char* displayName;
    // Schematics written from now on carry this id, so changing it for an existing row changes the
    // file format. Equal names do not imply equal kinds: 59 becomes 1042, but 127, also named
    // "Add", stays 127.
    int savedAs;        // the kind id the component saves
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase; otherwise a failure would show the row as raw bytes. The row for 59 prints as 59
// "Add". The id comes first because five rows share that name and only the id tells them apart.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.typeId << " " << Quoted(c.displayName);
}

// CDataTest is already a GoogleTest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class DataKinds : public CDataTest, public ::testing::WithParamInterface<KindCase> {};

}

// GoogleTest builds a new fixture for each row, so the kinds are registered by the CDataTest
// constructor before the component is made, and each component sits alone in its own module.
// Nothing is linked: the name and the kind id must be right as soon as the component is placed.
TEST_P(DataKinds, AreMadeWithTheirNames)
{
    const KindCase& c = GetParam();
    CInst* p = Make(c.typeId);
    // Stops this row when the factory makes nothing, because the checks below dereference the
    // pointer. The other rows still run.
    ASSERT_NE(nullptr, p);
    // Compares characters, not pointers, and case counts: 588 is "int Stack" with a small i, while
    // 587 is "Int Queue". A mismatch does not end the test, so the kind id is checked as well.
    EXPECT_STREQ(c.displayName, p->GetDisplayName().GetString());
    // The id is read from the symbol the component was built on, not from the one passed to Make.
    // For 292 it must be 1042; finding 292 here would mean that the legacy id had kept a kind of
    // its own.
    EXPECT_EQ(c.savedAs, p->GetSymbol()->m_kindId);
}

// A newly registered id needs a row here, as the test sees only the ids listed. Each generic kind
// that legacy rows point to also has a row of its own: 1007, 1008 and 1009 all give 1059, and 1059
// gives itself. That way a failure shows whether the generic kind or only the mapping to it is
// broken. Keep the rows of old ids even when nothing new is saved under them, since they check
// that such an id still yields a component.
INSTANTIATE_TEST_SUITE_P(Ids, DataKinds, ::testing::Values(
    KindCase { 11, "Float", 11 }, KindCase { 29, "Int", 29 }, KindCase { 88, "String", 88 },
    KindCase { 406, "Boolean", 406 },
    KindCase { 1042, "Add", 1042 }, KindCase { 127, "Add", 127 }, KindCase { 59, "Add", 1042 },
    KindCase { 292, "Add", 1042 }, KindCase { 360, "Add", 1042 }, KindCase { 1043, "Subtract", 1043 },
    KindCase { 63, "Subtract", 1043 }, KindCase { 291, "Subtract", 1043 }, KindCase { 549, "Subtract", 1043 },
    KindCase { 1044, "Multiply", 1044 }, KindCase { 56, "Multiply", 1044 }, KindCase { 289, "Multiply", 1044 },
    KindCase { 502, "Multiply", 1044 }, KindCase { 1045, "Divide", 1045 }, KindCase { 66, "Divide", 1045 },
    KindCase { 290, "Divide", 1045 }, KindCase { 1046, "Max", 1046 }, KindCase { 58, "Max", 1046 },
    KindCase { 299, "Max", 1046 }, KindCase { 1047, "Min", 1047 }, KindCase { 57, "Min", 1047 },
    KindCase { 300, "Min", 1047 },
    KindCase { 164, "Multiply", 164 }, KindCase { 174, "Divide", 174 }, KindCase { 173, "Modulus", 173 },
    KindCase { 410, "Sin", 410 }, KindCase { 411, "Cos", 411 }, KindCase { 412, "Tan", 412 },
    KindCase { 413, "Sin Inverse", 413 }, KindCase { 414, "Cos Inverse", 414 },
    KindCase { 415, "Tan Inverse", 415 }, KindCase { 416, "Sinh", 416 }, KindCase { 417, "Cosh", 417 },
    KindCase { 418, "Tanh", 418 }, KindCase { 240, "Log10", 240 }, KindCase { 306, "Invert", 306 },
    KindCase { 305, "Inverse Float", 305 }, KindCase { 304, "Float Abs", 304 },
    KindCase { 303, "Inverse Int", 303 }, KindCase { 302, "Int Abs", 302 }, KindCase { 301, "Int Modulus", 301 },
    KindCase { 283, "Pitch to Frequency", 283 }, KindCase { 483, "Random Number", 483 },
    KindCase { 197, "Bool to True Trigger", 197 }, KindCase { 198, "Bool to False Trigger", 198 },
    KindCase { 128, "String Add", 128 }, KindCase { 99, "Float Power", 99 },
    KindCase { 37, "Float to Trigger", 37 }, KindCase { 31, "Code to Str'g", 31 },
    KindCase { 7, "Float to String", 7 }, KindCase { 34, "Midi Chord", 34 },
    KindCase { 1023, "Int Not", 1023 }, KindCase { 1022, "Int Or", 1022 }, KindCase { 1021, "Int XOr", 1021 },
    KindCase { 507, "Int And", 507 }, KindCase { 508, "Int Shift Left", 508 },
    KindCase { 509, "Int Shift Right", 509 }, KindCase { 510, "Int to Hex", 510 },
    KindCase { 511, "Hex to Int", 511 }, KindCase { 1020, "Boolean XOr", 1020 },
    KindCase { 439, "Boolean And", 439 }, KindCase { 440, "Boolean Or", 440 }, KindCase { 256, "Not", 256 },
    KindCase { 1006, "If Then Else", 1006 },
    KindCase { 189, "Preset Parameter", 189 }, KindCase { 190, "Preset Manager", 190 },
    KindCase { 191, "Preset Text File", 191 }, KindCase { 192, "Preset Section", 192 },
    KindCase { 202, "To Child Presets", 202 }, KindCase { 203, "To Parent Manager", 203 },
    KindCase { 409, "Preset Parameter Array", 409 }, KindCase { 536, "Preset String", 536 },
    KindCase { 326, "Counter", 326 }, KindCase { 257, "Counter Advanced", 257 },
    KindCase { 231, "Trigger Div", 231 },
    KindCase { 434, "String Length", 434 }, KindCase { 435, "String Find", 435 },
    KindCase { 433, "String Extract", 433 }, KindCase { 436, "String Split", 436 },
    KindCase { 437, "String Replace", 437 }, KindCase { 432, "String to ASCII", 432 },
    KindCase { 431, "ASCII to String", 431 }, KindCase { 249, "New Line", 249 },
    KindCase { 407, "Format String", 407 },
    KindCase { 438, "String to String Array", 438 }, KindCase { 441, "String Array to String", 441 },
    KindCase { 572, "String to String Array", 572 }, KindCase { 573, "String Array to String", 573 },
    KindCase { 1001, "Hex to Binary", 1001 }, KindCase { 1000, "Binary to Hex", 1000 },
    KindCase { 593, "Hex to String", 593 }, KindCase { 592, "String to Hex", 592 },
    KindCase { 243, "Custom Parser", 243 }, KindCase { 244, "Rule Real", 244 },
    KindCase { 245, "Rule Integer", 245 }, KindCase { 246, "Rule Or", 246 }, KindCase { 247, "Rule String", 247 },
    KindCase { 248, "Rule Star", 248 }, KindCase { 250, "Rule Action", 250 }, KindCase { 251, "Rule Alnum", 251 },
    KindCase { 252, "Rule Sequence", 252 }, KindCase { 254, "Rule Alpha", 254 }, KindCase { 255, "Rule Plus", 255 },
    KindCase { 264, "Optional Rule", 264 }, KindCase { 265, "Rule Range", 265 },
    KindCase { 268, "State Machine", 268 }, KindCase { 266, "Int Transition", 266 },
    KindCase { 1059, "Array Builder", 1059 }, KindCase { 1007, "Array Builder", 1059 },
    KindCase { 1008, "Array Builder", 1059 }, KindCase { 1009, "Array Builder", 1059 },
    KindCase { 1063, "Array Splitter", 1063 }, KindCase { 590, "String Stack", 590 },
    KindCase { 589, "String Queue", 589 }, KindCase { 588, "int Stack", 588 }, KindCase { 587, "Int Queue", 587 },
    KindCase { 238, "Float Stack", 238 }, KindCase { 559, "Float Queue", 559 },
    KindCase { 338, "String Array", 338 }, KindCase { 336, "Int Array", 336 }, KindCase { 350, "Float Array", 350 },
    KindCase { 337, "Int Array Get At", 337 }, KindCase { 273, "String Array Get At", 273 },
    KindCase { 348, "Float Array Get At", 348 }, KindCase { 1012, "Append Int Array", 1012 },
    KindCase { 1011, "Append String Array", 1011 }, KindCase { 1010, "Append Float Array", 1010 },
    KindCase { 494, "String Array Split", 494 }, KindCase { 493, "String Array Find", 493 },
    KindCase { 277, "Sort String Array", 277 }, KindCase { 560, "Mem to Float Array", 560 },
    KindCase { 457, "Float Array to Mem", 457 }, KindCase { 458, "Int Array to Mem", 458 },
    KindCase { 490, "Int Array to Int Mem", 490 }, KindCase { 242, "Graph To Point Array", 242 },
    KindCase { 272, "Int Loop", 272 }, KindCase { 359, "Add to Float Array", 359 },
    KindCase { 548, "Subtract from Float Array", 548 }, KindCase { 358, "Multiply Float Array", 358 },
    KindCase { 547, "Float Array Abs", 547 }, KindCase { 229, "Decibel", 229 },
    KindCase { 550, "Min Float Array", 550 }, KindCase { 232, "Max Float Array", 232 },
    KindCase { 529, "Float Array Resample", 529 }, KindCase { 449, "Float History", 449 },
    KindCase { 454, "Shift Float Array", 454 }, KindCase { 356, "Biquad Frequency Response", 356 },
    KindCase { 357, "Biquad Phase Response", 357 }, KindCase { 87, "Float Array", 87 },
    KindCase { 182, "Graph Create", 182 }, KindCase { 183, "Graph to Float", 183 },
    KindCase { 148, "Sum Float Array", 148 }, KindCase { 147, "Sort Float Array", 147 },
    KindCase { 195, "Norm", 195 }, KindCase { 168, "Float Array Section", 168 }, KindCase { 178, "Graph FFT", 178 },
    KindCase { 1058, "Changed", 1058 }, KindCase { 1060, "Trigger Switch", 1060 },
    KindCase { 259, "Trigger Switch", 1060 }, KindCase { 1056, "Trigger Blocker", 1056 },
    KindCase { 67, "Trigger Blocker", 1056 }, KindCase { 563, "Trigger Blocker", 1056 },
    KindCase { 1048, "Equals", 1048 }, KindCase { 1049, "Less Than", 1049 },
    KindCase { 1050, "Less Than Or Equal", 1050 }, KindCase { 1051, "Greater Than", 1051 },
    KindCase { 1052, "Greater Than Or Equal", 1052 }, KindCase { 313, "Equals", 1048 },
    KindCase { 95, "Equals", 1048 }, KindCase { 314, "Equals", 1048 },
    KindCase { 1057, "Select", 1057 }, KindCase { 94, "Select", 1057 },
    KindCase { 1054, "Last Switch", 1054 }, KindCase { 404, "Last Switch", 1054 },
    KindCase { 1053, "Sample and Hold", 1053 }, KindCase { 496, "Sample and Hold", 1053 }), PrintedName());
