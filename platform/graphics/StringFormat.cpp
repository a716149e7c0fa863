// StringFormat: settings with the range checks of the drawing model.
#include "platform/graphics/StringFormat.h"

namespace gfx
{

StringFormat::StringFormat(int formatFlags, uint16_t language) : m_flags(formatFlags), m_language(language)
{
}

const StringFormat* StringFormat::GenericDefault()
{
    // Built on the first call and shared by all callers, who must not delete it. Clone gives a
    // copy that can be changed.
    static const StringFormat format;
    return &format;
}

const StringFormat* StringFormat::GenericTypographic()
{
    // Built in a lambda so that the shared object can be const; the typographic mark has no public
    // setter.
    static const StringFormat format = []
    {
        StringFormat f(StringFormatFlagsLineLimit | StringFormatFlagsNoClip | StringFormatFlagsNoFitBlackBox);
        f.m_trimming = StringTrimmingNone;
        f.m_typographic = true;
        return f;
    }();
    return &format;
}

Status StringFormat::SetFormatFlags(int flags)
{
    // Flags are stored without a check, unlike the settings below.
    m_flags = flags;
    return Ok;
}

Status StringFormat::SetAlignment(StringAlignment align)
{
    // The range test relies on Near and Far being the ends of the enumeration.
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return SetStatus(InvalidParameter);
    m_align = align;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align)
{
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return SetStatus(InvalidParameter);
    m_lineAlign = align;
    return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming)
{
    if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath)
        return SetStatus(InvalidParameter);
    m_trimming = trimming;
    return Ok;
}

Status StringFormat::SetHotkeyPrefix(HotkeyPrefix prefix)
{
    if (prefix < HotkeyPrefixNone || prefix > HotkeyPrefixHide)
        return SetStatus(InvalidParameter);
    m_hotkey = prefix;
    return Ok;
}

Status StringFormat::SetTabStops(REAL firstTabOffset, int count, const REAL* tabStops)
{
    // A null array is accepted with a count of 0, which clears the stops but still sets the first
    // offset. A refused call changes neither.
    if (count < 0 || (count > 0 && !tabStops))
        return SetStatus(InvalidParameter);
    m_firstTab = firstTabOffset;
    m_tabs.assign(tabStops, tabStops + count);
    return Ok;
}

} // namespace gfx
