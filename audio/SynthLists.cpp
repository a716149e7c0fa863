// CSynthLists: the trigger-limit mode, the load marks and the first state flag.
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
    m_codeRecompiled = false;
    m_stagesRenumbered = false;
    m_firstStateFlag = false;
}

void CSynthLists::SetTriggerMode(int mode)
{
    m_triggerMode = mode;
    LinkPassLimits::SetForTriggerMode(mode);
}
