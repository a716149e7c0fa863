// CSynthLists: the trigger-limit mode and the load marks.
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
}

void CSynthLists::SetTriggerMode(int mode)
{
    m_triggerMode = mode;
    LinkPassLimits::SetForTriggerMode(mode);
}
