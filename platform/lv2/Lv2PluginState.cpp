// CLv2Plugin's state: the plug-in's own state and its input control values
// as lilv's text form, and back.
#include "platform/lv2/Lv2Plugin.h"

#include <lv2/state/state.h>

#include <cstring>

namespace
{
// Turns a live plug-in instance into lilv state text and applies such text to an instance again.
// SaveState lets lilv pull port values through ReadPortValue, and RestoreState lets it push them
// back through WritePortValue. Both callbacks get the CLv2Plugin as their data pointer and find
// ports by symbol, so a stored value does not depend on port numbering.
const char* const kStateUri = "urn:schematic:plugin-state";

const void* ReadPortValue(const char* symbol, void* pData, uint32_t* pSize, uint32_t* pType)
{
    auto* pPlugin = static_cast<CLv2Plugin*>(pData);
    for (const Lv2Port& port : pPlugin->GetLayout().m_ports)
    {
        if (port.m_kind == Lv2PortKind::ControlIn && port.m_symbol == symbol)
        {
            // The caller gets a pointer, so the value must outlive this call; the next call on the
            // same thread overwrites it.
            static thread_local float s_value;
            s_value = pPlugin->GetPortValue(port.m_index);
            *pSize = sizeof(float);
            *pType = pPlugin->GetWorld().GetUrids().Map(LV2_ATOM__Float);
            return &s_value;
        }
    }
    *pSize = 0;
    *pType = 0;
    return nullptr;
}

void WritePortValue(const char* symbol, void* pData, const void* pValue, uint32_t size, uint32_t type)
{
    auto* pPlugin = static_cast<CLv2Plugin*>(pData);
    CLv2UridMap& urids = pPlugin->GetWorld().GetUrids();
    float value = 0.0f;
    // Type and size must both match before any bytes are copied. A value of another type leaves
    // the port as it was.
    if (type == urids.Map(LV2_ATOM__Float) && size == sizeof(float))
        std::memcpy(&value, pValue, sizeof(float));
    else if (type == urids.Map(LV2_ATOM__Double) && size == sizeof(double))
    {
        double d;
        std::memcpy(&d, pValue, sizeof(double));
        value = float(d);
    }
    else if (type == urids.Map(LV2_ATOM__Int) && size == sizeof(int32_t))
    {
        int32_t i;
        std::memcpy(&i, pValue, sizeof(int32_t));
        value = float(i);
    }
    else
        return;
    for (const Lv2Port& port : pPlugin->GetLayout().m_ports)
    {
        if (port.m_symbol == symbol)
            pPlugin->SetPortValue(port.m_index, value);
    }
}
}

std::string CLv2Plugin::SaveState()
{
    if (!m_instance)
        return std::string();
    CLv2UridMap& urids = m_world.GetUrids();
    LilvState* pState = lilv_state_new_from_instance(m_pPlugin, m_instance, urids.GetMapFeature(), nullptr, nullptr,
                                                     nullptr, nullptr, &ReadPortValue, this,
                                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, m_features.data());
    if (!pState)
        return std::string();
    char* pText = lilv_state_to_string(m_world.GetWorld(), urids.GetMapFeature(), urids.GetUnmapFeature(), pState,
                                       kStateUri, nullptr);
    // Copied before lilv's own buffer is freed; a null result becomes an empty text.
    std::string text = pText ? pText : "";
    lilv_free(pText);
    lilv_state_free(pState);
    return text;
}

bool CLv2Plugin::RestoreState(const char* pBytes, size_t length)
{
    if (!m_instance || !pBytes || length == 0)
        return false;
    // With length 7, the bytes "abc", a terminator and "xyz" give "abc"; without a terminator,
    // length is the limit.
    const std::string text(pBytes, strnlen(pBytes, length));   // the parser reads up to a terminator
    LilvState* pState = lilv_state_new_from_string(m_world.GetWorld(), m_world.GetUrids().GetMapFeature(),
                                                   text.c_str());
    if (!pState)
    {
        m_error = "the stored state is not a state text of an LV2 plug-in";
        return false;
    }
    // lilv gives no word of whether the plug-in's own restore took it: the
    // port values always do.
    lilv_state_restore(pState, m_instance, &WritePortValue, this, 0, m_features.data());
    lilv_state_free(pState);
    // True means that the text was parsed and handed on, no more.
    return true;
}
