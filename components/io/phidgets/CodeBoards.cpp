// The RFID reader and the IR transceiver.
#include "components/io/phidgets/CodeBoards.h"

#include "components/io/phidgets/IRCodeText.h"
#include "components/io/phidgets/PhidgetsKinds.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/SyncEvent.h"

#include <algorithm>
#include <climits>

namespace
{
// The tag text is the tag's first five bytes.
constexpr int kTagBytes = 5;
}

// ---- CInstPhidgetsRFID

void CInstPhidgetsRFID::CreateHandle()
{
    MakeHandle("CPhidgetRFID_create");
}

// The tag handlers are called on the library's thread, so they only post records; OnBoardEvent
// changes the members when those records are handled.
void CInstPhidgetsRFID::SetHandlers()
{
    SetHandler("CPhidgetRFID_set_OnTag_Handler", PhidgetsShape::Tag, &Forward<CInstPhidgetsRFID, &CInstPhidgetsRFID::OnTag>);
    SetHandler("CPhidgetRFID_set_OnTagLost_Handler", PhidgetsShape::Tag,
               &Forward<CInstPhidgetsRFID, &CInstPhidgetsRFID::OnTagLost>);
    CInstPhidgets::SetHandlers();
}

void CInstPhidgetsRFID::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex < 2 || inIndex > 5)
    {
        CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
        return;
    }
    // Checked before the input is read, so a trigger that comes while the board is out of reach
    // leaves m_antenna as it was.
    if (!CanReachBoard())
        return;
    const bool on = GetInputConnector(inIndex)->R2L_GetBoolean(triggerId);
    switch (inIndex)
    {
    case 2:
        m_antenna = on;
        Board()->SetInt("CPhidgetRFID_setAntennaOn", on ? 1 : 0);
        GetOutputAt(1)->L2R_TriggerId(triggerId);
        break;
    case 3: Board()->SetInt("CPhidgetRFID_setLEDOn", on ? 1 : 0); break;
    // Inputs 4 and 5 become the board's digital outputs 0 and 1.
    default: Board()->SetIndexInt("CPhidgetRFID_setOutputState", inIndex - 4, on ? 1 : 0); break;
    }
}

void CInstPhidgetsRFID::OnTag(const PhidgetsEvent& event)
{
    // A longer tag is cut: a length of 8 gives 5 bytes, a length of 3 stays 3.
    const CString text(LowerCaseHex(event.pData, std::min(event.length, kTagBytes)));
    PostValue(new SyncEventBool(true, kTagFound));
    PostValue(new SyncEventString(text, kTagId));
}

// Posts the same pair of records as a found tag, with false and an empty text, so outputs 2 and 3
// are both reset.
void CInstPhidgetsRFID::OnTagLost(const PhidgetsEvent& /*event*/)
{
    PostValue(new SyncEventBool(false, kTagFound));
    PostValue(new SyncEventString(CString(), kTagId));
}

// Takes the state from the board and not from the last input. The value starts at 0 and only 1
// counts as on, so without a board m_antenna becomes false. Output 1 fires in either case.
void CInstPhidgetsRFID::ReadAntenna()
{
    int value = 0;
    if (Board())
        Board()->GetInt("CPhidgetRFID_getAntennaOn", &value);
    m_antenna = value == 1;
    Fire(1);
}

void CInstPhidgetsRFID::OnBoardEvent(SyncEvent* pEvent)
{
    switch (pEvent->GetTag())
    {
    case kTagAttach:
    case kTagDetach:
        // The base class handles the change first. The antenna is then read again, because the
        // remembered state may no longer hold after an attach or a detach.
        CInstPhidgets::OnBoardEvent(pEvent);
        ReadAntenna();
        break;
    case kTagFound:
        // The payload is checked as well as the tag: a record without a bool changes nothing and
        // fires nothing.
        if (const bool* pFound = pEvent->GetBool())
        {
            m_found = *pFound;
            Fire(2);
        }
        break;
    case kTagId:
        if (const CString* pText = pEvent->GetString())
        {
            m_tagId = *pText;
            Fire(3);
        }
        break;
    default: CInstPhidgets::OnBoardEvent(pEvent); break;
    }
}

bool CInstPhidgetsRFID::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    if (outIndex == 1)
        return m_antenna;
    if (outIndex == 2)
        return m_found;
    return CInstPhidgets::R2L_GetBoolean(triggerId, outIndex);
}

CString CInstPhidgetsRFID::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == 3 ? m_tagId : CString();
}

// ---- CInstPhidgetsIR

std::string CInstPhidgetsIR::FormatCodeInfo(const PhidgetsIRCodeInfo& info)
{
    return FormatIRCodeInfo(info);
}

bool CInstPhidgetsIR::ParseCodeInfo(const std::string& text, PhidgetsIRCodeInfo& info)
{
    return ParseIRCodeInfo(text, info);
}

void CInstPhidgetsIR::CreateHandle()
{
    MakeHandle("CPhidgetIR_create");
}

void CInstPhidgetsIR::SetHandlers()
{
    SetHandler("CPhidgetIR_set_OnCode_Handler", PhidgetsShape::IRCode, &Forward<CInstPhidgetsIR, &CInstPhidgetsIR::OnCode>);
    SetHandler("CPhidgetIR_set_OnLearn_Handler", PhidgetsShape::IRLearn,
               &Forward<CInstPhidgetsIR, &CInstPhidgetsIR::OnLearn>);
    CInstPhidgets::SetHandlers();
}

// The event's index carries the repeat flag, and the null description makes OnCodeData report it.
void CInstPhidgetsIR::OnCode(const PhidgetsEvent& event)
{
    OnCodeData(event.pData, event.length, event.index, nullptr);
}

// The cast relies on the IRLearn shape, whose pRecord points to a code description. The repeat of
// 0 goes unread as long as a description is given.
void CInstPhidgetsIR::OnLearn(const PhidgetsEvent& event)
{
    OnCodeData(event.pData, event.length, 0, static_cast<const PhidgetsIRCodeInfo*>(event.pRecord));
}

void CInstPhidgetsIR::OnCodeData(const uint8_t* pData, int length, int repeat, const PhidgetsIRCodeInfo* pInfo)
{
    // The bytes become text before this returns, so no posted record refers to pData afterwards.
    const std::string hex = LowerCaseHex(pData, length);
    PostValue(new SyncEventString(CString(hex), kTagHex));
    // A learned code with the hex text 1a2b is posted as "1a2b," followed by its description and
    // leaves the repeat count alone. A received code posts its repeat flag instead, and m_code
    // keeps the last learned text.
    if (pInfo)
        PostValue(new SyncEventString(CString(hex + "," + FormatCodeInfo(*pInfo)), kTagCode));
    else
        PostValue(new SyncEventInt(repeat, kTagRepeat));
}

void CInstPhidgetsIR::OnBoardEvent(SyncEvent* pEvent)
{
    const CString* pText = pEvent->GetString();
    const int32_t* pValue = pEvent->GetInt();
    switch (pEvent->GetTag())
    {
    case kTagHex:
        if (pText)
        {
            m_hex = *pText;
            Fire(1);
        }
        break;
    case kTagCode:
        if (pText)
        {
            m_code = *pText;
            Fire(2);
        }
        break;
    case kTagRepeat:
        // Flags of 0, 1, 1 give counts of 0, 1, 2, and the next 0 starts over. At INT_MAX the
        // smaller value is 0, so nothing is added. The count never goes below 0, which keeps the
        // subtraction in range.
        if (pValue)
        {
            // A held key repeats for as long as it is held: the count stops
            // at the int range instead of wrapping.
            m_repeat = *pValue > 0 ? m_repeat + std::min(*pValue, INT_MAX - m_repeat) : 0;
            Fire(3);
        }
        break;
    default: CInstPhidgets::OnBoardEvent(pEvent); break;
    }
}

void CInstPhidgetsIR::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Input 3 sends. A trigger on input 2, which holds the code text, does nothing by itself:
    // Transmit reads that input when it sends.
    if (inIndex == 3)
    {
        if (GetSynth())
            Transmit();
        return;
    }
    if (inIndex != 2)
        CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
}

void CInstPhidgetsIR::Transmit()
{
    if (!CanCallBoard())
        return;
    const CString text = GetInputConnector(2)->R2L_GetString(NewTriggerId());
    std::vector<uint8_t> data;
    PhidgetsIRCodeInfo info;
    // The bytes and the description are used only when the parser accepts the text; otherwise
    // nothing is sent and no output fires.
    if (ParseIRSendText(text.Std(), &data, &info))
        Board()->Transmit("CPhidgetIR_Transmit", data.data(), static_cast<int>(data.size()), info);
}

// Only output 3 is a number; any other index answers 0, just as the text outputs answer an empty
// string.
int CInstPhidgetsIR::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 3 ? m_repeat : 0;
}

CString CInstPhidgetsIR::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    if (outIndex == 1)
        return m_hex;
    if (outIndex == 2)
        return m_code;
    return CString();
}

namespace
{
// Both kinds are created through the TPhidgetsKind wrapper and not as the bare classes, so a new
// board in this table needs the same wrapping.
const CInstClassRow s_classes[] =
{
    { "CInstPhidgetsRFID", &CreateInst<TPhidgetsKind<CInstPhidgetsRFID>> },     // 580
    { "CInstPhidgetsIR", &CreateInst<TPhidgetsKind<CInstPhidgetsIR>> },         // 571
};
}

void RegisterPhidgetsCodeBoards(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
