// CSynthLists: the trigger-limit mode.
#include "audio/SynthLists.h"

#include "core/Link.h"
#include "settings/ProcessFlags.h"

CSynthLists::CSynthLists()
    : m_triggerMode(GetTriggerLimitSetting())
{
}

void CSynthLists::Reset()
{
    SetTriggerMode(GetTriggerLimitSetting());
}

void CSynthLists::SetTriggerMode(int mode)
{
    m_triggerMode = mode;
    LinkPassLimits::SetForTriggerMode(mode);
}
