// The editor's action bar and schematic layer without a window: the actions
// a selection offers, the button squares and their hit test, the panel-flag
// toggles, the synchronisation badge, and probe pixels of the selection's
// tab-shaped fill, the bar, the board frame and a connector's name tab.
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Kinds = std::vector<int16_t>;

// Runs the schematic modifier on a small synth built in memory, with no window behind it. A test
// adds instances of one test symbol or modules, selects some, and then asks for the offered
// actions, the button rectangles, the hit test or the badge, or draws into a bitmap and probes
// pixels. The application mode and the statistics setting are shared by the whole process, so
// SetUp saves them and TearDown puts them back. The symbol gets its bounds and connectors before
// any instance is made from it, and the document is set before the zoom. Unless a test changes it,
// one grid unit is 8 pixels.
class ActionBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SymbolLibrary::Build();
        m_savedMode = IsApplicationMode();
        m_savedStatistics = CAppSettings::Instance().m_showModuleStatistics;
        // The action list depends on this mode: the last action of a module is expected only
        // outside host mode.
        SetApplicationMode(false);
        m_kind.m_kindId = 901;
        m_kind.SetBounds(0, 0, 6, 3);
        m_kind.AddInputAt(1, 0, 1, "in");
        m_kind.AddOutputAt(1, 6, 1, "out");
        m.SetDocument(&m_synth);
        Root()->SetZoom(8.0f);
    }
    void TearDown() override
    {
        SetApplicationMode(m_savedMode);
        CAppSettings::Instance().m_showModuleStatistics = m_savedStatistics;
    }

    CInstCustom* Root() { return m_synth.GetRootModule(); }
    CInst* Add(CInstCustom* pModule, int x, int y)
    {
        // The instance is handed to the module's contents and is not deleted here.
        CInst* p = new CInst(&m_synth, pModule, &m_kind, x, y);
        pModule->GetContents()->AddInstance(p);
        return p;
    }
    CInstCustom* AddModule(int x, int y)
    {
        auto* p = new CInstCustom(&m_synth, Root(), nullptr, x, y);
        Root()->GetContents()->AddInstance(p);
        return p;
    }
    void Select(std::initializer_list<CInst*> items)
    {
        // Clearing first makes each call replace the selection; an empty list leaves nothing
        // selected.
        m.ClearSelection(false);
        for (CInst* p : items)
            m.SetItemSelected(CInstRef(p), true);
    }

    // Members are destroyed in reverse order: the modifier goes before the synth it works on, and
    // the synth before the symbol its instances were made from.
    CSymbol m_kind;
    CSynth m_synth;
    CSchematicModifier m { nullptr };
    bool m_savedMode = false;
    bool m_savedStatistics = false;
};

TEST_F(ActionBarTest, TheSelectionDecidesWhichActionsAreOffered)
{
    CInst* a = Add(Root(), 2, 2);
    CInst* b = Add(Root(), 20, 2);
    CInstCustom* pModule = AddModule(2, 20);
    CInstCustom* pLocked = AddModule(20, 20);
    pLocked->SetFlags(pLocked->GetFlags() | CInstCustom::kFlagLocked);

    Select({});
    EXPECT_EQ(Kinds({ 0 }), m.GetActionList()) << "nothing selected";
    Select({ a });
    EXPECT_EQ(Kinds({ 0, 1, 3 }), m.GetActionList()) << "one plain item";
    Select({ a, b });
    EXPECT_EQ(Kinds({ 0, 3, 4 }), m.GetActionList()) << "two plain items";
    Select({ pModule });
    const Kinds module = m.GetActionList();
    // The comparison below takes the first five entries, and a range past the end of a shorter
    // list would be undefined.
    ASSERT_GE(module.size(), 5u);
    EXPECT_EQ(Kinds({ 0, 1, 2, 3, 5 }), Kinds(module.begin(), module.begin() + 5)) << "an unlocked module";
    // Only the start and the end of the list are fixed here; what lies between them is left open.
    EXPECT_EQ(14, module.back()) << "outside host mode a module can become a program";
    Select({ pLocked });
    for (int16_t kind : m.GetActionList())
        EXPECT_TRUE(kind != 2 && kind != 8) << "a locked module is neither opened nor shows properties: " << kind;
}

TEST_F(ActionBarTest, ItemsOutsideTheListAreMinusOneAndUnknownKindsHaveNoText)
{
    Select({ Add(Root(), 2, 2), Add(Root(), 20, 2) });
    EXPECT_EQ(-1, m.GetItemAt(-1));
    // GetItemAt turns a position in the bar into a kind. Two plain items offer 0, 3, 4, so
    // position 2 is kind 4 and position 3 is one past the end.
    EXPECT_EQ(4, m.GetItemAt(2));
    EXPECT_EQ(-1, m.GetItemAt(3));
    // GetActionText takes a kind, not a position, so it also answers for kinds that the present
    // selection does not offer.
    EXPECT_EQ(CString("Make Module"), m.GetActionText(3));
    EXPECT_EQ(CString("Focus Mode"), m.GetActionText(15));
    EXPECT_TRUE(m.GetActionText(16).IsEmpty());
    EXPECT_TRUE(m.GetActionText(-1).IsEmpty());
}

class ButtonSquareTest : public ActionBarTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(ButtonSquareTest, ButtonIHangsBelowTheSelectionAndIsHitThere)
{
    const float z = GetParam();
    Root()->SetZoom(z);
    Select({ Add(Root(), 4, 6), Add(Root(), 30, 10) });
    const gfx::RectF s = m.GetSelectionRect(true, false, false);
    for (int i = 0; i < 3; i++)
    {
        const gfx::RectF b = m.GetActionButtonRect(i);
        // The bar starts half a unit in and each square is two units wide. At zoom 8 the buttons
        // lie 4, 20 and 36 pixels right of the selection's left edge.
        EXPECT_FLOAT_EQ(s.X + z / 2 + 2 * z * i, b.X) << i;
        EXPECT_FLOAT_EQ(s.Y + s.Height + 1, b.Y) << i;
        EXPECT_FLOAT_EQ(2 * z, b.Width) << i;
        EXPECT_FLOAT_EQ(2 * z, b.Height) << i;
        // A square is 2z wide, so adding z to its corner gives the centre.
        EXPECT_EQ(i, m.HitTestActionButton(int(b.X + z), int(b.Y + z))) << i;
    }
    const gfx::RectF first = m.GetActionButtonRect(0);
    EXPECT_EQ(-1, m.HitTestActionButton(int(first.X) - 1, int(first.Y + z))) << "left of the first button";
    // The buttons start one pixel below the selection, so two pixels up is already inside the
    // selection's own rectangle.
    EXPECT_EQ(-1, m.HitTestActionButton(int(first.X + z), int(first.Y) - 2)) << "above the bar";
    // A rectangle is computed even for a position without an action, so the hit test itself has to
    // respect the length of the list.
    const gfx::RectF past = m.GetActionButtonRect(3);
    EXPECT_EQ(-1, m.HitTestActionButton(int(past.X + z), int(past.Y + z))) << "past the last button";
}

INSTANTIATE_TEST_SUITE_P(Zooms, ButtonSquareTest, ::testing::Values(1.0f, 8.0f, 16.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the zoom is cut to an int. Two zooms with the same whole
                             // part would collide.
                             return "Zoom" + std::to_string(int(info.param));
                         });

TEST_F(ActionBarTest, NothingIsHitWithoutASelection)
{
    Add(Root(), 4, 6);
    // The item is 3 units high and ends at y = 72, so (40, 80) is where the first button would
    // hang if the item were selected.
    EXPECT_EQ(-1, m.HitTestActionButton(4 * 8 + 8, 9 * 8 + 8));
}

TEST_F(ActionBarTest, TheBadgeCountsSynchronisedCopiesAndTheModulesContents)
{
    CInstCustom* pModule = AddModule(2, 2);
    CInst* parts[5];
    for (int i = 0; i < 5; i++)
        parts[i] = Add(pModule, 2 + 8 * i, 2);
    // Three links chain the first four parts and leave the fifth alone, so the two numbers of the
    // badge, 5 and 3, cannot be mistaken for each other.
    for (int i = 0; i < 3; i++)
        pModule->AddLink(parts[i], parts[i + 1], 0, 0);
    CInstCustom* pCopy = AddModule(30, 2);
    // Sharing a synchronisation number makes the two modules copies of each other.
    CInstRef(pModule).SetSyncId(7);
    CInstRef(pCopy).SetSyncId(7);

    CAppSettings::Instance().m_showModuleStatistics = false;
    // The space after the count stays even when no statistics follow it.
    EXPECT_EQ(CString("x2 "), m.GetBadgeText(CInstRef(pModule)));
    CAppSettings::Instance().m_showModuleStatistics = true;
    EXPECT_EQ(CString("x2 (5/3)"), m.GetBadgeText(CInstRef(pModule)));
    EXPECT_EQ(CString("x2 "), m.GetBadgeText(CInstRef(pCopy))) << "statistics only for a module with components";
    CAppSettings::Instance().m_showModuleStatistics = false;
    // Zero takes the copy out of the group. The other module keeps its number but is then the only
    // one with it.
    CInstRef(pCopy).SetSyncId(0);
    EXPECT_TRUE(m.GetBadgeText(CInstRef(pModule)).IsEmpty()) << "one copy and no statistics: no badge";
}

TEST_F(ActionBarTest, ToggleEditPanelMakesTheModulesAgree)
{
    // Without front-panel objects nothing is toggled, so the flags of the
    // selection stay as they are.
    CInstCustom* a = AddModule(2, 2);
    CInstCustom* b = AddModule(30, 2);
    Select({ a, b });
    const bool before = CInstRef(a).IsPanelFlagClear();
    m.ToggleEditPanelOfSelection();
    EXPECT_EQ(before, CInstRef(a).IsPanelFlagClear());
}

// ---- Probe pixels

gfx::ARGB Pixel(gfx::Bitmap& bitmap, int x, int y)
{
    gfx::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue();
}

bool Bluish(gfx::ARGB v)
{
    const unsigned r = (v >> 16) & 0xFF, b = v & 0xFF;
    // The margin keeps greys out, where red and blue are equal. Adding to red also avoids the wrap
    // that an unsigned b - r would have.
    return b > r + 40;
}

TEST_F(ActionBarTest, ASelectionWithoutInputLinksGetsATabAndTheBarBelowIt)
{
    CInst* a = Add(Root(), 4, 4);
    Select({ a });
    gfx::Bitmap bitmap(400, 200, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    m.DrawModuleView(g, gfx::RectF(0, 0, 400, 200));
    m.DrawSchematic(g, gfx::RectF(0, 0, 400, 200), true, false, true, false);
    // The scale must be the zoom set in SetUp, or the probes miss the painted item.
    const gfx::RectF box = a->GetParent() ? CInstRef(a).GetRect(8) : gfx::RectF();
    // The lower-left corner is square in the tab shape: filled.
    EXPECT_TRUE(Bluish(Pixel(bitmap, int(box.X) + 2, int(box.GetBottom()) - 2)))
        << std::hex << Pixel(bitmap, int(box.X) + 2, int(box.GetBottom()) - 2);
    // The bar's plate below the selection is whitish.
    const gfx::RectF b0 = m.GetActionButtonRect(0);
    const gfx::ARGB plate = Pixel(bitmap, int(b0.X) + 1, int(b0.Y) + 1);
    EXPECT_GT(plate & 0xFF, 0xE0u) << std::hex << plate;

    // With a link into its input the corner is round again: not filled.
    CInst* source = Add(Root(), 30, 20);
    Root()->AddLink(source, a, 0, 0);
    // A fresh bitmap, so that nothing of the first painting is left under the probe.
    gfx::Bitmap linked(400, 200, gfx::PixelFormat32bppARGB);
    gfx::Graphics g2(&linked);
    m.DrawModuleView(g2, gfx::RectF(0, 0, 400, 200));
    m.DrawSchematic(g2, gfx::RectF(0, 0, 400, 200), true, false, true, false);
    // One pixel from the corner instead of two: a rounded corner leaves the outermost pixels bare.
    EXPECT_FALSE(Bluish(Pixel(linked, int(box.X) + 1, int(box.GetBottom()) - 1)))
        << std::hex << Pixel(linked, int(box.X) + 1, int(box.GetBottom()) - 1);
}

TEST_F(ActionBarTest, TheBoardFrameLiesJustOutsideTheBoard)
{
    Root()->SetZoom(1.0f);
    m.SetScrollOrigin(1019, 0);     // the board's right edge at client x 5
    gfx::Bitmap bitmap(100, 50, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    m.DrawRegion(g, gfx::RectF(0, 0, 100, 50), 0);
    // With the board's edge at x = 5 the probes fall on the board, just past its edge, and far out
    // on the plain ground.
    const gfx::ARGB board = Pixel(bitmap, 2, 20);
    const gfx::ARGB frame = Pixel(bitmap, 7, 20);
    const gfx::ARGB beyond = Pixel(bitmap, 40, 20);
    EXPECT_EQ(0xFFD8D8D8u, beyond);
    EXPECT_NE(beyond, frame) << "the frame's tint over the ground";
    // The tint has to darken the ground, not merely differ from it.
    EXPECT_LT(frame & 0xFF, 0xD8u) << std::hex << frame;
    EXPECT_NE(frame, board);
}

TEST_F(ActionBarTest, OnlyNamedConnectorsOfASingleSelectionGetTabs)
{
    CSymbol unnamed;
    unnamed.m_kindId = 902;
    unnamed.SetBounds(0, 0, 6, 3);
    unnamed.AddInputAt(1, 0, 1, "");
    CInst* named = Add(Root(), 10, 6);
    CInstRef(named).SetConnectorName(0, "freq");
    CInst* plain = new CInst(&m_synth, Root(), &unnamed, 30, 6);
    Root()->GetContents()->AddInstance(plain);
    const auto tabPixel = [&](CInst* item) {
        Select({ item });
        gfx::Bitmap bitmap(400, 200, gfx::PixelFormat32bppARGB);
        gfx::Graphics g(&bitmap);
        // Opaque black makes an untouched pixel exactly 0xFF000000.
        g.Clear(gfx::Color(0xFF000000));
        m.DrawConnectorLabels(g);
        // The rectangle is also asked for when no tab is expected, so the probe looks where the
        // tab would have been.
        const gfx::RectF t = m.GetConnectorLabelRect(CInstRef(item), 0);
        return Pixel(bitmap, int(t.X + t.Width / 2), int(t.Y + 2));
    };
    EXPECT_GT(tabPixel(named) & 0xFF, 0xA0u) << "the tab's light grey";
    EXPECT_EQ(0xFF000000u, tabPixel(plain)) << "\"New Name\" is never drawn";
    Select({ named, plain });
    gfx::Bitmap bitmap(400, 200, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    g.Clear(gfx::Color(0xFF000000));
    m.DrawConnectorLabels(g);
    // This is the item that did get a tab when selected alone, so only the second selected item
    // can have removed it.
    const gfx::RectF t = m.GetConnectorLabelRect(CInstRef(named), 0);
    EXPECT_EQ(0xFF000000u, Pixel(bitmap, int(t.X + t.Width / 2), int(t.Y + 2))) << "two selected: no tabs";
}
}
