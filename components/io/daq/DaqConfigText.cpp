// The configuration texts of the data-acquisition components.
#include "components/io/daq/DaqConfigText.h"

#include "platform/base/TextSplit.h"
#include "platform/crt/CrtNumber.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Splits at the commas and drops empty pieces. The setup parsers built on it can therefore read
// the first character of a piece without a check, and they take a text of nothing but commas as an
// empty one.
std::vector<std::string> Pieces(const CString& text)
{
    std::vector<CString> pieces;
    SplitString(text, pieces, ",", true, true);
    std::vector<std::string> out;
    for (const CString& piece : pieces)
        if (!piece.IsEmpty())
            out.push_back(piece.Std());
    return out;
}

// The number that begins at `from`; false when no digit stands there.
bool NumberAt(const std::string& piece, size_t from, int* pValue, size_t to = std::string::npos)
{
    // Insisting on a digit tells a missing number from a real 0, which the conversion alone could
    // not do, and also refuses signs. The cast is needed because isdigit is undefined for negative
    // character values.
    if (from >= piece.size() || !std::isdigit(static_cast<unsigned char>(piece[from])))
        return false;
    *pValue = CrtAtoi(piece.substr(from, to == std::string::npos ? to : to - from).c_str());
    return true;
}

// A row of a lookup table, used both for range names, which must match in full, and for timer
// modes, which match by their beginning.
struct CRangeName
{
    const char* name;
    int code;
};

// The code of a range name (names compare exactly); 1 for any other.
template <size_t N>
int RangeCode(const std::string& name, const CRangeName (&table)[N])
{
    for (const CRangeName& row : table)
        if (name == row.name)
            return row.code;
    // An unknown or empty name is not an error, so a misspelt range silently selects code 1.
    return 1;
}

// Code 1 has no row in the first table: "BIP10VOLTS" gets it there from RangeCode's fallback,
// while the second table lists it.
const CRangeName s_1608Ranges[] = { { "BIP2VOLTS", 14 }, { "BIP1VOLTS", 4 }, { "BIPPT5VOLTS", 6 } };
const CRangeName s_1208Ranges[] = { { "BIP20VOLTS", 15 }, { "BIP10VOLTS", 1 }, { "BIP5VOLTS", 0 },
                                    { "BIP4VOLTS", 16 },  { "BIP2PT5VOLTS", 2 }, { "BIP2VOLTS", 14 },
                                    { "BIP1PT25VOLTS", 3 }, { "BIP1VOLTS", 4 } };

// "R<c>?<name>": the channel (0..7) and the name from the fourth character.
template <size_t N>
void ReadRange(const std::string& piece, int ranges[8], const CRangeName (&table)[N])
{
    int channel = 0;
    // Cutting the piece to two characters limits the channel to one digit. "R3:BIP2VOLTS" gives
    // channel 3 and the name "BIP2VOLTS", so code 14; the third character can be anything.
    // Channels 8 and 9 are ignored.
    if (piece.size() < 2 || !NumberAt(piece.substr(0, 2), 1, &channel) || channel > 7)
        return;
    ranges[channel] = RangeCode(piece.size() > 3 ? piece.substr(3) : std::string(), table);
}
}

CMc1608Setup ParseMc1608Setup(const CString& text, const CMc1608Setup& current)
{
    // Starts from the current setup, so whatever the text does not mention keeps its value.
    CMc1608Setup setup = current;
    const std::vector<std::string> pieces = Pieces(text);
    // An empty text is a reset and not "no change": all directions become input and all ranges
    // code 1.
    if (pieces.empty())
    {
        std::fill(std::begin(setup.directions), std::end(setup.directions), 1);
        std::fill(std::begin(setup.ranges), std::end(setup.ranges), 1);
        return setup;
    }
    for (const std::string& piece : pieces)
    {
        int number = 0;
        if (piece[0] == 'D' && NumberAt(piece, 2, &number) && number <= 7)
            setup.directions[number] = piece[1] == 'I' ? 1 : 0;
        else if (piece[0] == 'R')
            ReadRange(piece, setup.ranges, s_1608Ranges);
    }
    return setup;
}

CMc1208Setup ParseMc1208Setup(const CString& text, const CMc1208Setup& current)
{
    CMc1208Setup setup = current;
    const std::vector<std::string> pieces = Pieces(text);
    if (pieces.empty())
        setup.portAInput = setup.portBInput = setup.singleEnded = true;
    for (const std::string& piece : pieces)
    {
        // A lone "A" or "B" has no second letter and so makes the port an output.
        const bool input = piece.size() > 1 && piece[1] == 'I';
        switch (piece[0])
        {
        case 'A': setup.portAInput = input; break;
        case 'B': setup.portBInput = input; break;
        case 'D': setup.singleEnded = false; break;
        case 'S': setup.singleEnded = true; break;
        case 'R': ReadRange(piece, setup.ranges, s_1208Ranges); break;
        default: break;
        }
    }
    // Done after all the pieces, so their order does not matter: "R2:BIP5VOLTS,S" ends with every
    // range at 1, while "R2:BIP5VOLTS,D" keeps code 0 for channel 2.
    if (setup.singleEnded)
        std::fill(std::begin(setup.ranges), std::end(setup.ranges), 1);
    return setup;
}

namespace
{
// "-<negative>": "SP" 32, "SE" 31, "VR" 30, else its number; false for an
// empty or unreadable text (the channel keeps its negative channel).
bool NegativeChannel(const std::string& text, int* pNegative)
{
    // Searching backwards from position 0 can only match at the start, so this is a prefix test,
    // and text after the two letters is ignored.
    if (text.rfind("SP", 0) == 0)
        *pNegative = 32;
    else if (text.rfind("SE", 0) == 0)
        *pNegative = 31;
    else if (text.rfind("VR", 0) == 0)
        *pNegative = 30;
    else
        return NumberAt(text, 0, pNegative) && *pNegative <= 32;
    return true;
}
}

CLabJackPinSetup ParseLabJackPinSetup(const CString& text, const CLabJackPinSetup& current, bool highVoltage)
{
    CLabJackPinSetup setup = current;
    const std::vector<std::string> pieces = Pieces(text);
    // Bits 0 to 3, the pins that the high-voltage model keeps analog whatever the text says.
    const int fixedAnalog = highVoltage ? 0xF : 0;
    if (pieces.empty())
    {
        // Twenty set bits, so pins 0 to 19 all become inputs. The negative channels keep their
        // current values.
        setup.inputMask = 0xFFFFF;
        setup.analogMask = fixedAnalog;
        return setup;
    }
    for (const std::string& piece : pieces)
    {
        int pin = 0;
        if (piece[0] == 'D')
        {
            // The high-voltage model's first four pins are analog inputs only.
            if (!NumberAt(piece, 2, &pin) || pin > 19 || (fixedAnalog >> pin & 1))
                continue;
            // A digital pin must leave the analog mask whichever direction it gets; the input mask
            // then holds the direction.
            setup.analogMask &= ~(1 << pin);
            if (piece.size() > 1 && piece[1] == 'I')
                setup.inputMask |= 1 << pin;
            else
                setup.inputMask &= ~(1 << pin);
            continue;
        }
        // Any piece that does not begin with D is an analog pin, numbered from the third character
        // up to the dash. "AI4-5" gives pin 4 with negative channel 5, and "AI4" leaves the
        // negative channel alone.
        const size_t dash = piece.find('-');
        if (!NumberAt(piece, 2, &pin, dash) || pin > 15)
            continue;
        int negative = 0;
        if (dash != std::string::npos && NegativeChannel(piece.substr(dash + 1), &negative))
            setup.negative[pin] = static_cast<int16_t>(negative);
        // An analog pin is set in both masks, because it is always an input as well.
        setup.inputMask |= 1 << pin;
        setup.analogMask |= 1 << pin;
    }
    // Applied last, so the fixed pins are right even if the setup passed in had them otherwise.
    setup.analogMask |= fixedAnalog;
    setup.inputMask |= fixedAnalog;
    return setup;
}

int LabJackTimerMode(const CString& piece)
{
    // Where one name begins another the longer comes first.
    static const CRangeName s_modes[] = {
        { "PWM16", 0 },          { "PWM8", 1 },          { "RISINGEDGES32", 2 },  { "FALLINGEDGES32", 3 },
        { "DUTYCYCLE", 4 },      { "FIRMCOUNTERDEBOUNCE", 6 }, { "FIRMCOUNTER", 5 }, { "FREQOUT", 7 },
        { "QUAD", 8 },           { "TIMERSTOP", 9 },     { "SYSTIMERLOW", 10 },   { "SYSTIMERHIGH", 11 },
        { "RISINGEDGES16", 12 }, { "FALLINGEDGES16", 13 },
    };
    // Only the beginning is compared, so text after a mode name does no harm. An unknown name
    // gives 0, the same as "PWM16".
    for (const CRangeName& row : s_modes)
        if (piece.Std().rfind(row.name, 0) == 0)
            return row.code;
    return 0;
}

namespace
{
// Piece 1: the clock base, and the divisor after a '/'.
void ReadClock(const std::string& clock, CLabJackTimerSetup* pSetup)
{
    // The search starts at the second character, so a leading slash does not count as a divider.
    const size_t slash = clock.find('/', 1);
    const bool divided = slash != std::string::npos;
    if (divided && slash + 1 < clock.size())
    {
        int divisor = 0;
        if (NumberAt(clock, slash + 1, &divisor))
        {
            // Larger divisors are capped: "48/300" gives clock base 26 and divisor 255. With "4/"
            // the base is still the divided 24, but no divisor counts as given.
            pSetup->divisor = std::min(divisor, 255);
            pSetup->divisorGiven = true;
        }
    }
    auto begins = [&](const char* prefix) { return clock.rfind(prefix, 0) == 0; };
    // The longer prefixes must be tested first, or "48" would be taken for "4" and "12" for "1". A
    // plain "1" has no undivided code of its own and ends at 20, like any unknown clock.
    if (begins("48"))
        pSetup->clockBase = divided ? 26 : 22;
    else if (begins("4"))
        pSetup->clockBase = divided ? 24 : 20;
    else if (begins("12"))
        pSetup->clockBase = divided ? 25 : 21;
    else if (begins("1") && divided)
        pSetup->clockBase = 23;
    else
        pSetup->clockBase = 20;
}
}

CLabJackTimerSetup ParseLabJackTimerSetup(const CString& text, int counters, int startPin)
{
    CLabJackTimerSetup setup;
    setup.counters = std::clamp(counters, 0, 2);
    setup.startPin = std::clamp(startPin, 4, 8);
    std::vector<CString> pieces;
    // The pieces are read by position: the timer count, the clock, then a mode and a value for
    // each timer. Pieces is not used, since dropping an empty one would shift those after it.
    SplitString(text, pieces, ",", true, true);
    const int count = static_cast<int>(pieces.size());
    if (count > 0)
        setup.timers = std::clamp(CrtAtoi(pieces[0].GetString()), 0, 2);
    // n timers need 2n + 2 pieces, and one timer is given up if they are short. "2,48/10,PWM8,100"
    // has 4 of the 6 needed, so one timer remains; if even that is too many, the next test leaves
    // none.
    if (count < 2 * setup.timers + 2)
        setup.timers--;
    if (setup.timers <= 0 || count < 2 * setup.timers + 2)
        setup.timers = 0;
    if (setup.timers > 0)
    {
        ReadClock(pieces[1].Std(), &setup);
        // Timer 0 takes pieces 2 and 3, timer 1 pieces 4 and 5. The count check above guarantees
        // that they exist.
        for (int i = 0; i < setup.timers; ++i)
        {
            setup.modes[i] = LabJackTimerMode(pieces[2 + 2 * i]);
            setup.values[i] = CrtAtoi(pieces[3 + 2 * i].GetString());
        }
    }
    // A given divisor leaves room for one counter at most, so this has to wait until the clock has
    // been read.
    if (setup.divisorGiven && setup.counters > 1)
        setup.counters = 1;
    return setup;
}
