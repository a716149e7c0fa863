// The LED board and the text LCD over the simulated boards: what each
// input sends, the LCD's rows for a text, its screen chosen before the
// texts are re-sent, and the inputs dropped without a board or library.
#include "components/io/phidgets/DisplayBoards.h"
#include "tests/components/io/phidgets/PhidgetsTestSupport.h"

namespace
{
using Calls = std::vector<std::string>;

// Feeds the four value inputs 2 to 5 of an attached LED board. Set changes one source and triggers
// its input; the tests then compare the recorded calls and pull the outputs.
class LEDTest : public CPhidgetsTest
{
protected:
    void SetUp() override
    {
        CPhidgetsTest::SetUp();
        // The board and its values are prepared before the start, because the attach already reads
        // the LED count. LED 5 gets a luminance of its own, 42, so that a read of it can be told
        // from the default.
        SimulatedPhidgets::Plug("CPhidgetLED", 76, kSerial);
        SimulatedPhidgets::SetValue(kSerial, "CPhidgetLED_getLEDCount", 0, 64);
        SimulatedPhidgets::SetValue(kSerial, "CPhidgetLED_getDiscreteLED", 5, 42);
        m_p = Placed(576);
        // Linked in ascending order, so that the source of an input stands at index input - 2,
        // which Set relies on.
        for (int input = 2; input <= 5; ++input)
            m_inputs.push_back(Feed(m_p, input, ConnInt));
        Start(m_p);
        ASSERT_TRUE(m_p->IsAttached());
        ForgetFired();
        SimulatedPhidgets::ClearCalls();
    }
    // Input 3, for example, uses m_inputs[1]. An input outside 2 to 5 makes at() throw instead of
    // changing a wrong source.
    void Set(int input, int value)
    {
        m_inputs.at(static_cast<size_t>(input - 2))->m_int = value;
        m_p->L2R_TriggerId(Id(), input);
    }

    CInstPhidgets* m_p = nullptr;
    std::vector<CTestSource*> m_inputs;
};

TEST_F(LEDTest, AttachReadsTheLedCount)
{
    EXPECT_EQ(64, PullInt(m_p, 1));
}

struct LEDCase
{
    const char* name;
    int input;
    int value;
    const char* call;
};
// GoogleTest finds this overload by the argument's type and prints the case name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const LEDCase& c, std::ostream* os) { *os << c.name; }

class LEDInputTest : public LEDTest, public ::testing::WithParamInterface<LEDCase>
{
};

TEST_P(LEDInputTest, SendsTheLimitedValue)
{
    const LEDCase& c = GetParam();
    Set(c.input, c.value);
    // The complete list is compared, so an additional call fails the test just as a wrong one
    // does.
    EXPECT_EQ(Calls { c.call }, SimulatedPhidgets::Calls());
}

// Luminance is limited to 0 to 100 and goes to LED 0, as none was selected. Voltage and current
// inputs count from 0 while the board's calls count from 1: current 2 is sent as 3. Voltage is
// limited to 1 to 4, so 7 becomes 4 and -3 becomes 1. The largest int shows that the limit has to
// come before the 1 is added, as the sum would overflow otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, LEDInputTest,
    ::testing::Values(LEDCase { "Luminance", 3, 60, "CPhidgetLED_setDiscreteLED(0,60)" },
                      LEDCase { "LuminanceAboveFull", 3, 150, "CPhidgetLED_setDiscreteLED(0,100)" },
                      LEDCase { "LuminanceBelowOff", 3, -5, "CPhidgetLED_setDiscreteLED(0,0)" },
                      LEDCase { "VoltageLowest", 4, 0, "CPhidgetLED_setVoltage(1)" },
                      LEDCase { "VoltageTooHigh", 4, 7, "CPhidgetLED_setVoltage(4)" },
                      LEDCase { "VoltageLargest", 4, 2147483647, "CPhidgetLED_setVoltage(4)" },
                      LEDCase { "VoltageNegative", 4, -3, "CPhidgetLED_setVoltage(1)" },
                      LEDCase { "Current", 5, 2, "CPhidgetLED_setCurrentLimit(3)" }),
    [](const ::testing::TestParamInfo<LEDCase>& info) { return std::string(info.param.name); });

TEST_F(LEDTest, SelectingAnLedReadsItsLuminanceBack)
{
    Set(2, 5);
    EXPECT_EQ(1, Fired(2));
    EXPECT_EQ(42, PullInt(m_p, 2));
    Set(3, 70);
    // The list holds the write alone: selecting LED 5 only reads from the board and sets nothing.
    EXPECT_EQ(Calls { "CPhidgetLED_setDiscreteLED(5,70)" }, SimulatedPhidgets::Calls());
    EXPECT_EQ(70, PullInt(m_p, 2));
}

TEST_F(LEDTest, AFailingOrDetachedBoardKeepsTheValues)
{
    Set(3, 30);
    SimulatedPhidgets::SetFailing(kSerial, true);
    Set(2, 5);      // the read fails: the luminance stays
    // LED 5 would have given 42. The 30 written to LED 0 remains, as a failed read must not
    // overwrite the output.
    EXPECT_EQ(30, PullInt(m_p, 2));
    // The board works again before it is unplugged, so what follows depends on the detach alone.
    SimulatedPhidgets::SetFailing(kSerial, false);
    SimulatedPhidgets::Unplug(kSerial);
    Drain();
    SimulatedPhidgets::ClearCalls();
    Set(3, 90);
    Set(4, 1);
    EXPECT_EQ(Calls {}, SimulatedPhidgets::Calls());
    // The 90 was neither sent nor kept; the output still gives the last value that reached a
    // board.
    EXPECT_EQ(30, PullInt(m_p, 2));
}

// ---- the text LCD

class LCDTest : public CPhidgetsTest
{
protected:
    // An attached LCD; "Size" fed with the size text, "Pos" linked or not.
    void Make(const char* size, bool positionLinked)
    {
        SimulatedPhidgets::Plug("CPhidgetTextLCD", 125, kSerial);
        m_p = Placed(567);
        m_pText = Feed(m_p, 2, ConnString);
        // The link itself, not the position's value, decides between writing rows and writing one
        // character. Without it m_pPosition stays null and Write ignores its position argument.
        if (positionLinked)
            m_pPosition = Feed(m_p, 3, ConnInt);
        m_pSize = Feed(m_p, 9, ConnString);
        // Set before the start, so that the attach already lays out with this size.
        m_pSize->m_text = size;
        Start(m_p);
        ASSERT_TRUE(m_p->IsAttached());
        // The attach sends screen, size and texts by itself; those calls are dropped so that the
        // tests see only their own.
        SimulatedPhidgets::ClearCalls();
    }
    void Write(const std::string& text, int position = 0)
    {
        if (m_pPosition)
            m_pPosition->m_int = position;
        m_pText->m_text = text.c_str();
        m_p->L2R_TriggerId(Id(), 2);
    }
    // Feeds an input that Make left unlinked. The calls are cleared after linking, so only the
    // trigger's calls remain. Both the int and the bool are set, so one helper serves both
    // connector types.
    void Set(int input, int type, int value)
    {
        CTestSource* pSource = Feed(m_p, input, type);
        SimulatedPhidgets::ClearCalls();
        pSource->m_int = value;
        pSource->m_bool = value != 0;
        m_p->L2R_TriggerId(Id(), input);
    }

    CInstPhidgets* m_p = nullptr;
    CTestSource* m_pText = nullptr;
    CTestSource* m_pPosition = nullptr;
    CTestSource* m_pSize = nullptr;
};

struct WriteCase
{
    const char* name;
    const char* size;
    bool positionLinked;
    int position;
    std::string text;
    Calls calls;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class LCDWriteTest : public LCDTest, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(LCDWriteTest, SendsTheRowsOrTheCharacter)
{
    const WriteCase& c = GetParam();
    Make(c.size, c.positionLinked);
    Write(c.text, c.position);
    EXPECT_EQ(c.calls, SimulatedPhidgets::Calls());
}

// Beginnings of the recorded calls. The cases add the arguments and the closing bracket: row and
// text for kRow; row, column and character for kCell.
const std::string kRow = "CPhidgetTextLCD_setDisplayString(";
const std::string kCell = "CPhidgetTextLCD_setDisplayCharacter(";

// Text breaks at line feeds and at the row's width, and the last row takes all that is left: 70
// characters on 4x16 fill three rows with 48 and leave 22 for row 3. A linked position is split by
// the width: 21 on 16 columns is row 1, column 5. On 2x20 there are 40 cells, so 45 sends nothing.
// Empty text clears rows 0 and 1, on four rows too and also with a linked position. An unknown
// size such as 3x20 is laid out as 2x20.
INSTANTIATE_TEST_SUITE_P(
    Cases, LCDWriteTest,
    ::testing::Values(
        WriteCase { "TwoWordsOnTwoRows", "2x20", false, 0, "hello\nworld", { kRow + "0,hello)", kRow + "1,world)" } },
        WriteCase { "ThirtyCharactersWrap", "2x20", false, 0, std::string(20, 'a') + std::string(10, 'b'),
                    { kRow + "0," + std::string(20, 'a') + ")", kRow + "1," + std::string(10, 'b') + ")" } },
        WriteCase { "LeadingBreak", "2x20", false, 0, "\nword", { kRow + "0,)", kRow + "1,word)" } },
        WriteCase { "FiveLinesOnFourRows", "4x20", false, 0, "a\nb\nc\nd\ne",
                    { kRow + "0,a)", kRow + "1,b)", kRow + "2,c)", kRow + "3,d\ne)" } },
        WriteCase { "SeventyOnFourBySixteen", "4x16", false, 0, std::string(70, 'z'),
                    { kRow + "0," + std::string(16, 'z') + ")", kRow + "1," + std::string(16, 'z') + ")",
                      kRow + "2," + std::string(16, 'z') + ")", kRow + "3," + std::string(22, 'z') + ")" } },
        WriteCase { "EmptyClearsTheFirstTwoRows", "4x20", false, 0, "", { kRow + "0,)", kRow + "1,)" } },
        WriteCase { "PositionLinkedAtZero", "2x20", true, 0, "xy", { kCell + "0,0,x)" } },
        WriteCase { "PositionOnTheSecondRow", "4x16", true, 21, "q", { kCell + "1,5,q)" } },
        WriteCase { "PositionOffTheScreen", "2x20", true, 45, "x", {} },
        WriteCase { "PositionWithEmptyText", "2x20", true, 3, "", { kRow + "0,)", kRow + "1,)" } },
        WriteCase { "UnknownSizeIsTwoByTwenty", "3x20", false, 0, std::string(25, 'k'),
                    { kRow + "0," + std::string(20, 'k') + ")", kRow + "1," + std::string(5, 'k') + ")" } }),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// The type has to fit the input's connector, as Set creates the source with it.
struct SettingCase
{
    const char* name;
    int input;
    int type;
    int value;
    Calls calls;
};
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class LCDSettingTest : public LCDTest, public ::testing::WithParamInterface<SettingCase>
{
};

TEST_P(LCDSettingTest, SendsWhatTheBoardTakes)
{
    const SettingCase& c = GetParam();
    Make("2x20", false);
    Set(c.input, c.type, c.value);
    EXPECT_EQ(c.calls, SimulatedPhidgets::Calls());
}

const std::string kLcd = "CPhidgetTextLCD_";

// Contrast is limited to 0 to 255 and then inverted: 110 gives 255 - 110 = 145, -20 gives 255 and
// 300 gives 0. For the lowest int the limit must come first, since subtracting it from 255 would
// overflow; it is written as a difference because 2147483648 does not fit an int. The cursor input
// sends both calls each time, so going from blinking (2) to on (1) also stops the blinking.
INSTANTIATE_TEST_SUITE_P(
    Cases, LCDSettingTest,
    ::testing::Values(
        SettingCase { "ContrastNormalInverted", 6, ConnInt, 110, { kLcd + "setContrast(145)" } },
        SettingCase { "ContrastNegative", 6, ConnInt, -20, { kLcd + "setContrast(255)" } },
        SettingCase { "ContrastAboveRange", 6, ConnInt, 300, { kLcd + "setContrast(0)" } },
        SettingCase { "ContrastLowest", 6, ConnInt, -2147483647 - 1, { kLcd + "setContrast(255)" } },
        SettingCase { "BrightnessAboveRange", 7, ConnInt, 300, { kLcd + "setBrightness(255)" } },
        SettingCase { "CursorBlinking", 4, ConnInt, 2, { kLcd + "setCursorOn(1)", kLcd + "setCursorBlink(1)" } },
        SettingCase { "CursorOn", 4, ConnInt, 1, { kLcd + "setCursorOn(1)", kLcd + "setCursorBlink(0)" } },
        SettingCase { "CursorOff", 4, ConnInt, 0, { kLcd + "setCursorOn(0)", kLcd + "setCursorBlink(0)" } },
        SettingCase { "Backlight", 5, ConnBoolean, 1, { kLcd + "setBacklight(1)" } },
        SettingCase { "Screen", 8, ConnInt, 1, { kLcd + "setScreen(1)" } }),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST_F(LCDTest, SizeTextsTheBoardHasAreSentOthersKeepTheSize)
{
    Make("2x20", false);
    // Blanks around the text and a capital X are accepted. "12x20" ends in a valid size, so
    // matching only part of the text would not do. A size that is refused makes no call at all.
    const std::pair<const char*, Calls> cases[] = {
        { " 2X40 ", { kLcd + "setScreenSize(11)" } }, { "2x21", {} }, { "12x20", {} }, { "", {} },
        { "4x20", { kLcd + "setScreenSize(8)" } },
    };
    for (const auto& c : cases)
    {
        SimulatedPhidgets::ClearCalls();
        m_pSize->m_text = c.first;
        m_p->L2R_TriggerId(Id(), 9);
        EXPECT_EQ(c.second, SimulatedPhidgets::Calls()) << Quoted(c.first);
    }
    // The last size that parsed (4x20) lays out the text.
    SimulatedPhidgets::ClearCalls();
    Write("a\nb\nc");
    // Three lines give four calls, because the unused fourth row is written empty. With the 2x20
    // from Make there would be only two.
    EXPECT_EQ(4u, SimulatedPhidgets::Calls().size());
}

TEST_F(LCDTest, AttachChoosesScreenAndSizeBeforeTheTextIsSentAgain)
{
    SimulatedPhidgets::Plug("CPhidgetTextLCD", 125, kSerial);
    m_p = Placed(567);
    // All three sources hold their values before the start, so the attach finds them together.
    Feed(m_p, 2, ConnString)->m_text = "hi";
    Feed(m_p, 8, ConnInt)->m_int = 1;
    Feed(m_p, 9, ConnString)->m_text = "4x20";
    SimulatedPhidgets::ClearCalls();
    Start(m_p);
    // Screen and size go out first, so "hi" is already laid out on the four rows of 4x20 and lands
    // on the chosen screen. Then the linked inputs are sent in the order 2, 8, 9, which is why
    // screen and size appear a second time after the text.
    EXPECT_EQ((Calls { kLcd + "setScreen(1)", kLcd + "setScreenSize(8)", kRow + "0,hi)", kRow + "1,)",
                       kRow + "2,)", kRow + "3,)", kLcd + "setScreen(1)", kLcd + "setScreenSize(8)" }),
              CallsOf(kLcd));
}

TEST_F(LCDTest, WithoutTheLibraryEveryInputOnlyWarns)
{
    // With simulation off the component has to ask for the real library, and the loader below
    // answers that it cannot be loaded.
    CAppSettings::Instance().m_simulatedDevices = false;
    SetLibraryLoader([](const char*) { return false; });
    ResetLibraryCheckWarnings();
    m_p = Placed(567);
    CTestSource* pText = Feed(m_p, 2, ConnString);
    pText->m_text = "hello";
    m_p->L2R_TriggerId(Id(), 0);
    m_p->L2R_TriggerId(Id(), 2);
    // The loader is shared by the whole process, so it is put back for the tests that follow.
    SetLibraryLoader(nullptr);
    ResetLibraryCheckWarnings();
    EXPECT_FALSE(m_p->IsAttached());
    EXPECT_EQ(Calls {}, SimulatedPhidgets::Calls());
    EXPECT_FALSE(PullBool(m_p, 0));
}

TEST_F(LCDTest, InputsOfADetachedBoardAreDropped)
{
    Make("2x20", false);
    SimulatedPhidgets::Unplug(kSerial);
    Drain();
    SimulatedPhidgets::ClearCalls();
    Write("hello");
    // The size input is tried as well: its "2x20" is a valid size and would be sent to an attached
    // board.
    m_p->L2R_TriggerId(Id(), 9);
    EXPECT_EQ(Calls {}, SimulatedPhidgets::Calls());
}
}
