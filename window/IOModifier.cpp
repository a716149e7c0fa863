// CIOModifier: the list editor's cells (from the component's type list, or
// the common types and the commands), the command icons, and the choice
// handed to the schematic window. Layout, painting of type cells, hover
// and keys are the chooser's.
#include "window/IOModifier.h"

#include "catalogue/ConnType.h"
#include "platform/base/TextSplit.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "window/SchematicWnd.h"

#include <initializer_list>

namespace
{
// A piece of a type list that starts a new group.
const char* const kGroupBreak = "-";

// The types of a connector whose component names none.
const std::initializer_list<const char*> kCommonGroups[] = {
    { "Float", "Int", "String", "FloatArray", "IntArray", "StringArray", "Trigger", "Boolean", "Value" },
    { "View", "Area", "Mouse", "Colour", "Pen", "Font", "StringFormat", "Bitmap", "Midi" },
};

constexpr gfx::ARGB kCommandInk = 0xFF404040;
constexpr float kCommandPenWidth = 1.6f;
// The command icon's square inside the cell, and how far each icon keeps
// from its edges.
constexpr float kIconInset = 3.0f;
constexpr float kIconSide = 16.0f;
constexpr float kCrossInset = 4.0f;
constexpr float kCrossSide = 8.0f;
constexpr float kLetterInsetX = 160.0f / 33.0f;
constexpr float kLetterInsetY = 80.0f / 19.0f;
constexpr float kPlusInset = 3.2f;
constexpr float kArrowInset = 32.0f / 7.0f;

// The list's names, split at commas and line breaks and trimmed; empty
// pieces (a doubled or trailing comma) name no cell.
std::vector<CString> SplitTypeList(const CString& list)
{
    CString text = list;
    text.Replace("\r\n", ",");
    text.Replace('\n', ',');
    std::vector<CString> pieces;
    SplitString(text, pieces, ",", true, true);
    std::vector<CString> names;
    for (const CString& piece : pieces)
        if (!piece.IsEmpty())
            names.push_back(piece);
    return names;
}

struct Square
{
    float left, top, right, bottom;
    float CentreX() const { return (left + right) / 2; }
    float CentreY() const { return (top + bottom) / 2; }
};

Square Shrunk(const ChooserEntry& entry, float dx, float dy)
{
    const float left = static_cast<float>(entry.x) + kIconInset;
    const float top = static_cast<float>(entry.y) + kIconInset;
    return Square { left + dx, top + dy, left + kIconSide - dx, top + kIconSide - dy };
}
}

const char* const CIOModifier::kCommands[5] = { "*Add", "*Delete", "*Name", "*MoveUp", "*MoveDn" };

std::unique_ptr<CIOModifier> CIOModifier::Show(CSchematicWnd* pOwner, int controlId, int screenX, int screenY,
                                               const CInstRef& item, int connector)
{
    auto pEditor = std::make_unique<CIOModifier>();
    pEditor->BuildEntries(item.GetConnectorTypeLabel(connector));
    // The type the connector carries, whatever its kind: the component's
    // list names real types only.
    pEditor->SelectByName(ConnTypeName(ConnTypeToNameIndex(item.GetConnectorType(connector))));
    if (!pEditor->Open(pOwner, controlId, CPoint(screenX, screenY), item, connector))
        return nullptr;
    return pEditor;
}

void CIOModifier::BuildEntries(const CString& list)
{
    m_entries.clear();
    int x = 0;
    int y = 0;
    const std::vector<CString> names = SplitTypeList(list);
    for (const CString& name : names)
    {
        if (name == kGroupBreak)
            GroupBreak(x, y);
        else
            AddEntry(name, false, x, y);
    }
    if (!names.empty())
        return;
    for (const auto& group : kCommonGroups)
    {
        for (const char* name : group)
            AddEntry(name, false, x, y);
        GroupBreak(x, y);
    }
    for (const char* command : kCommands)
        AddEntry(command, false, x, y);
}

void CIOModifier::DrawEntry(gfx::Graphics& graphics, const ChooserEntry& entry)
{
    if (entry.name.GetLength() > 0 && entry.name[0] == '*')
    {
        DrawBackground(graphics, entry);
        DrawCommandIcon(graphics, entry);
    }
    else
        DrawTypeEntry(graphics, entry);
}

void CIOModifier::DrawCommandIcon(gfx::Graphics& graphics, const ChooserEntry& entry)
{
    const gfx::SmoothingMode before = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    gfx::Pen pen(gfx::Color(kCommandInk), kCommandPenWidth);
    const CString& name = entry.name;
    if (name == "*Delete")
    {
        const Square s = Shrunk(entry, kCrossInset, kCrossInset);
        const float r = s.left + kCrossSide;
        const float b = s.top + kCrossSide;
        graphics.DrawLine(&pen, s.left, s.top, r, b);
        graphics.DrawLine(&pen, r, s.top, s.left, b);
    }
    else if (name == "*Name")
    {
        const Square s = Shrunk(entry, kLetterInsetX, kLetterInsetY);
        pen.SetLineCap(gfx::LineCapRound, gfx::LineCapRound, gfx::DashCapRound);
        graphics.DrawLine(&pen, s.left, s.bottom, s.left, s.top);
        graphics.DrawLine(&pen, s.left, s.top, s.right, s.bottom);
        graphics.DrawLine(&pen, s.right, s.bottom, s.right, s.top);
    }
    else if (name == "*Add")
    {
        const Square s = Shrunk(entry, kPlusInset, kPlusInset);
        graphics.DrawLine(&pen, s.CentreX(), s.bottom, s.CentreX(), s.top);
        graphics.DrawLine(&pen, s.left, s.CentreY(), s.right, s.CentreY());
    }
    else if (name == "*MoveUp" || name == "*MoveDn")
    {
        const Square s = Shrunk(entry, kArrowInset, kArrowInset);
        pen.SetLineCap(gfx::LineCapRound, gfx::LineCapRound, gfx::DashCapRound);
        const bool up = name == "*MoveUp";
        const float base = up ? s.bottom : s.top;
        const float apex = up ? s.top : s.bottom;
        const gfx::PointF triangle[] = { { s.left, base }, { s.right, base }, { s.CentreX(), apex } };
        graphics.DrawPolygon(&pen, triangle, 3);
    }
    graphics.SetSmoothingMode(before);
}

void CIOModifier::Choose(const ChooserEntry& entry)
{
    if (!m_owner)
        return;
    if (entry.name.GetLength() > 0 && entry.name[0] == '*')
    {
        m_owner->DoConnectorCommand(GetItem(), GetConnector(), entry.name);
        return;
    }
    // A name the type table does not know would set type 0, a connector
    // of no type: nothing is changed.
    CConnTypeChooser::Choose(entry);
}
