// `runtime -edit` end to end, as a user edits: the run-time as a process on
// the display (Xvfb), a new file, every gesture made by the X server
// (XTest) in a row of named steps, each step's effect checked on the
// screen (pixels of the schematic, the frame's title) and saved as
// build/tests/edit-e2e-<step>.png. Then the saved file is read back: the
// components by kind, place and caption and the links by their ends; a
// second process opens it and saves it untouched, which gives the same
// bytes. Skipped without a display or without the built run-time.
#include "app/EditFrame.h"
#include "app/ExeDocument.h"
#include "components/Registry.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "editor/actions/ActmakeModule.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/InstRef.h"

#include "ProgramOnDisplay.h"
#include "support/BuiltPrograms.h"
#include "support/ComponentKinds.h"
#include "tests/components/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <X11/keysym.h>

namespace
{
// Kinds the letters place (the key table): F a Float (an input and an
// output, both Float), Z a Trigger.
constexpr int kFloatKind = 11;
// A Float's connectors by combined index.
constexpr int kFloatInput = 0;
constexpr int kFloatOutput = 1;
// The editor shows a new file at zoom 8 from the origin.
constexpr int kZoom = 8;
// The frame's client area: the toolbox panel's 160 pixels at the left,
// the schematic window beside it, the zoom bar (24 pixels) and the
// navigator strip (100) below it, the 20-pixel status bar at the bottom.
constexpr int kClientWidth = 960;
constexpr int kClientHeight = 640;
constexpr int kToolboxWidth = 160;
constexpr int kStatusHeight = 20;
constexpr int kViewBarsHeight = CZoomBarWnd::kHeight + CEditFrame::kNavigatorHeight;
// The toolbox panel's fixed layout: a point in its filter box, and the
// middle of its first row (an exact name typed into the filter is there).
constexpr int kFilterX = 60;
constexpr int kFilterY = 14;
constexpr int kFirstRowMiddle = 39;

struct ScreenPoint
{
    int x = -1;
    int y = -1;
};

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A component as the checks name it: kind, grid place and caption.
std::string Describe(const CInstRef& item)
{
    const gfx::RectF r = item.GetRect(1.0f);
    return std::to_string(item.GetTypeId()) + " at " + std::to_string(int(r.X)) + "," + std::to_string(int(r.Y)) +
           " \"" + item.GetCaption().Std() + "\"";
}

// The module's components and links as sorted lines (a module's contents
// below it, indented), so that two loads compare as text.
void DescribeModule(CInstCustom* pModule, const std::string& indent, std::vector<std::string>* pLines)
{
    CModuleContents* pContents = pModule->GetContents();
    std::vector<std::string> lines;
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        const CInstRef to(pContents->GetInstAt(i));
        lines.push_back(indent + Describe(to));
        if (to.IsModule())
        {
            std::vector<std::string> inner;
            DescribeModule(static_cast<CInstCustom*>(to.Get()), indent + "  ", &inner);
            lines.back() += "\n" + [&] {
                std::string joined;
                for (const std::string& line : inner)
                    joined += line + "\n";
                return joined;
            }();
        }
        for (int n = 0; n < to.GetInputCount(); n++)
        {
            for (int j = 0; j < pContents->GetInstCount(); j++)
            {
                const CInstRef from(pContents->GetInstAt(j));
                for (int m = from.GetInputCount(); m < from.GetConnectorCount(); m++)
                {
                    if (to.FindLinkFrom(n, from, m) != -1)
                        lines.push_back(indent + "link " + Describe(from) + " " + std::to_string(m) + " -> " +
                                        Describe(to) + " " + std::to_string(n));
                }
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    pLines->insert(pLines->end(), lines.begin(), lines.end());
}

std::vector<std::string> DescribeFile(const std::string& path)
{
    CEXEDoc doc;
    CString error;
    std::vector<std::string> lines;
    EXPECT_TRUE(doc.OpenForEdit(path, &error)) << error.Std();
    if (doc.GetTopModule() != nullptr)
        DescribeModule(doc.GetTopModule(), "", &lines);
    return lines;
}

// The edited schematic's geometry, asked of the editor's own model in this
// process: the same kinds at the same grid places in a module shown at
// zoom 8 from the origin, so that the test knows where on the screen a
// component's body, its connectors and the selection's action buttons lie.
class CSceneMirror
{
public:
    explicit CSceneMirror(ScreenPoint board) : m_board(board), m_model(nullptr)
    {
        m_pTop = m_synth.GetRootModule();
        m_pTop->SetZoom(float(kZoom));
        m_model.SetDocument(&m_synth);
    }

    CInstRef Add(int typeId, int gridX, int gridY) { return CInstRef(Place(m_pTop, typeId, gridX, gridY)); }
    void MoveBy(const CInstRef& item, int gridX, int gridY) { item.MoveBy(int16_t(gridX), int16_t(gridY), 1.0f); }
    void Link(const CInstRef& from, int output, const CInstRef& to, int input)
    {
        m_pTop->AddLink(from.Get(), to.Get(), output, input);
    }
    // The editor's make-module action on the items; the new module.
    CInstRef MakeModule(const std::vector<CInstRef>& items)
    {
        Select(items);
        m_makeModule = std::make_unique<ActmakeModule>(&m_model);
        m_makeModule->Do();
        // The module joins the module's components last.
        CModuleContents* pContents = m_pTop->GetContents();
        return CInstRef(pContents->GetInstCount() > 0 ? pContents->GetInstAt(pContents->GetInstCount() - 1) : nullptr);
    }
    std::vector<std::string> Describe()
    {
        std::vector<std::string> lines;
        DescribeModule(m_pTop, "", &lines);
        return lines;
    }

    // The grid point's screen pixel.
    ScreenPoint Grid(int gridX, int gridY) const
    {
        return ScreenPoint { m_board.x + gridX * kZoom, m_board.y + gridY * kZoom };
    }
    // The body's rectangle on the screen.
    CGeometry Box(const CInstRef& item) const
    {
        const gfx::RectF r = item.GetRect(float(kZoom));
        return CGeometry { m_board.x + int(r.X), m_board.y + int(r.Y), int(r.Width), int(r.Height) };
    }
    ScreenPoint Middle(const CInstRef& item) const
    {
        const CGeometry b = Box(item);
        return ScreenPoint { b.x + b.width / 2, b.y + b.height / 2 };
    }
    ScreenPoint Connector(const CInstRef& item, int index) const
    {
        const gfx::RectF r = item.GetConnectorRect(index, float(kZoom));
        return ScreenPoint { m_board.x + int(r.X + r.Width / 2), m_board.y + int(r.Y + r.Height / 2) };
    }
    // The button of the kind for the selection; (-1, -1) when it offers none.
    ScreenPoint ActionButton(const std::vector<CInstRef>& selection, int kind)
    {
        Select(selection);
        for (int16_t i = 0; i < m_model.GetItemCount(); i++)
        {
            if (m_model.GetItemAt(i) != kind)
                continue;
            const gfx::RectF b = m_model.GetActionButtonRect(i);
            return ScreenPoint { m_board.x + int(b.X + b.Width / 2), m_board.y + int(b.Y + b.Height / 2) };
        }
        return ScreenPoint();
    }
    std::vector<LinkEnds> AutoLinksOf(const CInstRef& item) const { return m_model.FindAutoLinks({ item }); }
    // The item Tab goes to from the given one.
    CInstRef NextAfter(const CInstRef& item)
    {
        m_model.ClearSelection(false);
        m_model.SelectNextItem(item.Get());
        const std::vector<CInstRef> selection = m_model.GetSelection();
        return selection.size() == 1 ? selection.front() : CInstRef();
    }

private:
    void Select(const std::vector<CInstRef>& items)
    {
        m_model.ClearSelection(false);
        for (const CInstRef& item : items)
            m_model.SetItemSelected(item, true);
    }

    ScreenPoint m_board;
    CSynth m_synth;
    CInstCustom* m_pTop = nullptr;
    CSchematicModifier m_model;
    // Holds the components it took out of the module.
    std::unique_ptr<ActmakeModule> m_makeModule;
};

class EditEndToEndTest : public CRuntimeOnDisplayTest
{
protected:
    // The frame of a process editing path; its schematic window's top left
    // on the screen goes to *pBoard.
    ScreenWindow OpenEditor(CProgramOnDisplay& program, ScreenPoint* pBoard)
    {
        const ScreenWindow w = WaitForEditFrame(m_screen, program);
        const CGeometry g = m_screen.GeometryOf(w);
        *pBoard = ScreenPoint { g.x + kToolboxWidth, g.y + g.height - kClientHeight };
        return w;
    }

    // The schematic window's area on the screen.
    CGeometry Board(ScreenPoint board) const
    {
        return CGeometry { board.x, board.y, kClientWidth - kToolboxWidth, kClientHeight - kStatusHeight -
                                                                                   kViewBarsHeight };
    }

    std::unique_ptr<gfx::Bitmap> Shot(const std::string& step)
    {
        Pause(300);
        return m_screen.Save("edit-e2e-" + step + ".png");
    }
};
}

TEST_F(EditEndToEndTest, ANewFileEditedByEveryGestureUndoneRedoneSavedAndReopened)
{
    const std::string path = m_folder / "new.kvb";
    ScreenPoint board;
    std::vector<std::string> saved;
    std::unique_ptr<gfx::Bitmap> pSavedPicture;
    {
        CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
        const ScreenWindow w = OpenEditor(program, &board);
        ASSERT_NE(0u, w);
        const CGeometry area = Board(board);
        const auto title = [&] { return m_screen.TitleOf(w); };
        CSceneMirror scene(board);
        const auto press = [&](unsigned long key, unsigned long modifier = 0) {
            m_screen.Key(key, modifier);
            Pause(250);
        };
        // A click on the empty board: nothing selected.
        const ScreenPoint empty = scene.Grid(80, 60);
        const auto deselect = [&] {
            m_screen.Click(1, empty.x, empty.y);
            Pause(250);
        };

        // ---- open: the empty schematic of a new file, not modified.
        std::unique_ptr<gfx::Bitmap> pEmpty = Shot("open");
        ASSERT_TRUE(pEmpty);
        EXPECT_EQ("new.kvb - Schematic Editor", title());
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is written before Save";

        // ---- quick-insert: F at four pointer places (nothing selected in
        // between, so each goes to the pointer).
        const auto quickInsert = [&](unsigned long letter, int typeId, int gridX, int gridY) {
            const ScreenPoint at = scene.Grid(gridX, gridY);
            m_screen.MoveTo(at.x, at.y);
            Pause(200);
            press(letter);
            deselect();
            return scene.Add(typeId, gridX, gridY);
        };
        const CInstRef a = quickInsert(XK_f, kFloatKind, 10, 10);
        const CInstRef b = quickInsert(XK_f, kFloatKind, 30, 10);
        const CInstRef c = quickInsert(XK_f, kFloatKind, 30, 26);
        const CInstRef d = quickInsert(XK_f, kFloatKind, 10, 44);
        std::unique_ptr<gfx::Bitmap> pInserted = Shot("quick-insert");
        ASSERT_TRUE(pInserted);
        for (const CInstRef& item : { a, b, c, d })
            EXPECT_GT(CountChanged(*pEmpty, *pInserted, scene.Box(item)), scene.Box(item).width * 4)
                << "drawn: " << Describe(item);
        EXPECT_EQ("new.kvb * - Schematic Editor", title());

        // ---- toolbox-drag: "Add" typed into the panel's filter puts it in
        // the first row; pressed there and carried in one move onto the
        // board, where the window takes the drag over; it follows the
        // grid point nearest to the pointer (the point where the window
        // takes over may lie a few pixels on along the drag's way) and
        // lands at the grid point under the pointer at the release, after
        // a wiggle of half a unit.
        const ScreenPoint panel { board.x - kToolboxWidth, board.y };
        const auto clearFilter = [&] {
            m_screen.Click(1, panel.x + kFilterX, panel.y + kFilterY);
            Pause(250);
            m_screen.Key(XK_Escape);
            Pause(250);
        };
        // ---- toolbox-hint: "VSTparam" with its hint is cut at the
        // panel's width; the pointer resting on its row shows the whole in
        // a tip below the row, past the panel's edge over the board.
        m_screen.Click(1, panel.x + kFilterX, panel.y + kFilterY);
        Pause(250);
        for (const unsigned long letter : { XK_v, XK_s, XK_t, XK_p, XK_a, XK_r, XK_a, XK_m })
            m_screen.Key(letter);
        Pause(400);
        std::unique_ptr<gfx::Bitmap> pUnhovered = Shot("toolbox-hint-away");
        // A second step along the row: a lone move can wait in the
        // display's queue for the next event.
        m_screen.MoveTo(panel.x + 40, panel.y + kFirstRowMiddle);
        Pause(100);
        m_screen.MoveTo(panel.x + 44, panel.y + kFirstRowMiddle);
        std::unique_ptr<gfx::Bitmap> pHint = Shot("toolbox-hint");
        ASSERT_TRUE(pUnhovered && pHint);
        const CGeometry pastThePanel { board.x + 4, panel.y + kFirstRowMiddle + 12, 40, 12 };
        EXPECT_GT(CountChanged(*pUnhovered, *pHint, pastThePanel), pastThePanel.width * 2)
            << "no tip with the whole hint beside the panel";
        clearFilter();
        m_screen.Click(1, panel.x + kFilterX, panel.y + kFilterY);
        Pause(250);
        for (const unsigned long letter : { XK_a, XK_d, XK_d })
            m_screen.Key(letter);
        Pause(400);
        // The four kinds named "Add", told apart by their connectors.
        Shot("toolbox-filter");
        const ScreenPoint dropAt = scene.Grid(70, 8);
        m_screen.MoveTo(panel.x + 40, panel.y + kFirstRowMiddle);
        Pause(250);
        m_screen.Button(1, true);
        m_screen.MoveTo(panel.x + 60, panel.y + kFirstRowMiddle + 10);
        Pause(100);
        m_screen.MoveTo(dropAt.x, dropAt.y);
        Pause(200);
        m_screen.MoveTo(dropAt.x + kZoom / 2, dropAt.y + kZoom / 2);
        Pause(200);
        m_screen.MoveTo(dropAt.x, dropAt.y);
        Pause(200);
        m_screen.Button(1, false);
        Pause(250);
        clearFilter();
        deselect();
        const CInstRef dragged = scene.Add(ComponentKinds::kAddKind, 70, 8);
        std::unique_ptr<gfx::Bitmap> pDragged = Shot("toolbox-drag");
        ASSERT_TRUE(pDragged);
        EXPECT_GT(CountChanged(*pInserted, *pDragged, scene.Box(dragged)), scene.Box(dragged).width * 4)
            << "drawn: " << Describe(dragged);
        for (const CInstRef& item : { a, b, c, d })
            EXPECT_EQ(0, CountChanged(*pInserted, *pDragged, scene.Box(item))) << "untouched: " << Describe(item);

        // ---- recent-entry: the empty-space menu's "Recent Items" (its
        // second entry) and there the first, the entry used last (the
        // Add), placed where the menu was asked for.
        const ScreenPoint menuAt = scene.Grid(70, 24);
        {
            const int popups = m_screen.CountPopups();
            m_screen.Click(3, menuAt.x, menuAt.y);
            ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() > popups; }, 5000)) << program.Errors();
            Pause(200);
            m_screen.Key(XK_Down);
            m_screen.Key(XK_Down);
            m_screen.Key(XK_Right);
            Pause(300);
            Shot("recent-entry-menu");
            m_screen.Key(XK_Return);
            ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() == popups; }, 5000));
        }
        deselect();
        const CInstRef recent = scene.Add(ComponentKinds::kAddKind, 70, 24);
        std::unique_ptr<gfx::Bitmap> pRecent = Shot("recent-entry");
        ASSERT_TRUE(pRecent);
        EXPECT_GT(CountChanged(*pDragged, *pRecent, scene.Box(recent)), scene.Box(recent).width * 4)
            << "drawn: " << Describe(recent);
        EXPECT_EQ(0, CountChanged(*pDragged, *pRecent, scene.Box(dragged))) << "untouched: " << Describe(dragged);

        // ---- link-drag: A's output to the inputs of B and C.
        // A square around the middle of the link between two components: a
        // link of two ends passes through it.
        const auto linkArea = [&](const CInstRef& from, const CInstRef& to) {
            const ScreenPoint p = scene.Connector(from, kFloatOutput);
            const ScreenPoint q = scene.Connector(to, kFloatInput);
            return CGeometry { (p.x + q.x) / 2 - 4, (p.y + q.y) / 2 - 4, 9, 9 };
        };
        for (const CInstRef& to : { b, c })
        {
            const ScreenPoint from = scene.Connector(a, kFloatOutput);
            const ScreenPoint at = scene.Connector(to, kFloatInput);
            m_screen.Drag(1, from.x, from.y, at.x, at.y);
            if (to == b)
                scene.Link(a, kFloatOutput - a.GetInputCount(), b, kFloatInput);
        }
        deselect();
        std::unique_ptr<gfx::Bitmap> pLinked = Shot("link-drag");
        ASSERT_TRUE(pLinked);
        EXPECT_GT(CountChanged(*pInserted, *pLinked, linkArea(a, b)), 10) << "A to B drawn";
        EXPECT_GT(CountChanged(*pInserted, *pLinked, linkArea(a, c)), 10) << "A to C drawn";

        // ---- link-away: C's link picked up at its input and let go on the
        // empty board is deleted.
        {
            const ScreenPoint at = scene.Connector(c, kFloatInput);
            m_screen.Drag(1, at.x, at.y, empty.x, empty.y);
        }
        deselect();
        std::unique_ptr<gfx::Bitmap> pDropped = Shot("link-away");
        ASSERT_TRUE(pDropped);
        EXPECT_EQ(0, CountChanged(*pInserted, *pDropped, linkArea(a, c))) << "A to C gone";
        EXPECT_GT(CountChanged(*pInserted, *pDropped, linkArea(a, b)), 10) << "A to B stays";

        // ---- band: a rubber band from the empty board above A's top left
        // over to B selects both.
        const CGeometry boxA = scene.Box(a), boxB = scene.Box(b);
        m_screen.Drag(1, boxA.x - 2 * kZoom, boxA.y - 2 * kZoom, boxB.x + boxB.width + kZoom,
                      boxB.y + boxB.height + kZoom);
        std::unique_ptr<gfx::Bitmap> pBand = Shot("band");
        ASSERT_TRUE(pBand);
        for (const CInstRef& item : { a, b })
            EXPECT_GT(CountChanged(*pDropped, *pBand, scene.Box(item)), 10) << "selected: " << Describe(item);
        EXPECT_EQ(0, CountChanged(*pDropped, *pBand, scene.Box(d))) << "D is not";
        deselect();

        // ---- auto-link: D dragged by its frame to the right of C, its
        // input opposite C's output, and held there until the link is made.
        {
            const gfx::RectF rc = c.GetRect(1.0f), rd = d.GetRect(1.0f);
            const int dx = int(rc.X + rc.Width) + 3 - int(rd.X);
            const int dy = int(rc.Y) - int(rd.Y);
            const CGeometry box = scene.Box(d);
            const ScreenPoint grip { box.x + box.width / 2, box.y + box.height - 2 };
            m_screen.Drag(1, grip.x, grip.y, grip.x + dx * kZoom, grip.y + dy * kZoom, 3000);
            scene.MoveBy(d, dx, dy);
            const std::vector<LinkEnds> expected = scene.AutoLinksOf(d);
            ASSERT_EQ(1u, expected.size()) << "the place proposes one link";
            scene.Link(c, kFloatOutput - c.GetInputCount(), d, kFloatInput);
        }
        deselect();
        std::unique_ptr<gfx::Bitmap> pAutoLinked = Shot("auto-link");
        ASSERT_TRUE(pAutoLinked);
        EXPECT_GT(CountChanged(*pBand, *pAutoLinked, scene.Box(d)), scene.Box(d).width * 4) << "D moved";
        EXPECT_GT(CountChanged(*pBand, *pAutoLinked, linkArea(c, d)), 10) << "C to D made";

        // ---- caption: C selected by a click on its frame, its "Set Name"
        // button, a caption typed in place; Tab takes the editor on to the
        // next component.
        {
            const CGeometry box = scene.Box(c);
            m_screen.Click(1, box.x + box.width / 2, box.y + box.height - 2);
            Pause(300);
            const ScreenPoint setName = scene.ActionButton({ c }, CSchematicModifier::kActionSetName);
            ASSERT_NE(-1, setName.x);
            m_screen.Click(1, setName.x, setName.y);
            Pause(300);
            press(XK_G, XK_Shift_L);
            press(XK_o);
            Shot("caption-typed");
            press(XK_Tab);
            press(XK_U, XK_Shift_L);
            press(XK_p);
            press(XK_Return);
            c.SetCaption("Go");
            const CInstRef next = scene.NextAfter(c);
            ASSERT_FALSE(next.IsEmpty());
            next.SetCaption("Up");
        }
        deselect();
        std::unique_ptr<gfx::Bitmap> pCaptions = Shot("caption");
        ASSERT_TRUE(pCaptions);
        const CGeometry aboveC = { scene.Box(c).x, scene.Box(c).y - 3 * kZoom, scene.Box(c).width, 3 * kZoom };
        EXPECT_GT(CountChanged(*pAutoLinked, *pCaptions, aboveC), 20) << "C's caption drawn";

        // ---- delete: a Trigger placed by Z is selected; Delete takes it.
        const ScreenPoint triggerAt = scene.Grid(60, 44);
        const CGeometry triggerArea = { triggerAt.x - kZoom, triggerAt.y - kZoom, 10 * kZoom, 8 * kZoom };
        m_screen.MoveTo(triggerAt.x, triggerAt.y);
        Pause(200);
        press(XK_z);
        std::unique_ptr<gfx::Bitmap> pTrigger = Shot("delete-placed");
        press(XK_Delete);
        deselect();
        std::unique_ptr<gfx::Bitmap> pDeleted = Shot("delete");
        ASSERT_TRUE(pTrigger && pDeleted);
        EXPECT_GT(CountChanged(*pCaptions, *pTrigger, triggerArea), 50) << "the Trigger was placed";
        EXPECT_EQ(0, CountChanged(*pCaptions, *pDeleted, triggerArea)) << "and is gone";

        // ---- make-module: A and B banded, their "Make Module" button.
        m_screen.Drag(1, boxA.x - 2 * kZoom, boxA.y - 2 * kZoom, boxB.x + boxB.width + kZoom,
                      boxB.y + boxB.height + kZoom);
        Pause(300);
        const ScreenPoint makeModule = scene.ActionButton({ a, b }, CSchematicModifier::kActionMakeModule);
        ASSERT_NE(-1, makeModule.x);
        m_screen.Click(1, makeModule.x, makeModule.y);
        Pause(300);
        const CInstRef module = scene.MakeModule({ a, b });
        ASSERT_FALSE(module.IsEmpty());
        deselect();
        std::unique_ptr<gfx::Bitmap> pMade = Shot("make-module");
        ASSERT_TRUE(pMade);
        EXPECT_GT(CountChanged(*pDeleted, *pMade, scene.Box(module)), scene.Box(module).width * 2)
            << "the module drawn";

        // ---- double-click: into the module (its inside shows A and B
        // linked), then on the empty board back out to the same picture.
        {
            const ScreenPoint at = scene.Middle(module);
            m_screen.Click(1, at.x, at.y);
            m_screen.Click(1, at.x, at.y);
            std::unique_ptr<gfx::Bitmap> pInside = Shot("double-click-in");
            ASSERT_TRUE(pInside);
            EXPECT_GT(CountChanged(*pMade, *pInside, area), 1000) << "another module shown";
            m_screen.Click(1, empty.x, empty.y);
            m_screen.Click(1, empty.x, empty.y);
            Pause(300);
            deselect();
        }
        std::unique_ptr<gfx::Bitmap> pOut = Shot("double-click-out");
        ASSERT_TRUE(pOut);
        EXPECT_EQ(0, CountChanged(*pMade, *pOut, area)) << "back at the top";
        EXPECT_EQ("new.kvb * - Schematic Editor", title());

        // ---- undo-all: Ctrl+Z until nothing is left to take back gives the
        // empty schematic and the saved state (no change mark).
        for (int i = 0; i < 30; i++)
            m_screen.Key(XK_z, XK_Control_L);
        deselect();
        std::unique_ptr<gfx::Bitmap> pUndone = Shot("undo-all");
        ASSERT_TRUE(pUndone);
        EXPECT_EQ(0, CountChanged(*pEmpty, *pUndone, area)) << "the empty schematic";
        EXPECT_EQ("new.kvb - Schematic Editor", title());

        // ---- redo-all: Ctrl+Y as often gives the whole schematic again.
        for (int i = 0; i < 30; i++)
            m_screen.Key(XK_y, XK_Control_L);
        deselect();
        std::unique_ptr<gfx::Bitmap> pRedone = Shot("redo-all");
        ASSERT_TRUE(pRedone);
        EXPECT_EQ(0, CountChanged(*pOut, *pRedone, area)) << "the schematic as it was";
        EXPECT_EQ("new.kvb * - Schematic Editor", title());

        // ---- save: File > Save writes the file; the change mark goes.
        ASSERT_TRUE(SaveByMenu(path)) << program.Errors();
        pSavedPicture = Shot("save");
        EXPECT_TRUE(WaitFor([&] { return title() == "new.kvb - Schematic Editor"; }, 3000)) << title();
        saved = DescribeFile(path);
        EXPECT_EQ(scene.Describe(), saved) << "the components and links the gestures made";
        ::kill(program.Pid(), SIGTERM);
        EXPECT_EQ(0, program.WaitForExit(10000)) << program.Errors();
    }
    ASSERT_FALSE(saved.empty());

    // ---- reopen: a second process shows the same schematic and, saved
    // untouched, writes the file's bytes.
    const Bytes first = ReadBytes(path);
    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    ScreenPoint again;
    const ScreenWindow w = OpenEditor(program, &again);
    ASSERT_NE(0u, w);
    EXPECT_EQ("new.kvb - Schematic Editor", m_screen.TitleOf(w));
    std::unique_ptr<gfx::Bitmap> pReopened = Shot("reopen");
    ASSERT_TRUE(pReopened && pSavedPicture);
    EXPECT_EQ(0, CountChanged(*pSavedPicture, *pReopened, Board(again))) << "the same picture";
    ASSERT_TRUE(SaveByMenu(path)) << program.Errors();
    Shot("reopen-saved");
    EXPECT_TRUE(first == ReadBytes(path)) << "saved untouched: the same bytes";
    EXPECT_EQ(saved, DescribeFile(path));
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << program.Errors();
}