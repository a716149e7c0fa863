// StringFormat: how DrawString and MeasureString lay text out: alignment
// in both directions, direction and wrapping flags, trimming, hotkey
// prefixes. Layout itself is detail/TextLayout.cpp.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

#include <vector>

namespace gfx
{

class StringFormat : public StatusHolder
{
public:
    explicit StringFormat(int formatFlags = 0, uint16_t language = 0);
    StringFormat* Clone() const { return new StringFormat(*this); }

    // The default layout (a sixth of an em of padding at each end) and the
    // typographic one (no padding, no clipping, whole lines only).
    static const StringFormat* GenericDefault();
    static const StringFormat* GenericTypographic();

    Status SetFormatFlags(int flags);
    int GetFormatFlags() const { return m_flags; }
    // Values outside near, centre and far are refused (InvalidParameter)
    // and leave the setting unchanged.
    Status SetAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return m_align; }
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    Status SetTrimming(StringTrimming trimming);
    StringTrimming GetTrimming() const { return m_trimming; }
    Status SetHotkeyPrefix(HotkeyPrefix prefix);
    HotkeyPrefix GetHotkeyPrefix() const { return m_hotkey; }
    // Tab stops: the first at firstTabOffset + tabStops[0], each next one
    // tabStops[i] further; the last distance repeats.
    Status SetTabStops(REAL firstTabOffset, int count, const REAL* tabStops);
    REAL GetFirstTabOffset() const { return m_firstTab; }
    const std::vector<REAL>& GetTabStops() const { return m_tabs; }
    uint16_t GetLanguage() const { return m_language; }

    bool IsTypographic() const { return m_typographic; }

private:
    int m_flags;
    uint16_t m_language;
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
    StringTrimming m_trimming = StringTrimmingCharacter;
    HotkeyPrefix m_hotkey = HotkeyPrefixNone;
    REAL m_firstTab = 0;
    std::vector<REAL> m_tabs;
    bool m_typographic = false;
};

} // namespace gfx
