// Stand-in for the colour computation until the grammars' side is merged:
// no records (every line drawn plainly) and the settings' default colour.
// Removed when the real CodeColouring.cpp and LineColourRecord.cpp arrive.
#include "settings/AppSettings.h"
#include "texteditor/CodeColouring.h"

std::vector<LineColourRecord> ColourCodeLines(const CString&, int)
{
    return {};
}

uint32_t DefaultTextColour()
{
    return CAppSettings::Instance().m_blackBackgroundInRubyEdit ? 0xFFFFFFu : 0x000000u;
}
