// Settings and Message Log.
#include "components/data/InstSettingsLog.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "settings/AppSettings.h"

namespace
{
// The position is the choice number that R2L_GetFloat tests: 0 is the zoom, 1 the sample rate, 5
// the granularity. Reordering or inserting names means changing its cases too.
const char* const kSettingNames[] =
{
    "Default Zoom Level",
    "Sample Rate",
    "ASIO Frames Prefered Size",
    "ASIO Frames Min Size",
    "ASIO Frames Max Size",
    "ASIO Frames Granularity",
};
}

// ---- CInstXSettings ----

CInstXSettings::CInstXSettings(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOptionSelector(pSynth, pParent, pSymbol, x, y)
{
    m_showChoiceLine = 0;
    m_highlightColour = 0xFF80C080;
    m_selectedColour = 0xFF004000;
    // Names first, since the layout works on the option list.
    RefreshOptions();
    LayoutOptions();
}

void CInstXSettings::RefreshOptions()
{
    // Without this a second call would list each name twice.
    ClearOptionNames();
    for (const char* pName : kSettingNames)
        AddOptionName(pName);
}

void CInstXSettings::SelectOption(int index, bool byUser)
{
    // A negative index leaves the selection alone and fires nothing.
    if (index < 0)
        return;
    // The selection changes before the trigger, so a pull made in response gets the newly chosen
    // value.
    CInstOptionSelector::SelectOption(index, byUser);
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

float CInstXSettings::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex != 0)
        return 0.0f;
    const int choice = GetFirstSelected();
    // Answered ahead of the synth test because the zoom comes from the application settings.
    if (choice == 0)
        return CAppSettings::Instance().m_defaultZoom;
    CSynth* pSynth = GetSynth();
    if (pSynth == nullptr)
        return 0.0f;
    switch (choice)
    {
    case 1: return pSynth->GetSampleRate();
    case 2: return static_cast<float>(pSynth->GetAsioBufferSize());
    case 3: return static_cast<float>(pSynth->GetAsioMinBufferSize());
    case 4: return static_cast<float>(pSynth->GetAsioMaxBufferSize());
    case 5: return static_cast<float>(pSynth->GetAsioBufferGranularity());
    default: return 0.0f;
    }
}

int CInstXSettings::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    // The cast cuts toward zero, so a zoom of 1.5 reads 1.
    return static_cast<int>(R2L_GetFloat(triggerId, outIndex));
}

// ---- CInstMsgLog ----

void CInstMsgLog::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0)
    {
        // Trigger 12 gives "L2R_Trigger(12,0)". The line is added before forwarding, so it
        // precedes any line that the forwarding itself causes.
        m_log.AppendFormat("L2R_Trigger(%d,%d)\r\n", static_cast<int>(triggerId), inIndex);
        GetOutputAt(0)->L2R_TriggerId(triggerId);
        GetOutputAt(1)->L2R_TriggerId(triggerId);
    }
    else if (inIndex == 1)
    {
        m_log.Empty();
        // Output 0 stays quiet here: clearing the log is no event of the view chain.
        GetOutputAt(1)->L2R_TriggerId(triggerId);
    }
}

void CInstMsgLog::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    if (outIndex != 0)
        return;
    // Lines gather until input 1 empties the log.
    m_log.AppendFormat("R2L_Invalidate(%d,%d)\r\n", static_cast<int>(triggerId), outIndex);
    GetOutputAt(1)->L2R_TriggerId(triggerId);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstXSettings", &CreateInst<CInstXSettings> },     // 167
    { "CInstMsgLog", &CreateInst<CInstMsgLog> },           // 68
};
}

void RegisterSettingsLogKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
