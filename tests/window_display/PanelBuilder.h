// Front panels built in code for the window tests: a value source that
// answers every chain value kind on output 0, and a builder that adds
// components to a module and links them onto its panel's View.
#pragma once
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/Area.h"
#include "core/ColourMatrix.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstOutput.h"
#include "core/InstGuiObject.h"
#include "core/ModuleContents.h"
#include "core/PointArray.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/thread/MainLoop.h"
#include "tests/window_display/WindowTestSupport.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Every chain value on output 0; the kind decides the link type.
class CPanelValue : public CInst
{
public:
    using CInst::CInst;
    Area* R2L_GetArea(uint32_t, int) override { return &m_area; }
    gfx::Pen* R2L_GetPen(uint32_t, float, int) override { return &m_pen; }
    ArgbColour* R2L_GetColor(uint32_t, int) override { return &m_colour; }
    float R2L_GetFloat(uint32_t, int) override { return m_float; }
    int R2L_GetInt(uint32_t, int) override { return static_cast<int>(m_float); }
    bool R2L_GetBoolean(uint32_t, int) override { return m_float != 0; }
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_floats; }
    PointArray* R2L_GetPointArray(uint32_t, int) override
    {
        m_points.count = static_cast<int32_t>(m_xs.size());
        m_points.xs = m_xs.data();
        m_points.ys = m_ys.data();
        return &m_points;
    }
    gfx::Bitmap* R2L_GetBitmap(uint32_t, int) override { return m_pBitmap; }
    // Every pull starts from m_matrix.
    ColourMatrix* R2L_GetColourMatrix(uint32_t, int) override
    {
        m_handedOut = m_matrix;
        return &m_handedOut;
    }

    Area m_area;
    gfx::Pen m_pen { gfx::Color(0xFF000000), 0.2f };
    ArgbColour m_colour = 0xFF000000;
    float m_float = 0;
    CString m_text;
    FloatVector m_floats;
    std::vector<float> m_xs;
    std::vector<float> m_ys;
    PointArray m_points { 0 };
    gfx::Bitmap* m_pBitmap = nullptr;       // not owned
    ColourMatrix m_matrix = ColourMatrix::Identity();
    ColourMatrix m_handedOut;
};

// Value kinds made for the sources; they must outlive every module that
// holds the sources.
using CKindStore = std::vector<std::unique_ptr<CSymbol>>;

class CPanelBuilder
{
public:
    // The builder keeps the value kinds: the test deletes the module first.
    CPanelBuilder(CSynth* pSynth, CInstCustom* pModule, CInst* pStart)
        : m_pSynth(pSynth), m_pModule(pModule), m_pStart(pStart), m_kinds(m_ownKinds)
    {
    }
    // The value kinds go to the caller's store.
    CPanelBuilder(CSynth* pSynth, CInstCustom* pModule, CInst* pStart, CKindStore& kinds)
        : m_pSynth(pSynth), m_pModule(pModule), m_pStart(pStart), m_kinds(kinds)
    {
    }

    // On the panel's View output (or pParent's output 0) unless onView is false.
    CInst* Add(int typeId, CInst* pParent = nullptr, bool onView = true)
    {
        CInst* p = AddAt(typeId, 0, 0);
        if (onView)
            Link(pParent ? pParent : m_pStart, 0, p, 0);
        return p;
    }
    // At a grid point, linked to nothing.
    CInst* AddAt(int typeId, int x, int y)
    {
        CInst* p = m_pModule->NewInst(m_pSynth, m_pModule, typeId, x, y);
        EXPECT_NE(nullptr, p) << typeId;
        m_pModule->GetContents()->AddInstance(p);
        return p;
    }
    CPanelValue* Value(CInst* pTo, int inIndex, int type)
    {
        auto pKind = std::make_unique<CSymbol>();
        pKind->m_kindId = 930;
        pKind->AddOutputAt(type, 6, 3, "");
        auto* p = new CPanelValue(m_pSynth, m_pModule, pKind.get(), 0, 0);
        m_kinds.push_back(std::move(pKind));
        m_pModule->GetContents()->AddInstance(p);
        Link(p, 0, pTo, inIndex);
        return p;
    }
    void Link(CInst* pFrom, int out, CInst* pTo, int in)
    {
        EXPECT_NE(nullptr, m_pModule->AddLink(pFrom, pTo, out, in)) << out << " to " << in;
    }
    // A shape with its Area and pen or colour.
    CInst* Shape(int typeId, Area area, bool filled, ArgbColour colour, CInst* pParent = nullptr)
    {
        CInst* p = Add(typeId, pParent);
        Value(p, 1, ConnArea)->m_area = area;
        CPanelValue* pLook = Value(p, 2, filled ? ConnColour : ConnPen);
        pLook->m_colour = colour;
        pLook->m_pen = gfx::Pen(gfx::Color(colour), 0.25f);
        return p;
    }
    // The first output of the type; -1 when none.
    static int OutputOfType(CInst* p, int type)
    {
        for (int i = 0; i < p->GetOutputCount(); i++)
        {
            if (p->GetOutputAt(static_cast<short>(i))->GetType() == type)
                return i;
        }
        return -1;
    }

private:
    CSynth* m_pSynth;
    CInstCustom* m_pModule;
    CInst* m_pStart;
    CKindStore m_ownKinds;
    CKindStore& m_kinds;
};

// A module at grid (1, 9) of the root with a front panel whose area
// (1, 1, 36, 14) covers the client pixels (16, 80) to (304, 192) at zoom 8.
// Null when the panel source cannot be made. The caller deletes the module.
inline CInstCustom* AddPanelModule(CSynth* pSynth, CInstCustom* pRoot, const char* caption, CInstModStart** ppStart)
{
    auto* pModule = new CInstCustom(pSynth, pRoot, GetSymbolByKind(1), 1, 9);
    pModule->SetCaption(caption);
    pRoot->GetContents()->AddInstance(pModule);
    CInst* pStart = pModule->NewInst(pSynth, pModule, 16, 0, 0);
    if (!pStart)
        return pModule;
    pModule->GetContents()->AddInstance(pStart);
    *ppStart = static_cast<CInstModStart*>(pStart);
    (*ppStart)->SetPanelSize(38, 16);
    (*ppStart)->SetArea(1, 1, 36, 14, true);
    pModule->RefreshPanel();
    return pModule;
}
