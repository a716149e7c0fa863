// VstParamInfo: the answer to a hosted plug-in's parameter query, pulled by
// the parameter component from the plug-in component (R2L_GetVstParamInfo).
#pragma once
#include "platform/base/String.h"

struct VstParamInfo
{
    float value = 0.0f;
    CString name;
    CString label;
    CString display;
};
