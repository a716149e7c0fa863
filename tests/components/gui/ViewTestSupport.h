// A fixture for the View chain tests: every family registered, a stand-in
// front-panel root (View output 0; records the requests that come up and
// answers a view area), value sources of every chain kind, and recorders
// that note the draws, hit tests and mouse events reaching them.
#pragma once
#include "catalogue/ConnType.h"
#include "components/Registry.h"
#include "core/Area.h"
#include "core/ColourMatrix.h"
#include "core/InstFactory.h"
#include "core/MouseEvent.h"
#include "core/PointArray.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

#include <string>
#include <vector>

// Stands in for a module's front-panel source: draws go down output 0,
// requests coming up are recorded.
class CTestViewRoot : public CInst
{
public:
    using CInst::CInst;

    void R2L_Invalidate(uint32_t, int) override { m_invalidates++; }
    void R2L_InvalidateArea(uint32_t, const Area* pArea, int) override
    {
        if (pArea)
            m_areas.push_back(*pArea);
    }
    void R2L_SetCapture(uint32_t, CLink*, int) override { m_captures++; }
    void R2L_ReleaseCapture(uint32_t, int) override { m_releases++; }
    Area* R2L_GetViewArea(uint32_t, int) override { return &m_view; }

    void Draw(gfx::Graphics& graphics, float scale, float originX = 0, float originY = 0)
    {
        GetOutputAt(0)->L2R_Draw(NewTriggerId(), &graphics, originX, originY, scale, nullptr, nullptr);
    }
    // An event of the kind at (x, y) (grid units; the panel point too).
    MouseEvent Mouse(int kind, float x, float y)
    {
        MouseEvent e {};
        e.m_x = x;
        e.m_y = y;
        e.m_panelX = x;
        e.m_panelY = y;
        e.m_zoom = 8;
        e.m_kind = kind;
        e.m_source = this;
        GetOutputAt(0)->L2R_Mouse(NewTriggerId(), &e);
        return e;
    }
    bool HitTest(float x, float y) { return GetOutputAt(0)->L2R_HitTest(0, NewTriggerId(), x, y); }

    int m_invalidates = 0;
    std::vector<Area> m_areas;
    int m_captures = 0;
    int m_releases = 0;
    Area m_view { 0, 0, 6, 3 };
};

// One value of each chain kind on output 0; the test sets what it answers.
class CChainSource : public CInst
{
public:
    using CInst::CInst;

    Area* R2L_GetArea(uint32_t, int) override { return m_hasArea ? &m_area : nullptr; }
    gfx::Pen* R2L_GetPen(uint32_t, float, int) override { return m_hasPen ? &m_pen : nullptr; }
    ArgbColour* R2L_GetColor(uint32_t, int) override { return m_hasColour ? &m_colour : nullptr; }
    float R2L_GetFloat(uint32_t, int) override { return m_float; }
    int R2L_GetInt(uint32_t, int) override { return m_int; }
    bool R2L_GetBoolean(uint32_t, int) override { return m_bool; }
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return m_hasArray ? &m_floats : nullptr; }
    gfx::Bitmap* R2L_GetBitmap(uint32_t, int) override { return m_pBitmap; }
    gfx::Font* R2L_GetFont(uint32_t, float, int) override { return m_pFont; }
    gfx::StringFormat* R2L_GetStringFormat(uint32_t, int) override { return m_pFormat; }
    ColourMatrix* R2L_GetColourMatrix(uint32_t, int) override
    {
        m_handedOut = m_matrix;             // every pull starts from the source's matrix
        return m_hasMatrix ? &m_handedOut : nullptr;
    }
    PointArray* R2L_GetPointArray(uint32_t, int) override
    {
        m_points.count = static_cast<int32_t>(std::min(m_xs.size(), m_ys.size()));
        m_points.xs = m_xs.data();
        m_points.ys = m_ys.data();
        return &m_points;
    }

    bool m_hasArea = true;
    Area m_area;
    bool m_hasPen = true;
    gfx::Pen m_pen { gfx::Color(0xFF000000), 0.2f };     // the unlinked Pen's value
    bool m_hasColour = true;
    ArgbColour m_colour = 0xFF000000;
    float m_float = 0;
    int m_int = 0;
    bool m_bool = false;
    CString m_text;
    bool m_hasArray = true;
    FloatVector m_floats;
    std::vector<float> m_xs;
    std::vector<float> m_ys;
    PointArray m_points { 0 };
    gfx::Bitmap* m_pBitmap = nullptr;
    gfx::Font* m_pFont = nullptr;           // not owned
    gfx::StringFormat* m_pFormat = nullptr; // not owned
    bool m_hasMatrix = true;
    ColourMatrix m_matrix = ColourMatrix::Identity();
    ColourMatrix m_handedOut;
};

// Notes the draws, hit tests and events reaching its View (or Mouse)
// input 0 into a shared log as "<name>:draw", "<name>:hit", "<name>:<kind>".
class CChainRecorder : public CInst
{
public:
    using CInst::CInst;

    void L2R_Draw(uint32_t, gfx::Graphics*, float originX, float, float, int, void* pContext, const Area*) override
    {
        m_pLog->push_back(m_name + ":draw");
        m_lastOriginX = originX;
        m_lastContext = pContext;
    }
    bool L2R_HitTest(int, uint32_t, float x, float y, int) override
    {
        m_pLog->push_back(m_name + ":hit");
        m_lastX = x;
        m_lastY = y;
        return m_hit;
    }
    void L2R_Mouse(uint32_t, MouseEvent* pEvent, int) override
    {
        m_pLog->push_back(m_name + ":" + std::to_string(pEvent->m_kind));
        m_lastX = pEvent->m_x;
        m_lastY = pEvent->m_y;
        if (m_stops)
            pEvent->m_stop = 1;
        if (m_handles)
            pEvent->m_handled = 1;
    }

    std::vector<std::string>* m_pLog = nullptr;
    std::string m_name;
    bool m_hit = false;
    bool m_stops = false;
    bool m_handles = false;
    float m_lastX = 0;
    float m_lastY = 0;
    float m_lastOriginX = 0;
    void* m_lastContext = nullptr;
};

class CViewTest : public CDataTest
{
protected:
    CTestViewRoot* Root()
    {
        if (!m_pRoot)
            m_pRoot = s.Add<CTestViewRoot>(s.MakeKind({}, { ConnView }, 910));
        return m_pRoot;
    }
    CChainSource* ChainSource(int type) { return s.Add<CChainSource>(s.MakeKind({}, { type }, 911)); }
    // A recorder on input type (View by default).
    CChainRecorder* Recorder(const char* name, int type = ConnView)
    {
        auto* p = s.Add<CChainRecorder>(s.MakeKind({ type }, {}, 912));
        p->m_pLog = &m_log;
        p->m_name = name;
        return p;
    }
    // A component of the type id on the root's View output, with sources
    // of the given types on inputs 1 and up (In(i) is input i + 1's).
    CInst* OnView(int typeId, std::initializer_list<int> types, CInst* pParent = nullptr, int parentOut = 0)
    {
        CInst* p = Make(typeId);
        Link(pParent ? pParent : Root(), parentOut, p, 0);
        m_chainSources.clear();
        int input = 1;
        for (int type : types)
        {
            m_chainSources.push_back(ChainSource(type));
            Link(m_chainSources.back(), 0, p, input++);
        }
        return p;
    }
    CChainSource* V(int index) { return m_chainSources.at(static_cast<size_t>(index)); }

    CTestViewRoot* m_pRoot = nullptr;
    std::vector<CChainSource*> m_chainSources;
    std::vector<std::string> m_log;
};
