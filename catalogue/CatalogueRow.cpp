// Turns the catalogue's kind rows into kind descriptors: each step is one
// call of a symbol form or of a CSymbol adder, in the row's order (which is
// the connectors' index order and the elements' drawing order); finds an
// id's row among the tables.
#include "catalogue/CatalogueRow.h"

#include "catalogue/SymbolTemplates.h"

namespace
{

CQFloat Colour(const CKindColour& c)
{
    return CQFloat(c.a, c.r, c.g, c.b);
}

CString Text(const char* text)
{
    return CString(text);   // null gives the empty string
}

// The steps that create the descriptor themselves; null for any other step.
CSymbol* MakeByForm(const CKindRow& row, const CKindStep& s)
{
    const CQFloat fill = Colour(s.fill);
    const CQFloat ink = Colour(s.ink);
    switch (s.step)
    {
    case EKindStep::Operator:
        return CSymbolTemplates::MakeOperatorSymbol(row.id, &fill, &ink, Text(s.text), s.type, s.type2);
    case EKindStep::Converter:
        return CSymbolTemplates::MakeConverterSymbol(row.id, &fill, &ink, Text(row.title), s.type, s.type2);
    case EKindStep::Adapter:
        return CSymbolTemplates::MakeAdapterSymbol(row.id, s.type, s.type2, Text(row.title));
    case EKindStep::Edit:
        return CSymbolTemplates::MakeEditSymbol(row.id, Text(row.title), s.type, s.type2);
    case EKindStep::ModuleIn:
        return CSymbolTemplates::MakeModuleInputSymbol(row.id, Text(row.title), s.type);
    case EKindStep::ModuleOut:
        return CSymbolTemplates::MakeModuleOutputSymbol(row.id, Text(row.title), s.type);
    default:
        return nullptr;
    }
}

void ApplyStep(CSymbol* p, const CKindRow& row, const CKindStep& s)
{
    const CQFloat fill = Colour(s.fill);
    const CQFloat rect(s.x, s.y, s.w, s.h);
    switch (s.step)
    {
    case EKindStep::Body:
        CSymbolTemplates::SetTitle(int(s.x), p, s.w, Text(s.text ? s.text : row.title));
        break;
    case EKindStep::In:
        CSymbolTemplates::AddInput(p, int(s.x), s.type, s.w, Text(s.text), Text(s.help));
        break;
    case EKindStep::Out:
        CSymbolTemplates::AddOutput(p, int(s.x), s.type, s.w, Text(s.text), Text(s.help));
        break;
    case EKindStep::Label:
        CSymbolTemplates::AddLabel(p, int(s.x), s.w, Text(s.text), s.flag1, int(s.size), s.flag2);
        break;
    case EKindStep::Bounds:
        p->SetBounds(s.x, s.y, s.w, s.h);
        break;
    case EKindStep::InAt:
        p->AddInputAt(s.type, s.x, s.y, Text(s.help));
        break;
    case EKindStep::OutAt:
        p->AddOutputAt(s.type, s.x, s.y, Text(s.help));
        break;
    case EKindStep::RoundRect:
        p->AddRoundRect(s.x, s.y, s.w, s.h, &fill);
        break;
    case EKindStep::FillRect:
        p->AddFillRect(s.x, s.y, s.w, s.h, &fill);
        break;
    case EKindStep::Disc:
        p->AddFillEllipse(s.x, s.y, s.w, &fill);
        break;
    case EKindStep::Line:
        p->AddLine(s.x, s.y, s.w, s.h, &fill, s.size);
        break;
    case EKindStep::Text:
    {
        const CQFloat ink = Colour(s.ink);
        p->AddText(Text(s.text), "Arial", s.size, &rect, &fill, &ink, s.flag1, s.flag2);
        break;
    }
    case EKindStep::EditArea:
        p->AddEditArea(s.x, s.y, s.w, s.h);
        break;
    default:
        break;      // the forms, handled before
    }
}

}

CSymbol* BuildKindSymbol(const CKindRow& row)
{
    CSymbol* p = nullptr;
    for (const CKindStep& s : row.steps)
    {
        if (!p)
        {
            p = MakeByForm(row, s);
            if (p)
                continue;
            p = new CSymbol;
            p->m_kindId = row.id;
        }
        ApplyStep(p, row, s);
    }
    if (!p)
    {
        p = new CSymbol;
        p->m_kindId = row.id;
    }
    // A box's title bar may show more than the title (the MIDI output
    // selector), and the drawn kinds set their title only here.
    p->m_title = Text(row.title);
    for (const char* tag : row.tags)
        p->m_tags.Add(CString(tag));
    return p;
}

const CKindRow* FindKindRow(int id)
{
    // Module kinds that have no descriptor of their own.
    if (id == 542 || id == 543)
        return nullptr;
    // The tables' ids are disjoint; should one recur, the table that comes
    // later in the build order (first, third, second) counts.
    for (std::span<const CKindRow> rows : { SecondTableRows(), ThirdTableRows(), FirstTableRows() })
    {
        for (const CKindRow& row : rows)
        {
            if (row.id == id)
                return &row;
        }
    }
    return nullptr;
}
