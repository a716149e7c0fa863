// The LED board and the text LCD.
#include "components/io/phidgets/DisplayBoards.h"

#include "components/io/phidgets/PhidgetsKinds.h"
#include "components/io/phidgets/TextLcdLayout.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "core/SyncEvent.h"

#include <algorithm>
#include <cstdint>

namespace
{
// The board's voltage and current codes run 1..4; the inputs count from 0.
int SettingCode(int value)
{
    // Values outside 0..3 are pulled to the nearest end before the shift: -1 gives code 1, 2 gives
    // 3 and 9 gives 4.
    return std::clamp(value, 0, 3) + 1;
}
}

// ---- CInstPhidgetsLED

void CInstPhidgetsLED::CreateHandle()
{
    MakeHandle("CPhidgetLED_create");
}

void CInstPhidgetsLED::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (!AcceptsInput(triggerId, inIndex, 2, 5))
        return;
    const int value = GetInputConnector(inIndex)->R2L_GetInt(triggerId);
    switch (inIndex)
    {
    case 2:
    {
        // The selection is kept even when the board does not answer for that LED; reading into a
        // local then leaves m_luminance at its earlier value.
        m_selected = value;
        int luminance = 0;
        if (Board()->GetIndexInt("CPhidgetLED_getDiscreteLED", m_selected, &luminance) == kPhidgetsOk)
            m_luminance = luminance;
        // Output 2 is pulled through R2L_GetInt, which returns m_luminance, so the field has to be
        // stored before this trigger goes out.
        GetOutputAt(2)->L2R_TriggerId(triggerId);
        break;
    }
    case 3:
        // The clamped value is both stored and sent: an input of 130 sets 100, and output 2 shows
        // 100. It applies to the LED that input 2 chose last, or LED 0 until then.
        m_luminance = std::clamp(value, 0, 100);
        Board()->SetIndexInt("CPhidgetLED_setDiscreteLED", m_selected, m_luminance);
        GetOutputAt(2)->L2R_TriggerId(triggerId);
        break;
    case 4: Board()->SetInt("CPhidgetLED_setVoltage", SettingCode(value)); break;
    default: Board()->SetInt("CPhidgetLED_setCurrentLimit", SettingCode(value)); break;
    }
}

void CInstPhidgetsLED::OnBoardEvent(SyncEvent* pEvent)
{
    CInstPhidgets::OnBoardEvent(pEvent);
    // The count is asked for on attach alone, so after a detach output 1 still gives the last
    // known number.
    if (pEvent->GetTag() != kTagAttach)
        return;
    int count = 0;
    if (Board() && Board()->GetInt("CPhidgetLED_getLEDCount", &count) == kPhidgetsOk)
        m_ledCount = count;
    // Sent even if the count could not be read; the pull then returns the earlier count.
    Fire(1);
}

int CInstPhidgetsLED::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 1)
        return m_ledCount;
    if (outIndex == 2)
        return m_luminance;
    return 0;
}

// ---- CInstPhidgets8_8_8LCD

void CInstPhidgets8_8_8LCD::CreateHandle()
{
    MakeHandle("CPhidgetTextLCD_create");
}

int CInstPhidgets8_8_8LCD::GetRows() const
{
    return LcdRows(m_screenSize);
}

int CInstPhidgets8_8_8LCD::GetColumns() const
{
    return LcdColumns(m_screenSize);
}

bool CInstPhidgets8_8_8LCD::ParseScreenSize(const std::string& text)
{
    return ParseLcdScreenSize(text, &m_screenSize);
}

void CInstPhidgets8_8_8LCD::OnAcceptedBeforeResend()
{
    // An unlinked 8 or 9 is skipped, so its default value does not replace what the display has.
    // The screen (8) goes before the size (9), because the size is meant for the screen just
    // chosen.
    for (int input : { 8, 9 })
        if (GetInputConnector(input)->GetLinkCount() > 0)
            L2R_TriggerId(NewTriggerId(), input);
}

void CInstPhidgets8_8_8LCD::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Tested before the split by input number, so the base class's inputs 0 and 1 need the synth
    // and the library as well.
    if (!GetSynth() || !CheckPhidgetsDll(true, true))
        return;
    if (inIndex < 2)
    {
        CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
        return;
    }
    if (!CanCallBoard())
        return;
    CInstInput* pInput = GetInputConnector(inIndex);
    switch (inIndex)
    {
    case 2:
    {
        // "Pos" left unlinked means text mode, not the first cell.
        CInstInput* pPosition = GetInputConnector(3);
        int position = pPosition->R2L_GetInt(triggerId);
        if (position == 0 && pPosition->GetLinkCount() == 0)
            position = -1;
        WriteText(pInput->R2L_GetString(triggerId).Std(), position);
        break;
    }
    case 4:
    {
        // 0 turns both off, 1 shows a steady cursor, and 2 or more adds blinking. A negative value
        // shows the cursor without blinking.
        const int cursor = pInput->R2L_GetInt(triggerId);
        Board()->SetInt("CPhidgetTextLCD_setCursorOn", cursor != 0 ? 1 : 0);
        Board()->SetInt("CPhidgetTextLCD_setCursorBlink", cursor > 1 ? 1 : 0);
        break;
    }
    case 5: Board()->SetInt("CPhidgetTextLCD_setBacklight", pInput->R2L_GetBoolean(triggerId) ? 1 : 0); break;
    case 6:
    {
        // The board's contrast runs the other way round from the input's.
        const int64_t contrast = 255 - static_cast<int64_t>(pInput->R2L_GetInt(triggerId));
        // The difference is taken in 64 bits because 255 minus a large negative input does not fit
        // an int. An input of 55 gives 200; 300 gives -45, which becomes 0.
        Board()->SetInt("CPhidgetTextLCD_setContrast", static_cast<int>(std::clamp<int64_t>(contrast, 0, 255)));
        break;
    }
    case 7:
        Board()->SetInt("CPhidgetTextLCD_setBrightness", std::clamp(pInput->R2L_GetInt(triggerId), 0, 255));
        break;
    case 8: Board()->SetInt("CPhidgetTextLCD_setScreen", pInput->R2L_GetInt(triggerId)); break;
    case 9:
        // A successful parse has already stored the new code in m_screenSize, so later texts are
        // laid out for the new rows and columns. A text that does not parse leaves both the field
        // and the board alone.
        if (ParseScreenSize(pInput->R2L_GetString(triggerId).Std()))
            Board()->SetInt("CPhidgetTextLCD_setScreenSize", m_screenSize);
        break;
    default: break;     // 3 "Pos" is read when a text comes
    }
}

void CInstPhidgets8_8_8LCD::WriteText(const std::string& text, int position)
{
    if (!Board())
        return;
    // An empty text has no first character to send, so even with a position it goes on to the row
    // layout below.
    if (position != -1 && !text.empty())
    {
        int row = 0, column = 0;
        // Counted row after row from 0, position 25 on a 2x20 screen is row 1, column 5. Nothing
        // is written when the position has no cell.
        if (LcdCharacterCell(position, GetRows(), GetColumns(), &row, &column))
            Board()->SetRowColumnChar("CPhidgetTextLCD_setDisplayCharacter", row, column, text[0]);
        return;
    }
    const std::vector<std::string> lines = LayoutLcdText(text, GetRows(), GetColumns());
    for (size_t row = 0; row < lines.size(); ++row)
        Board()->SetIndexString("CPhidgetTextLCD_setDisplayString", static_cast<int>(row), lines[row].c_str());
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPhidgetsLED", &CreateInst<TPhidgetsKind<CInstPhidgetsLED>> },           // 576
    { "CInstPhidgets8_8_8LCD", &CreateInst<TPhidgetsKind<CInstPhidgets8_8_8LCD>> }, // 567
};
}

void RegisterPhidgetsDisplayBoards(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
