// System Fonts and Measure Text.
#include "components/gui/InstTextMeasure.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/CodePage.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringFormat.h"
#include "platform/window/Window.h"
#include "texteditor/EditChangeNotify.h"

#include <memory>
#include <string_view>

namespace
{

// A UTF-8 family name in the system's code page ('?' for what it lacks).
CString FromUtf8(const std::string& utf8)
{
    std::string text;
    size_t i = 0;
    char32_t cp = 0;
    // Stops at the end or at the first sequence DecodeUtf8 refuses; what was converted up to there
    // is kept as the name.
    while (i < utf8.size() && DecodeUtf8(std::string_view(utf8), i, cp))
        text += CodePointToCp1252(cp);
    return CString(text.c_str(), static_cast<int>(text.size()));
}

}

// ---- System Fonts

CInstSystemFonts::CInstSystemFonts(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // Filled at construction because the count and array outputs return the list as it stands and
    // never read the fonts themselves.
    RefreshFontList();
}

void CInstSystemFonts::RefreshFontList()
{
    // Emptied and refilled in place: a pointer handed out by R2L_GetStringArray still points at
    // the list, but its contents are replaced.
    m_fontNames.clear();
    gfx::InstalledFontCollection fonts;
    for (const std::string& name : fonts.GetFamilyNames())
        m_fontNames.push_back(FromUtf8(name));
}

void CInstSystemFonts::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // The list is renewed before the outputs fire, so whatever pulls in answer to the trigger gets
    // the new names.
    RefreshFontList();
    for (short i = 0; i < 3; i++)
    {
        if (CInstOutput* pOutput = GetOutputAt(i))
            pOutput->L2R_TriggerId(triggerId);
    }
}

CString CInstSystemFonts::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    if (outIndex != 1)
        return CString();
    if (m_fontNames.empty())
        RefreshFontList();
    CString text;
    // Each name ends with a line break, the last one too.
    for (const CString& name : m_fontNames)
        text += name + "\r\n";
    return text;
}

int CInstSystemFonts::R2L_GetInt(uint32_t /*triggerId*/, int /*outIndex*/)
{
    return static_cast<int>(m_fontNames.size());
}

StringVector* CInstSystemFonts::R2L_GetStringArray(uint32_t /*triggerId*/, int /*outIndex*/)
{
    // The component's own list, not a copy; it stays owned here and changes with the next refresh.
    return &m_fontNames;
}

// ---- Measure Text

CString CInstMeasureText::GetDescription()
{
    return "Measures the area that text would cover when drawn. You specify a maximum bounding area, typeface and "
           "formatting and the component works out the area that would be occupied by the text";
}

void CInstMeasureText::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // A trigger that StoreIfChanged reports as unchanged stops here instead of being passed on
    // again.
    if (!StoreIfChanged(triggerId, m_lastTrigger))
        return;
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
}

Area* CInstMeasureText::R2L_GetArea(uint32_t triggerId, int /*outIndex*/)
{
    if (triggerId != m_measuredPullId)
    {
        // The id is noted before measuring, so a pull that comes back here with the same id while
        // the inputs are read gets the current area instead of starting another measurement.
        // Repeated pulls with one id share one result.
        m_measuredPullId = triggerId;
        Measure(triggerId);
    }
    return &m_area;
}

void CInstMeasureText::Measure(uint32_t triggerId)
{
    CWnd* pWindow = GetSchematicWindow(GetSynth());
    // Without a window the previous area is kept; the exits further down leave an empty one,
    // because m_area is cleared first.
    if (!pWindow)
        return;
    m_measures++;
    m_area = Area {};
    CInstInput* pText = GetInputConnector(0);
    CInstInput* pMax = GetInputConnector(1);
    const CString text = pText ? pText->R2L_GetString(triggerId) : CString();
    const Area* pMaxArea = pMax ? pMax->R2L_GetArea(triggerId) : nullptr;
    if (!pMaxArea || text.IsEmpty())
        return;
    // Only the window's resolution and text settings matter: a graphics
    // over its surface, or over a pixel when it has none yet.
    CClientGraphics client(pWindow);
    // Declared before pOwn so that it is destroyed after the graphics that draws on it.
    gfx::Bitmap pixel(1, 1);
    std::unique_ptr<gfx::Graphics> pOwn;
    gfx::Graphics* pGraphics = client.Get();
    if (!pGraphics)
    {
        pOwn = std::make_unique<gfx::Graphics>(&pixel);
        pGraphics = pOwn.get();
    }
    // Font and format stay owned by whoever supplies them; only the fallbacks below belong to this
    // call.
    gfx::Font* pFont = GetInputConnector(2) ? GetInputConnector(2)->R2L_GetFont(triggerId, 1.0f) : nullptr;
    gfx::StringFormat* pFormat = GetInputConnector(3) ? GetInputConnector(3)->R2L_GetStringFormat(triggerId) : nullptr;
    gfx::StringFormat centred;
    centred.SetAlignment(gfx::StringAlignmentCenter);
    centred.SetLineAlignment(gfx::StringAlignmentCenter);
    // Declared outside the block so that the fallback font lives until MeasureString has used it.
    std::unique_ptr<gfx::Font> pDefault;
    if (!pFont)
    {
        pDefault = std::make_unique<gfx::Font>("Arial Black", 1.0f, gfx::FontStyleRegular, gfx::UnitPixel);
        pFont = pDefault.get();
    }
    // The maximum area gives position as well as size: the measured box is placed inside it
    // according to the format's alignment.
    const gfx::RectF layout(pMaxArea->x, pMaxArea->y, pMaxArea->width, pMaxArea->height);
    gfx::RectF box;
    if (pGraphics->MeasureString(text.GetString(), text.GetLength(), pFont, layout, pFormat ? pFormat : &centred, &box) !=
        gfx::Ok)
        return;
    m_area = Area { box.X, box.Y, box.Width, box.Height };
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstSystemFonts", &CreateInst<CInstSystemFonts> },      // 443
    { "CInstMeasureText", &CreateInst<CInstMeasureText> },      // 1015
};
}

void RegisterTextMeasureKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
