// The Slider and the ADSR envelope editor: their programs as built, drags
// of their handles through the mouse events the window sends, the values
// each voice starts with and the envelope a voice plays, their records,
// sizes and drawing.
#include "components/gui/InstSchematicControls.h"

#include "asm/Var.h"
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "components/stream/PolyToMono.h"
#include "core/InstCustom.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/SourceTree.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr float kZoom = 10.0f;
constexpr int kX = 10;          // grid position of every control under test
constexpr int kY = 5;

void Load(CInst* p, const Bytes& bytes)
{
    LoadSavedData(p, bytes, 0);
}

// Packs floats one after another, four bytes each in memory order, which is how these controls
// save themselves: body width, body height, then the values. Three floats make a whole slider
// record, six a whole ADSR record; leaving one out gives a record that is too short.
Bytes FloatRecord(std::initializer_list<float> values)
{
    Bytes bytes(values.size() * 4);
    size_t i = 0;
    for (float v : values)
        std::memcpy(&bytes[4 * i++], &v, 4);
    return bytes;
}

class SchematicControlTest : public ::testing::Test
{
protected:
    // The module gets the same zoom that the mouse events carry.
    void SetUp() override { h.Module()->SetZoom(kZoom); }

    // Each call adds another slider at the same grid position, so a loop over cases starts from a
    // fresh one. A new slider stands at 0.5 with a body 18 wide, which is why the tests press it
    // at body x 9.
    CInstGuiSlider* Slider()
    {
        return h.Add<CInstGuiSlider>(h.MakeKind({}, { ConnPoly }, 71), kX, kY);
    }
    CInstGuiADSR2* Adsr()
    {
        return h.Add<CInstGuiADSR2>(h.MakeKind({ ConnView }, { ConnPoly }, 50), kX, kY);
    }

    // A mouse event as the window sends it: the view pixel of the body
    // point (bx, by) in grid units of pControl's body.
    bool Mouse(CInstSchematicControl* pControl, int kind, float bx, float by)
    {
        // The body begins one grid unit right of and below the control's position. Body x 9 of a
        // control at grid x 10 is pixel 10 * (10 + 1 + 9) = 200.
        const float px = kZoom * (pControl->GetX() + 1 + bx);
        const float py = kZoom * (pControl->GetY() + 1 + by);
        int32_t pixel[2] = { static_cast<int32_t>(std::lround(px)), static_cast<int32_t>(std::lround(py)) };
        MouseEvent event;
        event.m_graphics = nullptr;
        // The grid position is taken back from the rounded pixel, so the control sees only
        // positions a real mouse could give, in steps of 0.1 unit at this zoom.
        event.m_x = pixel[0] / kZoom;
        event.m_y = pixel[1] / kZoom;
        event.m_panelX = event.m_x;
        event.m_panelY = event.m_y;
        event.m_zoom = kZoom;
        // Points at a local array, so the event is good only for the call below.
        event.m_pixel = pixel;
        event.m_kind = kind;
        pControl->OnEditMouse(&event);
        // Tells whether a drag is under way after the event, not whether this event began one: a
        // move in the middle of a drag also gives true.
        return pControl->GetDragging() != nullptr;
    }
    // Press at one body point, captured moves to others, captured release.
    void Drag(CInstSchematicControl* pControl, float fromX, float fromY, float toX, float toY)
    {
        // The press has to land on a handle, or no drag starts and the moves that follow have
        // nothing to act on. The halfway move makes the control handle more than one step, so an
        // error that adds up between moves would show in the end value.
        EXPECT_TRUE(Mouse(pControl, MouseLDown, fromX, fromY));
        Mouse(pControl, MouseMoveCaptured, (fromX + toX) / 2, (fromY + toY) / 2);
        Mouse(pControl, MouseMoveCaptured, toX, toY);
        Mouse(pControl, MouseLUpCaptured, toX, toY);
        Mouse(pControl, MouseLUp, toX, toY);
    }

    CStreamHarness h;
};

// ---- Programs

TEST_F(SchematicControlTest, ProgramsAreTheirTextsAndAssemble)
{
    CInstGuiSlider* pSlider = Slider();
    // The 1.0 is only what the text declares. A sounding voice gets the slider's own value
    // instead, as the voice tests below check.
    EXPECT_EQ(CString("float value=1.0;movaps xmm0,value;movaps out0,xmm0;"), pSlider->GetCodeText());

    std::ifstream in(RepositoryPath("tests/data/controls/adsr-control-code.txt"));
    ASSERT_TRUE(in.good());
    std::string expected, line;
    int statements = 0;
    while (std::getline(in, line))
    {
        // getline drops the line ends, so the lines are joined with nothing between them and the
        // control's text must match as one unbroken string. The count of 101 catches a reference
        // file that was cut or rewrapped.
        expected += line;
        statements++;
    }
    EXPECT_EQ(101, statements);
    CInstGuiADSR2* pAdsr = Adsr();
    EXPECT_EQ(CString(expected.c_str()), pAdsr->GetCodeText());

    struct Built
    {
        CInstDynBase2* p;
        std::vector<const char*> vars;
    };
    // The voice tests look variables up by these names and read them from the voice data, so
    // renaming one in a program means changing it there as well.
    for (const Built& b : { Built { pSlider, { "value" } },
                            Built { pAdsr, { "attack", "decay", "sustain", "release", "relSamples", "value",
                                             "valueOff", "stage", "bcalculated" } } })
    {
        ASSERT_NE(nullptr, b.p->GetCodeObject()) << b.p->GetBuildError().GetString();
        EXPECT_TRUE(b.p->GetBuildError().IsEmpty());
        for (const char* name : b.vars)
            EXPECT_NE(nullptr, b.p->GetCodeObject()->FindVar(name)) << name;
    }
}

TEST(SchematicControlCurves, TimesFollowTheirCurves)
{
    struct Case
    {
        float t;
        int samples;        // a voice segment
        int pulled;         // an integer pull
    };
    // Both curves start at 1, never 0, and climb far more steeply than a line: half way gives 1261
    // of 400001 samples. They are separate curves and not one scaled: at 0.1 the pulled time is
    // the longer one, at 0.5 the voice's.
    const Case cases[] = {
        { 0.0f, 1, 1 },
        { 0.5f, 1261, 991 },
        { 1.0f, 400001, 100001 },
        { 0.1f, 9, 16 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.samples, CInstGuiADSR2::SegmentSamples(c.t)) << c.t;
        EXPECT_EQ(c.pulled, CInstGuiADSR2::PulledTime(c.t)) << c.t;
    }
}

TEST_F(SchematicControlTest, AdsrPullsGiveTimesAndSustain)
{
    CInstGuiADSR2* p = Adsr();
    // The arguments are attack, decay, sustain and release, in that order; the pulls below use the
    // same order as their index.
    p->SetShape(0.5f, 0.0f, 0.25f, 1.0f);
    // Attack 0.5 gives 991, decay 0 gives 1 and release 1 gives 100001. Index 2 is the sustain, a
    // level and not a time: as an integer it gives 1, and its 0.25 comes only through the float
    // pull, which in turn gives 0 for the attack.
    const int ints[] = { 991, 1, 1, 100001, 1 };
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(ints[i], p->R2L_GetInt(1, i)) << i;
    EXPECT_EQ(0.25f, p->R2L_GetFloat(1, 2));
    EXPECT_EQ(0.0f, p->R2L_GetFloat(1, 0));
}

// ---- Drags

TEST_F(SchematicControlTest, SliderDragsPinTheValueToTheBody)
{
    struct Case
    {
        float toX;      // body grid units; the body is 18 wide
        float value;
    };
    // The value is the body position over the width: 4.5 / 18 = 0.25 and 13.5 / 18 = 0.75.
    // Positions outside the body are pinned to 0 or 1.
    const Case cases[] = {
        { 4.5f, 0.25f },
        { 13.5f, 0.75f },
        { -6.0f, 0.0f },       // beyond the left end
        { 40.0f, 1.0f },       // beyond the right end
    };
    for (const Case& c : cases)
    {
        CInstGuiSlider* p = Slider();
        // The drag ends lower than it began, 1.7 against 1.0, to show that vertical movement
        // leaves the value alone.
        Drag(p, 9.0f, 1.0f, c.toX, 1.7f);
        EXPECT_FLOAT_EQ(c.value, p->GetValue()) << c.toX;
        EXPECT_EQ(nullptr, p->GetDragging());
        EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());
    }
}

TEST_F(SchematicControlTest, SliderPressTakesTheCaptureOnlyOnItsHandleAndOnce)
{
    CInstGuiSlider* p = Slider();
    // HitTestControl measures from the control's position, not from its body, hence the added 1 on
    // both axes. Mouse() adds the same unit itself.
    EXPECT_TRUE(p->HitTestControl(1 + 9.0f, 1 + 1.0f));
    EXPECT_FALSE(p->HitTestControl(1 + 11.0f, 1 + 1.0f));
    EXPECT_FALSE(Mouse(p, MouseLDown, 11.0f, 1.0f));            // beside the handle
    EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());

    // Another component holds the capture: no drag.
    CInstGuiSlider* pOther = Slider();
    // The capture is one slot shared by the whole engine. A press must leave it with its present
    // holder, even when it hits the handle.
    h.Synth().SetCaptureInst(pOther);
    EXPECT_FALSE(Mouse(p, MouseLDown, 9.0f, 1.0f));
    h.Synth().SetCaptureInst(nullptr);

    ASSERT_TRUE(Mouse(p, MouseLDown, 9.0f, 1.0f));
    EXPECT_EQ(p, h.Synth().GetCaptureInst());
    // Kept to compare later: the second press must neither end the drag nor put another handle in
    // its place.
    CDragShape* pHandle = p->GetDragging();
    Mouse(p, MouseMoveCaptured, 4.5f, 1.0f);
    EXPECT_TRUE(Mouse(p, MouseLDown, 4.5f, 1.0f));             // a second press changes nothing
    EXPECT_EQ(pHandle, p->GetDragging());
    Mouse(p, MouseMoveCaptured, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(0.0f, p->GetValue());
    Mouse(p, MouseLUpCaptured, 0.0f, 1.0f);
    EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());
    Mouse(p, MouseMoveCaptured, 9.0f, 1.0f);                    // after the release: nothing
    EXPECT_FLOAT_EQ(0.0f, p->GetValue());
}

TEST_F(SchematicControlTest, SliderLeavesTheMouseAloneWhileItsModulesPanelIsEdited)
{
    CInstGuiSlider* p = Slider();
    // The flag is a toggle, so the second call further down clears it again.
    h.Module()->TogglePanelFlag();
    EXPECT_FALSE(Mouse(p, MouseLDown, 9.0f, 1.0f));
    EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());
    EXPECT_EQ(nullptr, p->GetDragging());

    h.Module()->TogglePanelFlag();
    Drag(p, 9.0f, 1.0f, 4.5f, 1.0f);
    EXPECT_FLOAT_EQ(0.25f, p->GetValue()) << "the flag cleared: the slider drags again";
}

TEST_F(SchematicControlTest, SliderGoneDuringADragGivesTheCaptureBack)
{
    CInstGuiSlider* p = Slider();
    ASSERT_TRUE(Mouse(p, MouseLDown, 9.0f, 1.0f));
    // Taken out of its module before it is deleted, so the module does not go on listing a dead
    // component. The engine's capture still names the slider at this point; if it were not given
    // back, the next captured mouse event would go to freed memory.
    h.Module()->GetContents()->RemoveInst(p);
    delete p;
    EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());
}

TEST_F(SchematicControlTest, AdsrHandlesKeepTheirLimits)
{
    // Body 12 x 7; attack 0.5, decay 0.5, sustain 0.5, release 0.5: attack
    // point 0.125, decay point 0.25, sustain end 0.5, release point 0.625.
    struct Case
    {
        const char* what;
        float fromX, fromY, toX, toY;   // body grid units
        float attack, decay, sustain, release;
        float attackPoint, decayPoint, sustainEnd, releasePoint;
    };
    // Each segment takes up to a quarter of the body, and the sustain always takes a full one. A
    // point is the one before it plus its value / 4: attack 0.125, decay 0.125 + 0.125 = 0.25,
    // sustain end 0.5, release 0.625. In the first case x 2.4 / 12 = 0.2 gives attack 0.2 * 4 =
    // 0.8, and the later points move by 0.075. The corner also sets the sustain from its height, 1
    // at the top and 0 at the bottom; the attack and release handles ignore y.
    const Case cases[] = {
        { "attack later: the rest moves along", 1.5f, 1.0f, 2.4f, 6.0f,
          0.8f, 0.5f, 0.5f, 0.5f, 0.2f, 0.325f, 0.575f, 0.7f },
        { "attack beyond its quarter", 1.5f, 3.5f, 9.0f, 3.5f,
          1.0f, 0.5f, 0.5f, 0.5f, 0.25f, 0.375f, 0.625f, 0.75f },
        { "attack before the start", 1.5f, 3.5f, -3.0f, 3.5f,
          0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.125f, 0.375f, 0.5f },
        { "corner to the top", 3.0f, 3.5f, 2.4f, -2.0f,
          0.5f, 0.3f, 1.0f, 0.5f, 0.125f, 0.2f, 0.45f, 0.575f },
        { "corner to the bottom", 3.0f, 3.5f, 3.0f, 9.0f,
          0.5f, 0.5f, 0.0f, 0.5f, 0.125f, 0.25f, 0.5f, 0.625f },
        { "corner left of the attack point", 3.0f, 3.5f, 0.0f, 3.5f,
          0.5f, 0.0f, 0.5f, 0.5f, 0.125f, 0.125f, 0.375f, 0.5f },
        { "corner past a quarter", 3.0f, 3.5f, 11.0f, 3.5f,
          0.5f, 1.0f, 0.5f, 0.5f, 0.125f, 0.375f, 0.625f, 0.75f },
        { "release past a quarter", 7.5f, 6.0f, 12.0f, 6.0f,
          0.5f, 0.5f, 0.5f, 1.0f, 0.125f, 0.25f, 0.5f, 0.75f },
        { "release before the sustain end", 7.5f, 6.0f, 1.0f, 6.0f,
          0.5f, 0.5f, 0.5f, 0.0f, 0.125f, 0.25f, 0.5f, 0.5f },
    };
    for (const Case& c : cases)
    {
        CInstGuiADSR2* p = Adsr();
        Drag(p, c.fromX, c.fromY, c.toX, c.toY);
        // The values come out of divisions by the body width, so they are compared with a small
        // tolerance.
        EXPECT_NEAR(c.attack, p->GetAttack(), 1e-5f) << c.what;
        EXPECT_NEAR(c.decay, p->GetDecay(), 1e-5f) << c.what;
        EXPECT_NEAR(c.sustain, p->GetSustain(), 1e-5f) << c.what;
        EXPECT_NEAR(c.release, p->GetRelease(), 1e-5f) << c.what;
        EXPECT_NEAR(c.attackPoint, p->GetAttackPoint(), 1e-5f) << c.what;
        EXPECT_NEAR(c.decayPoint, p->GetDecayPoint(), 1e-5f) << c.what;
        EXPECT_NEAR(c.sustainEnd, p->GetSustainEnd(), 1e-5f) << c.what;
        EXPECT_NEAR(c.releasePoint, p->GetReleasePoint(), 1e-5f) << c.what;
        EXPECT_EQ(nullptr, h.Synth().GetCaptureInst()) << c.what;
    }
}

// ---- Records and sizes

TEST_F(SchematicControlTest, RecordsKeepTheValuesAndBadOnesFailWhole)
{
    CInstGuiSlider* pSlider = Slider();
    pSlider->SetValue(0.3f);
    // Resize takes the outer size: the body is 4 units narrower, 30 - 4 = 26, and a slider keeps
    // its height of 2 whatever is asked. The output sits 2 units past the body width, at 28.
    pSlider->Resize(30, 9);
    EXPECT_EQ(FloatRecord({ 26.0f, 2.0f, 0.3f }), SavedData(pSlider));
    CInstGuiSlider* pSliderCopy = Slider();
    Load(pSliderCopy, SavedData(pSlider));
    EXPECT_EQ(0.3f, pSliderCopy->GetValue());
    EXPECT_EQ(26.0f, pSliderCopy->GetBodyWidth());
    EXPECT_EQ(28, pSliderCopy->GetOutputAt(0)->GetXOffset());
    // The handle is found where the loaded value puts it.
    EXPECT_TRUE(pSliderCopy->HitTestControl(1 + 0.3f * 26, 2));

    CInstGuiADSR2* pAdsr = Adsr();
    pAdsr->SetShape(0.1f, 0.2f, 0.7f, 0.9f);
    // The ADSR loses 4 units in width and 2 in height, so 20 x 12 gives a body of 16 x 10.
    pAdsr->Resize(20, 12);
    EXPECT_EQ(FloatRecord({ 16.0f, 10.0f, 0.1f, 0.2f, 0.7f, 0.9f }), SavedData(pAdsr));
    CInstGuiADSR2* pAdsrCopy = Adsr();
    Load(pAdsrCopy, SavedData(pAdsr));
    EXPECT_EQ(0.9f, pAdsrCopy->GetRelease());
    // The points are not in the record and have to be worked out again after a load. The 1.0 in
    // the sum is the sustain's full quarter: (0.1 + 0.2 + 1.0 + 0.9) / 4 = 0.55.
    EXPECT_FLOAT_EQ((0.1f + 0.2f + 1.0f + 0.9f) / 4, pAdsrCopy->GetReleasePoint());
    EXPECT_FLOAT_EQ((0.1f + 0.2f + 1.0f) / 4, pAdsrCopy->GetSustainEnd());
    EXPECT_EQ(18, pAdsrCopy->GetOutputAt(0)->GetXOffset());

    // In turn: a value above 1, a width that is not a number, a height far too large, and a record
    // that ends before its value.
    const std::vector<Bytes> badSliders = {
        FloatRecord({ 18.0f, 2.0f, 1.5f }), FloatRecord({ NAN, 2.0f, 0.5f }),
        FloatRecord({ 18.0f, 5000.0f, 0.5f }), FloatRecord({ 18.0f, 2.0f }),
    };
    for (const Bytes& bad : badSliders)
    {
        // Loaded over a control that already holds good values. A reader that stored the width
        // before checking the value would fail the checks below, so a record must be read and
        // checked as a whole before anything is kept.
        EXPECT_THROW(Load(pSliderCopy, bad), CArchiveException);
        EXPECT_EQ(0.3f, pSliderCopy->GetValue());
        EXPECT_EQ(26.0f, pSliderCopy->GetBodyWidth());
    }
    // A negative decay, an infinite release and a body of no width.
    const std::vector<Bytes> badAdsrs = {
        FloatRecord({ 12.0f, 7.0f, 0.5f, -0.5f, 0.5f, 0.5f }),
        FloatRecord({ 12.0f, 7.0f, 0.5f, 0.5f, 0.5f, INFINITY }),
        FloatRecord({ 0.0f, 7.0f, 0.5f, 0.5f, 0.5f, 0.5f }),
    };
    for (const Bytes& bad : badAdsrs)
    {
        EXPECT_THROW(Load(pAdsrCopy, bad), CArchiveException);
        EXPECT_EQ(0.9f, pAdsrCopy->GetRelease());
        EXPECT_EQ(16.0f, pAdsrCopy->GetBodyWidth());
    }
}

TEST_F(SchematicControlTest, ResizeAndRectFollowTheBody)
{
    struct Case
    {
        bool adsr;
        float w, h;
        float width, height;
        int outX;
    };
    const Case cases[] = {
        { false, 10, 9, 6, 2, 8 },      // the slider keeps its height
        { false, 2, 2, 1, 2, 3 },       // never below one unit
        { true, 10, 9, 6, 7, 8 },
        { true, 3, 1, 1, 1, 3 },
    };
    for (const Case& c : cases)
    {
        // The cast gives both branches a common type; pointers to two sibling classes do not
        // convert to each other in a conditional expression.
        CInstSchematicControl* p = c.adsr ? static_cast<CInstSchematicControl*>(Adsr()) : Slider();
        p->Resize(c.w, c.h);
        EXPECT_EQ(c.width, p->GetBodyWidth());
        EXPECT_EQ(c.height, p->GetBodyHeight());
        EXPECT_EQ(c.outX, p->GetOutputAt(0)->GetXOffset());
        EXPECT_EQ(0, p->GetOutputAt(0)->GetIndex());
        int x = 0, y = 0, w = 0, hgt = 0;
        // The zoom of 2.5 makes the results fractional, so this also fixes that they are cut and
        // not rounded: x is 25 - 2.5 = 22.5, given as 22. The width has 4 units beyond the body
        // and the height 2, here 10 and 5 pixels.
        p->GetRect(&x, &y, &w, &hgt, 2.5f);
        EXPECT_EQ(static_cast<int>(2.5f * kX - 2.5f), x);
        EXPECT_EQ(static_cast<int>(2.5f * kY), y);
        EXPECT_EQ(static_cast<int>(2.5f * c.width + 10.0f), w);
        EXPECT_EQ(static_cast<int>(2.5f * c.height + 5.0f), hgt);
    }
}

// A module holding a Slider and an ADSR Ctrl, kept as a golden module record
// (tests/data/schematic/schematic-controls.mod, also a seed of the loading
// fuzzer): loaded into a fresh engine the values are back and it saves the
// same bytes; a cut copy ends in an archive error.
class SchematicControlFileTest : public CDataTest
{
protected:
    static constexpr int kCurrentVersion = 131;
    static std::filesystem::path Path() { return DataPath("schematic/schematic-controls.mod"); }

    // Run on the module as built and again on the loaded one, so both are held to the same values.
    // The fractions are exact in binary, which allows plain equality.
    static void ExpectValues(CInstCustom* pTop)
    {
        auto* pSlider = dynamic_cast<CInstGuiSlider*>(Named(pTop, "slider"));
        auto* pAdsr = dynamic_cast<CInstGuiADSR2*>(Named(pTop, "adsr"));
        ASSERT_TRUE(pSlider && pAdsr);
        EXPECT_EQ(0.75f, pSlider->GetValue());
        EXPECT_EQ(24.0f, pSlider->GetBodyWidth());
        EXPECT_EQ(26, pSlider->GetOutputAt(0)->GetXOffset());
        EXPECT_EQ(0.25f, pAdsr->GetAttack());
        EXPECT_EQ(0.125f, pAdsr->GetDecay());
        EXPECT_EQ(0.625f, pAdsr->GetSustain());
        EXPECT_EQ(0.875f, pAdsr->GetRelease());
        EXPECT_EQ(9.0f, pAdsr->GetBodyHeight());
        EXPECT_FLOAT_EQ((0.25f + 0.125f + 1.0f) / 4, pAdsr->GetSustainEnd());
    }
};

TEST_F(SchematicControlFileTest, SavesItsGoldenFileAndLoadsTheValues)
{
    auto* pSlider = dynamic_cast<CInstGuiSlider*>(Place(s.Module(), 71, 2, 2, "slider"));
    auto* pAdsr = dynamic_cast<CInstGuiADSR2*>(Place(s.Module(), 50, 2, 10, "adsr"));
    ASSERT_TRUE(pSlider && pAdsr);
    pSlider->SetValue(0.75f);
    // The sizes here and in ExpectValues belong together: 28 - 4 = 24 for the slider's body with
    // its output at 26, and 11 - 2 = 9 for the envelope's height.
    pSlider->Resize(28, 4);
    pAdsr->SetShape(0.25f, 0.125f, 0.625f, 0.875f);
    pAdsr->Resize(16, 11);
    ExpectValues(s.Module());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    // Declared before pLoaded, so that the loaded module is destroyed first and its engine after
    // it.
    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = ::LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    ExpectValues(pLoaded.get());
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
}

TEST_F(SchematicControlFileTest, ACutRecordEndsInAnArchiveError)
{
    ExpectCutRecordsRefused(Path(), kCurrentVersion, &s.Synth(), 7);
}

// ---- Drawing

gfx::ARGB Pixel(const gfx::Bitmap& picture, int x, int y)
{
    // The colour comes back as alpha, red, green and blue from the top byte down. The tests take
    // red with a shift of 16, green with 8 and blue from the lowest byte.
    gfx::Color c;
    picture.GetPixel(x, y, &c);
    return c.GetValue();
}

TEST_F(SchematicControlTest, SliderDrawsItsBoxHandleAndLine)
{
    CInstGuiSlider* p = Slider();
    p->SetValue(0.25f);
    gfx::Bitmap picture(400, 120, gfx::PixelFormat32bppARGB);
    {
        // The inner block ends the Graphics before any pixel of the picture is read.
        gfx::Graphics g(&picture);
        g.Clear(gfx::Color(0xFFFFFFFF));
        p->Draw(g, kZoom, nullptr, nullptr);
    }
    const int bodyLeft = (kX + 1) * 10;
    const int bodyTop = (kY + 1) * 10;
    const int handleX = bodyLeft + 45;          // 0.25 of 180 pixels
    EXPECT_EQ(0xFF000000, Pixel(picture, kX * 10 + 15, kY * 10 + 5));          // the box
    EXPECT_EQ(0xFF000000, Pixel(picture, bodyLeft + 120, bodyTop + 10));       // body, no handle
    // The line may be blended with what lies beside it, so the test asks for much red and little
    // blue and not for one exact colour.
    const gfx::ARGB line = Pixel(picture, handleX, bodyTop + 10);
    EXPECT_GT((line >> 16) & 0xFF, 0xC0u);                                    // bright yellow
    EXPECT_LT(line & 0xFF, 0x60u);
    // Five pixels beside the line is still on the handle but clear of the line itself, so only the
    // half-transparent fill over the black body is seen there.
    const gfx::ARGB handle = Pixel(picture, handleX + 5, bodyTop + 10);
    EXPECT_NEAR(0x80, static_cast<int>((handle >> 8) & 0xFF), 4);             // half yellow on black
    EXPECT_NEAR(0x00, static_cast<int>(handle & 0xFF), 4);
    EXPECT_EQ(0xFFFFFFFF, Pixel(picture, kX * 10 + 205, kY * 10 + 5));        // beyond the box
}

TEST_F(SchematicControlTest, AdsrDrawsItsEnvelope)
{
    CInstGuiADSR2* p = Adsr();
    gfx::Bitmap picture(300, 200, gfx::PixelFormat32bppARGB);
    {
        gfx::Graphics g(&picture);
        g.Clear(gfx::Color(0xFFFFFFFF));
        p->Draw(g, kZoom, nullptr, nullptr);
    }
    const int bodyLeft = (kX + 1) * 10;
    const int bodyTop = (kY + 1) * 10;
    // The sustain segment: 0.25 to 0.5 of 120 pixels, halfway down 70.
    const gfx::ARGB sustain = Pixel(picture, bodyLeft + 45, bodyTop + 35);
    EXPECT_GT((sustain >> 16) & 0xFF, 0xC0u);
    EXPECT_LT(sustain & 0xFF, 0x60u);
    // Above it, away from every handle and segment: black.
    EXPECT_EQ(0xFF000000, Pixel(picture, bodyLeft + 50, bodyTop + 15));

    // On a front panel: at the surface's own origin, whatever the draw
    // origin, over what is already there.
    gfx::Bitmap panel(150, 100, gfx::PixelFormat32bppARGB);
    {
        gfx::Graphics g(&panel);
        g.Clear(gfx::Color(0xFF000000));
        // The origin of 40, 30 passed here must have no effect. The checks below use the same body
        // points as above, 45, 35 on the sustain and 50, 15 off it, now counted from the picture's
        // corner.
        p->L2R_Draw(1, &g, 40.0f, 30.0f, kZoom, 0, nullptr, nullptr);
    }
    const gfx::ARGB onPanel = Pixel(panel, 45, 35);
    EXPECT_GT((onPanel >> 16) & 0xFF, 0xC0u);
    EXPECT_LT(onPanel & 0xFF, 0x60u);
    EXPECT_EQ(0xFF000000, Pixel(panel, 50, 15));
    EXPECT_EQ(0xFF000000, Pixel(panel, 140, 90));      // beyond the 120 x 70 body
}

// ---- Voices

// A MIDI to Poly voice source, the control, a code component that takes the
// voice's frequency and passes the control's output on, a Poly to Mono
// section and a sink.
class SchematicControlVoiceTest : public SchematicControlTest
{
protected:
    // Call this once per test, before any note is played: it links the chain and compiles it, and
    // Output() and Variable() need the offsets and the control it leaves behind.
    void Build(CInstDynBase2* pControl)
    {
        m_pSource = h.Add<CInstMidiToPoly>(h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
        CTestCodeInst* pPass = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly, ConnPoly }, { ConnPoly }));
        // Only in1, the control's output, is passed on. The link from the source to input 0 ties
        // the chain to the voices.
        ASSERT_TRUE(pPass->SetText("movaps xmm0,in1;movaps out0,xmm0;"));
        auto* pSection = h.Add<CInstPolyToMono>(h.MakeKind({ ConnPoly }, { ConnMono, ConnString }, 8));
        CTestStreamSink* pSink = h.AddSink();
        h.Link(m_pSource, 0, pPass, 0);
        h.Link(pControl, 0, pPass, 1);
        h.Link(pPass, 0, pSection, 0);
        h.Link(pSection, 0, pSink, 0);
        ASSERT_TRUE(h.Compile());
        m_pControl = pControl;
    }

    // The first group of voices, or null while there is none. The readers below look only here, so
    // the notes of a test must share that group.
    CSoundProcess* Voices() { return m_pSource->GetGroups().empty() ? nullptr : m_pSource->GetGroups()[0]; }

    float Output(int lane)
    {
        CSoundProcess* pVoices = Voices();
        if (!pVoices)
            return -1.0f;
        // A voice group keeps one float per lane side by side, so lane 2 lies 8 bytes past the
        // control's offset. With no group the answer is -1, which no expected level equals.
        float value;
        std::memcpy(&value, pVoices->GetDataArea() + m_pControl->R2L_GetOffset(0) + 4 * lane, 4);
        return value;
    }

    float Variable(const char* name, int lane)
    {
        CVar* pVar = m_pControl->GetCodeObject()->FindVar(name);
        CSoundProcess* pVoices = Voices();
        // NaN compares equal to nothing, so a missing variable or voice fails the caller's check.
        if (!pVar || !pVoices)
            return NAN;
        float value;
        std::memcpy(&value, pVoices->GetDataArea() + pVar->m_address + 4 * lane, 4);
        return value;
    }

    // Runs one sample at a time and notes lane 0 after each. The counter goes on from call to
    // call, so a second call continues the envelope's four-sample rhythm where the first one left
    // it.
    std::vector<float> Levels(int count)
    {
        std::vector<float> levels;
        for (int i = 0; i < count; i++)
        {
            h.Run(1, m_counter++);
            levels.push_back(Output(0));
        }
        return levels;
    }

    CInstMidiToPoly* m_pSource = nullptr;
    CInstDynBase2* m_pControl = nullptr;
    uint32_t m_counter = 1000;     // a multiple of 4: the envelope steps first
};

TEST_F(SchematicControlVoiceTest, EachVoiceStartsWithTheSlidersValueOfItsStart)
{
    CInstGuiSlider* p = Slider();
    // Setting the value through a record, not SetValue, shows that a loaded slider passes its
    // value on to voices as well.
    Load(p, FloatRecord({ 18.0f, 2.0f, 0.3f }));
    Build(p);
    ASSERT_NE(nullptr, PlayNote(m_pSource, 60, 100));
    Levels(3);
    EXPECT_FLOAT_EQ(0.3f, Output(0));           // the loaded value, not the text's 1.0

    // The handle stands at 0.3 * 18 = 5.4 and is dragged to 0.8 * 18 = 14.4 while the first note
    // sounds.
    ASSERT_TRUE(Mouse(p, MouseLDown, 0.3f * 18, 1.0f));
    Mouse(p, MouseMoveCaptured, 0.8f * 18, 1.0f);
    Mouse(p, MouseLUpCaptured, 0.8f * 18, 1.0f);
    PlayNote(m_pSource, 64, 100);
    Levels(3);
    const int lane = Voices()->FindLaneByNote(64);
    // Lane 0 belongs to the first note, so the second must have a lane of its own in the same
    // group before its output can be read.
    ASSERT_GT(lane, 0);
    EXPECT_FLOAT_EQ(0.8f, Output(lane));
    EXPECT_FLOAT_EQ(0.3f, Output(0));           // the sounding voice keeps its value
}

TEST_F(SchematicControlVoiceTest, AVoiceRisesDecaysHoldsAndReleases)
{
    CInstGuiADSR2* p = Adsr();
    p->SetShape(0.1f, 0.2f, 0.5f, 0.3f);        // 9, 37 and 123 samples
    Build(p);
    ASSERT_NE(nullptr, PlayNote(m_pSource, 60, 100));
    EXPECT_FLOAT_EQ(0.5f, Variable("sustain", 0));
    // Steps are per four samples: the attack climbs 1 in 9 samples, so 4 / 9 a step; the decay
    // falls from 1 to 0.5 in 37, the release from 0.5 to 0 in 123. All are set when the note
    // starts, before any sample has run.
    EXPECT_FLOAT_EQ(4.0f / 9, Variable("attack", 0));
    EXPECT_FLOAT_EQ(-0.5f / 37 * 4, Variable("decay", 0));
    EXPECT_FLOAT_EQ(-0.5f / 123 * 4, Variable("release", 0));
    // The release length in whole steps, negated: 123 / 4 = 30.75, cut to 30.
    EXPECT_EQ(-30.0f, Variable("relSamples", 0));
    EXPECT_EQ(1, Voices()->GetReleaseCount(0, true));

    // 200 is a multiple of 4, so the release run below starts on a step again and off[0] is
    // already one step under the sustain.
    const std::vector<float> on = Levels(200);
    // Steps every fourth sample, held between.
    EXPECT_NEAR(4.0f / 9, on[0], 1e-6f);
    EXPECT_EQ(on[0], on[3]);
    EXPECT_NEAR(8.0f / 9, on[4], 1e-6f);
    EXPECT_GE(on[8], 1.0f);                                         // the top
    EXPECT_LT(on[12], on[8]);                                       // decaying
    EXPECT_GT(on[12], 0.5f);
    // Exactly the sustain and not merely near it: by sample 120 the decay has long ended, and the
    // level no longer carries rounding from its steps.
    EXPECT_EQ(0.5f, on[120]);                                       // held
    EXPECT_EQ(0.5f, on.back());

    EndNote(m_pSource, 60);
    const std::vector<float> off = Levels(160);
    EXPECT_LT(off[0], 0.5f);
    EXPECT_GT(off[60], 0.0f);
    EXPECT_LT(off[60], off[0]);
    int silent = -1;
    for (size_t i = 0; i < off.size() && silent < 0; i++)
    {
        if (off[i] <= 0.0f)
            silent = static_cast<int>(i);
    }
    // The level falls only on every fourth sample, so silence comes at a step near the 123 samples
    // and not exactly on them.
    EXPECT_NEAR(123, silent, 8);                                    // about Nr samples
    // Zero and not -1 also shows that the voice group was still there to be read.
    EXPECT_EQ(0.0f, off.back());
}

struct CShapeCase
{
    float attack, sustain, release;
    // Expected results from here on: the climb per four samples, the negated count of release
    // steps, and the output after one sample.
    float attackStep;
    float relSamples;
    float firstLevel;
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// CShapeCase. It prints the shape alone, without the expected results.
void PrintTo(const CShapeCase& c, std::ostream* os)
{
    PrintFields(os, c.attack, c.sustain, c.release);
}

// The voice fixture is already a test class, so only the parameter interface is added; TEST_P
// needs both.
class SchematicControlShapeTest : public SchematicControlVoiceTest, public ::testing::WithParamInterface<CShapeCase> {};

TEST_P(SchematicControlShapeTest, VoiceValuesFollowTheShape)
{
    const CShapeCase& c = GetParam();
    CInstGuiADSR2* p = Adsr();
    // The decay is the same 0.5 in all cases, as none of the checks depends on it.
    p->SetShape(c.attack, 0.5f, c.sustain, c.release);
    Build(p);
    ASSERT_NE(nullptr, PlayNote(m_pSource, 60, 100));
    EXPECT_FLOAT_EQ(c.attackStep, Variable("attack", 0));
    EXPECT_EQ(c.relSamples, Variable("relSamples", 0));
    EXPECT_EQ(c.sustain, Variable("sustain", 0));
    EXPECT_FLOAT_EQ(c.firstLevel, Levels(1)[0]);
}

// For 0.5 the segment is 1261 samples: 4 / 1261 a step, and 1261 / 4 cut to 315 release steps. For
// 0 it is one sample: a step of 4 / 1 = 4, and 1 / 4 cut to 0 release steps. The envelope starts
// from 0 and steps on the first sample, so the first level equals the attack step.
INSTANTIATE_TEST_SUITE_P(Shapes, SchematicControlShapeTest, ::testing::Values(
    CShapeCase { 0.5f, 0.5f, 0.5f, 4.0f / 1261, -315.0f, 4.0f / 1261 },   // Nr 1261
    CShapeCase { 0.0f, 0.25f, 0.0f, 4.0f, 0.0f, 4.0f }), PrintedName());                  // attack 0: the top at once
}
