// Colour conversions between the Colour value and numbers.
#include "components/gui/InstColourConversions.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/TextSplit.h"
#include "platform/crt/CrtNumber.h"

#include <algorithm>
#include <vector>

namespace
{

// Converts between a packed colour (alpha in the top byte, then red, green, blue) and numbers or
// text. The work happens on a pull: the R2L_ methods pull their inputs, convert and return, while
// a trigger only goes through PassToOutputs. Components that give a colour keep it in m_colour and
// return its address, so the next pull overwrites what an earlier pointer shows. HsvToColour and
// ColourToHsv hold the arithmetic and keep no state.
void PassToOutputs(CInst* pInst, uint32_t triggerId, int count)
{
    for (int i = 0; i < count && i < pInst->GetOutputCount(); i++)
        pInst->GetOutputAt(static_cast<short>(i))->L2R_TriggerId(triggerId);
}

// Only the low 8 bits of the truncated value are kept, as in the wrap of
// an out-of-range saturation or value.
uint32_t ChannelByte(float base, float s, float v)
{
    // Saturation mixes the pure hue with white: s = 0 gives 1 for every base, s = 1 gives base
    // itself; v then scales the result. Base 0.5 with s = v = 1 gives 127.5, cut to 127; base 1
    // with v = 2 gives 510, of which 254 remains.
    return static_cast<uint32_t>(static_cast<int>((base * s + (1 - s)) * v * 255)) & 0xFF;
}

}

// The hue alone gives the three base channels, then ChannelByte applies saturation and value. Hue
// 30 with 255, 255 gives r = 1.5 capped to 1, g = 0.5, b = 0, so 0xFFFF7F00.
ArgbColour HsvToColour(float h, float saturation, float value)
{
    const float s = saturation / 255;
    const float v = value / 255;
    while (h < 0)
        h += 360;
    // Exactly 360 stays and falls into the last branch, where r = 2, g = 0, b = 0 give the same
    // red as hue 0.
    while (h > 360)
        h -= 360;
    float r, g, b;
    if (h < 120)
    {
        r = (120 - h) / 60;
        g = h / 60;
        b = 0;
    }
    else if (h < 240)
    {
        r = 0;
        g = (240 - h) / 60;
        b = (h - 120) / 60;
    }
    else
    {
        r = (h - 240) / 60;
        g = 0;
        b = (360 - h) / 60;
    }
    // Each ramp runs from 0 to 2 over 120 degrees, and the cap makes its upper half flat. At hue
    // 90, r is 0.5 and g is 1.5, capped to 1.
    r = std::min(r, 1.0f);
    g = std::min(g, 1.0f);
    b = std::min(b, 1.0f);
    return 0xFF000000 | (ChannelByte(r, s, v) << 16) | (ChannelByte(g, s, v) << 8) | ChannelByte(b, s, v);
}

void ColourToHsv(ArgbColour colour, int* pH, int* pS, int* pV)
{
    const float r = ((colour >> 16) & 0xFF) / 255.0f;
    const float g = ((colour >> 8) & 0xFF) / 255.0f;
    const float b = (colour & 0xFF) / 255.0f;
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    const float d = max - min;
    float h = 0;
    // Grey has d = 0; it keeps hue 0 and avoids the division by zero.
    if (d > 0)
    {
        // Ties: red and green count as green, green and blue as blue, red
        // and blue as red.
        if (r == max && g != max)
            h = (g - b) / d;
        // With d above 0 exactly one of the three tests holds, so each += adds to 0.
        if (g == max && b != max)
            h += (b - r) / d + 2;
        if (b == max && r != max)
            h += (r - g) / d + 4;
        // Sectors become degrees, and reds leaning to blue come out negative: 0xFFFF0080 gives
        // about -30.1, wrapped to 329.9 and rounded to 330.
        h *= 60;
        while (h < 0)
            h += 360;
        while (h > 360)
            h -= 360;
    }
    *pH = static_cast<int>(h + 0.5f);
    *pS = static_cast<int>((max > 0 ? d / max : 0) * 255 + 0.5f);
    *pV = static_cast<int>(max * 255 + 0.5f);
}

// ---- CInstIntToColour ----

CString CInstIntToColour::GetDescription()
{
    return "Specifies a colour by providing alpha (transparenecy level), red, green and blue components";
}

void CInstIntToColour::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    PassToOutputs(this, triggerId, 1);
}

ArgbColour* CInstIntToColour::R2L_GetColor(uint32_t triggerId, int /*outIndex*/)
{
    ArgbColour colour = 0;
    // Inputs 0 to 3 are alpha, red, green and blue; each round moves the earlier ones up a byte.
    // 255, 256, -1, 16 give 0xFF00FF10.
    for (short i = 0; i < 4; i++)
        colour = (colour << 8) | (static_cast<uint32_t>(GetInputAt(i)->R2L_GetInt(triggerId)) & 0xFF);
    m_colour = colour;
    return &m_colour;
}

// ---- CInstColourToInt ----

CString CInstColourToInt::GetDescription()
{
    return "Splits a colour into alpha (transparenecy level), red, green and blue components";
}

void CInstColourToInt::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    PassToOutputs(this, triggerId, 4);
}

int CInstColourToInt::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    const ArgbColour* pColour = GetInputAt(0)->R2L_GetColor(triggerId);
    if (!pColour || outIndex < 0 || outIndex > 3)
        return 0;
    // Output 0 is alpha (shift 24) and output 3 is blue (shift 0).
    return static_cast<int>((*pColour >> (24 - 8 * outIndex)) & 0xFF);
}

// ---- CInstHSVToColour ----

CString CInstHSVToColour::GetDescription()
{
    return "Specifies a colour by providing Hue, Saturation, and Value components";
}

void CInstHSVToColour::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    PassToOutputs(this, triggerId, 1);
}

ArgbColour* CInstHSVToColour::R2L_GetColor(uint32_t triggerId, int /*outIndex*/)
{
    const CString text = GetInputAt(0)->R2L_GetString(triggerId);
    std::vector<CString> pieces;
    if (!text.IsEmpty())
        SplitString(text, pieces, ",", true, true);
    int hsv[3];
    // The number of pieces decides for all three values at once: a text such as "10,20" is ignored
    // as a whole and inputs 1 to 3 are pulled instead.
    for (short i = 0; i < 3; i++)
        hsv[i] = pieces.size() == 3 ? CrtAtoi(pieces[i]) : GetInputAt(static_cast<short>(i + 1))->R2L_GetInt(triggerId);
    m_colour = HsvToColour(static_cast<float>(hsv[0]), static_cast<float>(hsv[1]), static_cast<float>(hsv[2]));
    return &m_colour;
}

// ---- CInstColourToHSV ----

CString CInstColourToHSV::GetDescription()
{
    return "Splits a colour into Hue, Saturation and Value components";
}

void CInstColourToHSV::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    PassToOutputs(this, triggerId, 4);
}

int CInstColourToHSV::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    // Output 0 carries the text from R2L_GetString, so the numbers sit on outputs 1 to 3 and the
    // array index is one less.
    if (outIndex <= 0)
        return 0;
    const ArgbColour* pColour = GetInputAt(0)->R2L_GetColor(triggerId);
    if (!pColour || outIndex > 3)
        return 0;
    int hsv[3];
    ColourToHsv(*pColour, &hsv[0], &hsv[1], &hsv[2]);
    return hsv[outIndex - 1];
}

CString CInstColourToHSV::R2L_GetString(uint32_t triggerId, int outIndex, void* /*pContext*/)
{
    if (outIndex != 0)
        return CString();
    const ArgbColour* pColour = GetInputAt(0)->R2L_GetColor(triggerId);
    if (!pColour)
        return CString();
    int h, s, v;
    ColourToHsv(*pColour, &h, &s, &v);
    CString text;
    // The same three-piece form that CInstHSVToColour splits at its input 0; opaque red gives
    // "0,255,255".
    text.Format("%d,%d,%d", h, s, v);
    return text;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstIntToColour", &CreateInst<CInstIntToColour> },      // 64
    { "CInstColourToInt", &CreateInst<CInstColourToInt> },      // 223
    { "CInstHSVToColour", &CreateInst<CInstHSVToColour> },      // 1003
    { "CInstColourToHSV", &CreateInst<CInstColourToHSV> },      // 1002
};
}

void RegisterColourConversionKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
