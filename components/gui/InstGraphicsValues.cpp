// Colour, Pen, Font and StringFormat: graphics values made from inputs.
#include "components/gui/InstGraphicsValues.h"

#include "audio/ComponentWindowHost.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "components/data/GraphicsTextForms.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "core/PropertyBinding.h"
#include "drawing/RoundRect.h"
#include "platform/base/TextSplit.h"
#include "platform/crt/CrtNumber.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/ColourChooser.h"

namespace
{

// 0x00BBGGRR (the dialog's and the undo record's form) and back; the
// alpha always becomes 255.
uint32_t ToColourRef(ArgbColour colour)
{
    // Red and blue change places while green stays: 0xFF112233 becomes 0x00332211.
    return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
}

ArgbColour FromColourRef(uint32_t ref)
{
    // The reverse swap: 0x00332211 becomes 0xFF112233, and the top byte of ref is dropped.
    return 0xFF000000 | ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}

void PassTriggerOn(CInst* pInst, uint32_t triggerId)
{
    // The count is checked first, so a component without outputs sends nothing instead of asking
    // for connector 0.
    if (pInst->GetOutputCount() > 0)
        pInst->GetOutputAt(0)->L2R_TriggerId(triggerId);
}

}

// ---- CInstColour ----

CInstColour::CInstColour(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstProperty(pSynth, pParent, pSymbol, x, y)
{
}

CString CInstColour::GetDescription()
{
    return "Defines a colour. Click on the colour swatch to change it";
}

void CInstColour::DrawSwatch(gfx::Graphics& graphics, float x, float y, float s)
{
    // The same box that HitTestControl tests, so the two must change together. At s 8 it is 20 by
    // 16 pixels, 10 right of and 16 below the origin.
    FillRoundRectColor(graphics, m_colour, x + 1.25f * s, y + 2 * s, 2.5f * s, 2 * s, s);
}

void CInstColour::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip)
{
    // The base draws first; in the other order its drawing could cover the swatch.
    CInstProperty::Draw(graphics, scale, pHost, pClip);
    DrawSwatch(graphics, GetX() * scale, GetY() * scale, scale);
}

void CInstColour::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    CInstProperty::DrawZoomed(graphics, px, py, zoom);
    DrawSwatch(graphics, px, py, zoom);
}

bool CInstColour::HitTestControl(float x, float y)
{
    return x >= 1.25f && x < 3.75f && y >= 2 && y < 4;
}

void CInstColour::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent || pEvent->m_kind != MouseLDown)
        return;
    // The press arrives under the engine's dispatch locks, and the audio
    // thread must never wait for the user: the dialog opens from the main
    // loop once the press has returned, and only the choice is applied
    // under the locks. The component may go while the dialog is open.
    std::weak_ptr<int> alive = m_alive;
    PostToMainThread([this, alive] {
        if (alive.expired())
            return;
        // The dialog starts from the current colour and returns the choice in the same variable.
        // The order of the next condition matters: the dialog runs first, then the component's
        // life is checked again, because ApplyChoice must not run on a destroyed object.
        uint32_t chosen = ToColourRef(m_colour);
        if (!ChooseColour(&chosen, nullptr) || alive.expired())
            return;
        ApplyChoice(chosen);
    });
}

void CInstColour::ApplyChoice(uint32_t chosen)
{
    CSynth* pSynth = GetSynth();
    // Taken before the trigger lock and released after it: UnlockTriggers is called explicitly at
    // the end, while this guard goes only when the function returns. A return added in between
    // would leave the triggers locked.
    CGlobalAudioLock audioLock;
    if (pSynth)
        pSynth->LockTriggers();
    // The window records the choice (undoable in the editor); without one
    // the colour is still taken.
    if (CComponentWindowHost* pHost = GetComponentWindowHost(pSynth))
    {
        // m_colour is read before anything has replaced it, so the record receives the old colour
        // next to the chosen one.
        pHost->RecordColourChoice(this, ToColourRef(m_colour), chosen, 1);
    }
    else
    {
        // SetEditText takes text, so the number goes through a decimal string: pure red is
        // 0x000000FF, sent as "255" and read back as 0xFFFF0000.
        CStringArray values;
        CString text;
        text.Format("%u", chosen);
        values.Add(text);
        SetEditText(&values);
    }
    // Sent only after the choice has been handed over, so that components pulling in answer to it
    // read the new colour. The id is new because no incoming trigger started this.
    PassTriggerOn(this, NewTriggerId());
    RedrawIfShown(nullptr);
    if (pSynth)
        pSynth->UnlockTriggers();
}

void CInstColour::SetEditText(CStringArray* pText)
{
    // Null or empty input leaves the colour alone and skips the base's handling as well.
    if (!pText || pText->GetSize() == 0)
        return;
    m_colour = FromColourRef(static_cast<uint32_t>(CrtAtol(pText->GetAt(0))));
    CInstProperty::SetEditText(pText);
}

void CInstColour::SetPropertyValue(uint32_t triggerId, int /*mode*/)
{
    CPropertyBinding* pBinding = GetBinding();
    // An id that was already taken ends here, so a trigger arriving twice is passed on once.
    if (!pBinding || !StoreIfChanged(triggerId, m_lastTriggerId))
        return;
    // With no colour from the binding the old one stays, but the trigger and the redraw still
    // follow.
    if (ArgbColour* pColour = pBinding->GetTargetColor(triggerId))
        m_colour = *pColour;
    PassTriggerOn(this, triggerId);
    RedrawIfShown(this);
}

void CInstColour::RedrawIfShown(CInst* pItem)
{
    CSynth* pSynth = GetSynth();
    // A component outside the current module is not on screen, so only its value changes and no
    // redraw is requested.
    if (!pSynth || !IsInCurrentModule())
        return;
    RedrawRequest request;
    request.item = pItem;
    pSynth->RedrawNow(request);
}

void CInstColour::SaveData(CArchive& ar)
{
    CInstProperty::SaveData(ar);
    // Each cast keeps the low 8 bits of the shifted value: 0xFF112233 is written as FF, 11, 22,
    // 33, the order ReadArgb expects.
    ar << static_cast<uint8_t>(m_colour >> 24) << static_cast<uint8_t>(m_colour >> 16)
       << static_cast<uint8_t>(m_colour >> 8) << static_cast<uint8_t>(m_colour);
}

void CInstColour::ReadArgb(CArchive& ar)
{
    uint8_t a, r, g, b;
    ar >> a >> r >> g >> b;
    // The bytes are widened to ArgbColour before shifting; a plain uint8_t would be promoted to
    // signed int, and an alpha of 128 or more does not fit there after a shift by 24.
    m_colour = (ArgbColour(a) << 24) | (ArgbColour(r) << 16) | (ArgbColour(g) << 8) | b;
}

void CInstColour::LoadData(CArchive& ar, int version)
{
    if (version >= 59)
    {
        CInstProperty::LoadData(ar, version);
        ReadArgb(ar);
        return;
    }
    // In older records the colour stands between the flag and the binding, so the base's LoadData
    // cannot read them in one go. The parts are read one by one, and their order must match the
    // file.
    uint8_t flag;
    ar >> flag;
    m_isProperty = flag != 0 ? 1 : 0;
    ReadArgb(ar);
    LoadBindingPart(ar, version);
}

// ---- CInstPen ----

CInstPen::CInstPen(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstPen::~CInstPen() = default;

CString CInstPen::GetDescription()
{
    return "Creates a Pen of a particular colour, thickness and style.\nStyles can be solid,dash,dot,dashdot and "
           "dashdotdot. If you don't provide a style a solid line will be assumed";
}

void CInstPen::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // No pen is made here. The trigger only tells the receivers that something changed; the inputs
    // are read when one of them pulls the pen.
    PassTriggerOn(this, triggerId);
}

gfx::Pen* CInstPen::R2L_GetPen(uint32_t triggerId, float scale, int /*outIndex*/)
{
    ArgbColour* pColour = GetInputAt(0)->R2L_GetColor(triggerId);
    const float thickness = GetInputAt(1)->R2L_GetFloat(triggerId);
    const CString style = GetInputAt(2)->R2L_GetString(triggerId);
    // A zero or negative thickness gives a thin line of 0.2 grid units instead of an invalid
    // width. At scale 8, thickness 0.5 gives 4 pixels and thickness 0 gives 1.6.
    const float width = thickness * scale > 0 ? thickness * scale : 0.2f * scale;
    const int dash = style.IsEmpty() ? 0 : ParseDashStyle(style);
    m_pen.reset();
    // Without a colour from the input the pen is opaque black.
    m_pen = MakeStyledPen(pColour ? *pColour : 0xFF000000, width, dash);
    // The component keeps ownership. The next pull destroys this pen, so a caller must not hold
    // the pointer beyond that, even if the inputs stay the same.
    return m_pen.get();
}

// ---- CInstFont ----

CInstFont::CInstFont(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstFont::~CInstFont() = default;

CString CInstFont::GetDescription()
{
    return "Creates a Font. Typeface is the name of the font eg. \"Arial\".\nStyles can be any combination of "
           "bold,italic,underline,strike. If you don't provide a style a Normal style will be assumed";
}

void CInstFont::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    PassTriggerOn(this, triggerId);
}

CString CInstFont::ChooseInstalledTypeface(const CString& requested, const CString& alternatives)
{
    const gfx::InstalledFontCollection installed;
    const std::vector<std::string>& names = installed.GetFamilyNames();
    const auto isInstalled = [&names](const CString& name)
    {
        for (const std::string& family : names)
        {
            // Compares the whole name byte by byte, so "arial" does not match "Arial".
            if (family == name.GetString())
                return true;
        }
        return false;
    };
    if (isInstalled(requested))
        return requested;
    if (!alternatives.IsEmpty())
    {
        std::vector<CString> pieces;
        SplitString(alternatives, pieces, ",", true, true);
        // List order is preference order: the first installed name wins.
        for (const CString& piece : pieces)
        {
            if (isInstalled(piece))
                return piece;
        }
    }
    // Returned without checking that it is installed.
    return "Arial";
}

gfx::Font* CInstFont::R2L_GetFont(uint32_t triggerId, float scale, int /*outIndex*/)
{
    const CString typeface = GetInputAt(0)->R2L_GetString(triggerId);
    const float size = GetInputAt(1)->R2L_GetFloat(triggerId);
    const CString style = GetInputAt(2)->R2L_GetString(triggerId);
    const CString alternatives = GetInputAt(3)->R2L_GetString(triggerId);
    // An empty typeface input keeps the last family. The requested name then equals m_typeface,
    // and the search through the installed fonts is skipped.
    const CString requested = typeface.IsEmpty() ? m_typeface : typeface;
    // Repeated on every pull while the requested family is missing;
    // skipped once an installed family was found.
    if (requested != m_typeface)
        m_typeface = ChooseInstalledTypeface(requested, alternatives);
    // The size is in grid units. Zero or negative falls back to one unit: at scale 8, size 1.5
    // gives 12 pixels and size 0 gives 8.
    const float pixels = size * scale > 0 ? size * scale : scale;
    const int fontStyle = style.IsEmpty() ? 0 : ParseFontStyle(style);
    m_font.reset();
    m_font = MakePixelFont(m_typeface, pixels, fontStyle);
    // Owned by the component and replaced at the next pull, like the pen.
    return m_font.get();
}

// ---- CInstStringFormat ----

CInstStringFormat::CInstStringFormat(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstStringFormat::~CInstStringFormat() = default;

CString CInstStringFormat::GetDescription()
{
    return "Creates a StringFormat. This determines alignment options when drawing text.\nStyle flags can be "
           "combinations of righttoleft,nowrap and vertical. If you don't provide any style flags then left to "
           "right horizontal text with wrapping is assumed.\nAlignment can be left,center or right for horizontal "
           "and top,center or bottom for vertical";
}

void CInstStringFormat::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    PassTriggerOn(this, triggerId);
}

gfx::StringFormat* CInstStringFormat::R2L_GetStringFormat(uint32_t triggerId, int /*outIndex*/)
{
    const CString flags = GetInputAt(0)->R2L_GetString(triggerId);
    const CString horizontal = GetInputAt(1)->R2L_GetString(triggerId);
    const CString vertical = GetInputAt(2)->R2L_GetString(triggerId);
    m_format.reset();
    // An empty input means 0 for that option and never reaches its parser, so each of the three
    // can be left unconnected to a text on its own.
    m_format = MakeStringFormat(flags.IsEmpty() ? 0 : ParseFormatFlags(flags),
                                horizontal.IsEmpty() ? 0 : ParseHorizontalAlignment(horizontal),
                                vertical.IsEmpty() ? 0 : ParseVerticalAlignment(vertical));
    // Valid until the next pull, which resets m_format and builds a new object.
    return m_format.get();
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstColour", &CreateInst<CInstColour> },                // 403
    { "CInstPen", &CreateInst<CInstPen> },                      // 214
    { "CInstFont", &CreateInst<CInstFont> },                    // 215
    { "CInstStringFormat", &CreateInst<CInstStringFormat> },    // 216
};
}

void RegisterGraphicsValueKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
