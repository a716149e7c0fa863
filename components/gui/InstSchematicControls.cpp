// The in-schematic controls: the shared box, handles and drag, the Slider
// and the ADSR envelope editor with their programs and voice values.
#include "components/gui/InstSchematicControls.h"

#include "audio/RedrawQueue.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "core/StreamInitContext.h"
#include "drawing/RoundRect.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Draws a slider and an envelope editor inside the schematic, lets the mouse drag their handles
// and passes the resulting values to the voices. A press enters BeginDrag, which takes the mouse
// capture; captured moves then run through ContinueDrag, OnControlMouseMove and OnHandleMoved to a
// direct redraw, until OnControlMouseUp gives the capture back. The handles are bound by address
// to fields of their control, so points, times and picture must be kept in step. When a voice
// starts, OnCodeBuilt writes the current values into its lane, where the class's SSE program reads
// them.
constexpr gfx::ARGB kBoxColour = 0xFF000000;
// The top byte is alpha: 0x80 is about half transparent, so the frame and the slider handle blend
// with the black body under them.
constexpr gfx::ARGB kFrameColour = 0x80FFFFFF;
constexpr gfx::ARGB kLineColour = 0xC8FFFF40;
constexpr gfx::ARGB kSliderHandleColour = 0x80FFFF00;
constexpr float kMinBodySize = 1.0f;        // a resize never makes the body vanish
constexpr float kMaxBodySize = 1024.0f;

// The shared code object of each class (built once, copied per component).
std::shared_ptr<CCode> s_sliderCode;
std::shared_ptr<CCode> s_adsrCode;

// (base^t − 1) / (base − 1) · scale + 1, the power rounded to a float first
// and the rest taken in extended precision, truncated.
int TimeCurve(double base, float t, long double scale)
{
    // At t = 0 the power is 1 and the result is 1; at t = 1 the result is scale + 1. For t in 0..1
    // it is therefore never below 1, which lets CompileVoiceStage divide by it.
    const float power = static_cast<float>(std::pow(base, static_cast<double>(t)));
    return static_cast<int>((static_cast<long double>(power) - 1.0L) / static_cast<long double>(base - 1.0) * scale
                            + 1.0L);
}

// Null stands for a variable without a cell in this lane; the write is then skipped, so callers
// can pass LaneCell's result straight in.
void WriteLane(float* pCell, float value)
{
    if (pCell)
        *pCell = value;
}
}

// ---- CInstSchematicControl ----

CInstSchematicControl::CInstSchematicControl(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                             float width, float height)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y), m_width(width), m_height(height)
{
}

CInstSchematicControl::~CInstSchematicControl()
{
    // A component deleted in the middle of a drag gives the capture back.
    CSynth* pSynth = GetSynth();
    // Only the capture owner may release: another control could be in the middle of its own drag
    // while this one is deleted.
    if (pSynth && pSynth->GetCaptureInst() == this)
    {
        pSynth->RemoveCaptureInst(this);
        pSynth->ReleaseMouse();
    }
}

// The box is the body plus one unit on each side, and one more unit is added left and right. An
// 18-unit slider body gives a 20-unit box and a 22-unit rectangle, which is why Resize takes 4 off
// the width and 2 off the height.
void CInstSchematicControl::GetRect(int* pX, int* pY, int* pW, int* pH, float zoom)
{
    *pX = static_cast<int>(zoom * GetX() - zoom);
    *pY = static_cast<int>(zoom * GetY());
    *pW = static_cast<int>(zoom * m_width + 4 * zoom);
    *pH = static_cast<int>(zoom * m_height + 2 * zoom);
}

// Only the handles count as a hit; a point on the body beside them returns false.
bool CInstSchematicControl::HitTestControl(float x, float y)
{
    return FindHandleAt(x, y) != nullptr;
}

CDragShape* CInstSchematicControl::FindHandleAt(float x, float y) const
{
    // Array order decides between overlapping handles, so the order of the push_back calls in the
    // constructors is also the hit priority.
    for (const std::unique_ptr<CDragShape>& pHandle : m_handles)
    {
        // The body starts one unit inside the box, so 1 is taken off to go from box to body
        // coordinates.
        if (pHandle->HitTest(x - 1, y - 1, m_width, m_height))
            return pHandle.get();
    }
    return nullptr;
}

// Takes y upward, so a level can be passed as it is, and flips it with 1 - y for the surface,
// where y runs down. The result is relative to the origin of the graphics: the body's corner must
// already lie there, as it does in the off-screen bitmap.
void CInstSchematicControl::DrawBodyLine(gfx::Graphics& graphics, float x1, float y1, float x2, float y2,
                                         float zoom) const
{
    gfx::Pen pen(gfx::Color(kLineColour), 0.3f * zoom);
    pen.SetLineCap(gfx::LineCapRound, gfx::LineCapRound, gfx::DashCapRound);
    graphics.DrawLine(&pen, zoom * x1 * m_width, zoom * (1 - y1) * m_height, zoom * x2 * m_width,
                      zoom * (1 - y2) * m_height);
}

void CInstSchematicControl::FillBox(gfx::Graphics& graphics, float px, float py, float zoom) const
{
    FillRoundRectColor(graphics, kBoxColour, px, py, zoom * (m_width + 2), zoom * (m_height + 2), zoom);
}

void CInstSchematicControl::UpdateControlFromDrag(float ox, float oy, gfx::Graphics* pGraphics, float zoom)
{
    if (!pGraphics)
        return;
    // Drawn off-screen first so that a drag's feedback replaces the whole
    // body in one copy, without flicker.
    gfx::Bitmap body(static_cast<int>(zoom * m_width), static_cast<int>(zoom * m_height),
                     gfx::PixelFormat32bppARGB);
    {
        // The inner block ends this graphics before the bitmap is used as the source of DrawImage
        // below.
        gfx::Graphics g(&body);
        g.SetSmoothingMode(gfx::SmoothingModeHighQuality);
        g.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
        g.Clear(gfx::Color(kBoxColour));
        gfx::Pen frame(gfx::Color(kFrameColour), 0.2f * zoom);
        // The frame is made smaller by its own pen width, which keeps its right and bottom edges
        // inside the bitmap.
        DrawRoundRect(g, &frame, 0, 0, zoom * m_width - 0.2f * zoom, zoom * m_height - 0.2f * zoom, zoom);
        for (const std::unique_ptr<CDragShape>& pHandle : m_handles)
            pHandle->Draw(g, zoom, m_width, m_height);
        // Drawn last, so the value line or envelope lies over the handles.
        DrawBodyContent(g, zoom);
    }
    // The one-unit border is cut to whole pixels, and so is the final position below, so the body
    // is copied to a whole-pixel position at fractional zooms too.
    const int whole = static_cast<int>(zoom);
    pGraphics->SetSmoothingMode(gfx::SmoothingModeNone);
    pGraphics->DrawImage(&body, static_cast<float>(static_cast<int>(zoom * GetX() + whole - ox)),
                         static_cast<float>(static_cast<int>(zoom * GetY() + whole - oy)));
    // The mode is set to high quality, not restored: the caller's graphics leaves here with this
    // setting whatever it had before.
    pGraphics->SetSmoothingMode(gfx::SmoothingModeHighQuality);
}

// Returns true only when this event started a drag. A press is refused while a drag runs here or
// while any component holds the capture, so two controls cannot drag at once. On false the callers
// pass the same event on to ContinueDrag.
bool CInstSchematicControl::BeginDrag(const MouseEvent& event)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || event.m_kind != MouseLDown || m_pDragging || pSynth->GetCaptureInst())
        return false;
    CDragShape* pHandle = FindHandleAt(event.m_x - GetX(), event.m_y - GetY());
    if (!pHandle)
        return false;
    // Both captures are taken together, the window's mouse and the engine's owner;
    // OnControlMouseUp and the destructor give back both.
    pSynth->CaptureMouse();
    pSynth->SetCaptureInst(this);
    m_pDragging = pHandle;
    return true;
}

// Without a running drag and a capture owner the event is dropped, so callers may pass in whatever
// BeginDrag refused.
void CInstSchematicControl::ContinueDrag(const MouseEvent& event)
{
    CSynth* pSynth = GetSynth();
    CInst* pOwner = pSynth ? pSynth->GetCaptureInst() : nullptr;
    if (!m_pDragging || !pOwner)
        return;
    if (event.m_kind == MouseMoveCaptured)
    {
        // The exact pixel is preferred; without one the point is rebuilt from grid units and zoom.
        const float px = event.m_pixel ? static_cast<float>(event.m_pixel[0]) : event.m_x * event.m_zoom;
        const float py = event.m_pixel ? static_cast<float>(event.m_pixel[1]) : event.m_y * event.m_zoom;
        // The owner is held as a plain CInst, whose own move entry carries no drawing surface,
        // hence the cast to reach the overload with a graphics.
        if (auto* pControl = dynamic_cast<CInstSchematicControl*>(pOwner))
            pControl->OnControlMouseMove(px, py, event.m_graphics);
    }
    else if (event.m_kind == MouseLUpCaptured)
        OnControlMouseUp(event.m_x, event.m_y, 0);
}

void CInstSchematicControl::OnControlMouseUp(float /*x*/, float /*y*/, int /*flags*/)
{
    // Remembered before the pointer is cleared, because the redraw at the end depends on it. The
    // pointer is cleared before the synth is checked, so the drag ends even without a synth.
    const bool dragged = m_pDragging != nullptr;
    m_pDragging = nullptr;
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    pSynth->SetCaptureInst(nullptr);
    pSynth->ReleaseMouse();
    // The moves drew straight onto the screen: the window's own picture
    // takes the final state too, so a later repaint does not bring back
    // the old one.
    if (dragged && IsInCurrentModule())
    {
        RedrawRequest request;
        request.item = this;
        pSynth->RedrawNow(request);
    }
}

// Moves the handle, lets the control update the values that depend on it, then redraws, in that
// order. With a null pGraphics the values still change and just the drawing is left out, as
// UpdateControlFromDrag returns at once.
void CInstSchematicControl::OnControlMouseMove(float px, float py, gfx::Graphics* pGraphics)
{
    CInstCustom* pParent = GetParent();
    if (!m_pDragging || !pParent)
        return;
    const float z = pParent->GetZoom();
    // Written as a negation so that NaN is refused along with zero and negative zooms; the
    // division below needs a positive z.
    if (!(z > 0))
        return;
    float gx = 0, gy = 0;
    pParent->GetViewOrigin(&gx, &gy);
    // The dispatcher's pixel point is in view pixels (the scroll origin is
    // already in it); the body starts one unit inside the box.
    m_pDragging->DragTo((px - z * GetX() - z) / z, (py - z * GetY() - z) / z, m_width, m_height);
    // Must come before the redraw: the envelope is drawn from the times, which are updated here
    // from the dragged point.
    OnHandleMoved(m_pDragging);
    // The drawing goes to the window's client surface: back by the origin.
    UpdateControlFromDrag(gx, gy, pGraphics, z);
}

void CInstSchematicControl::R2L_InitData(uint32_t /*passId*/, StreamInitContext* pContext, int /*outIndex*/)
{
    // The variables are registered only if AddEnvelope returns true; on false, or with no context,
    // nothing is added.
    if (pContext && pContext->AddEnvelope(this))
        RegisterVariables(pContext);
}

// Depends on m_width, so it has to run again after each width change, as the constructors, Resize
// and LoadData do. The vertical offset of each output is kept.
void CInstSchematicControl::PlaceOutputs()
{
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(i);
        pOutput->SetIndex(i);
        pOutput->SetOffset(static_cast<int>(m_width + 2), pOutput->GetYOffset());
    }
}

float CInstSchematicControl::CheckedSize(float value)
{
    // NaN compares false against both limits and would pass the range test alone, so finiteness is
    // tested first.
    if (!std::isfinite(value) || value < kMinBodySize || value > kMaxBodySize)
        throw CArchiveException(CArchiveException::badSchema, "in-schematic control: body size out of range");
    return value;
}

float CInstSchematicControl::CheckedFraction(float value)
{
    if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
        throw CArchiveException(CArchiveException::badSchema, "in-schematic control: value outside 0..1");
    return value;
}

// ---- CInstGuiSlider ----

const char* const CInstGuiSlider::kCodeText = "float value=1.0;movaps xmm0,value;movaps out0,xmm0;";

CInstGuiSlider::CInstGuiSlider(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSchematicControl(pSynth, pParent, pSymbol, x, y, 18.0f, 2.0f)
{
    // The handle is given the address of m_value and no vertical target, so a sideways drag sets
    // the value directly and the slider needs no OnHandleMoved of its own.
    auto pHandle = std::make_unique<CDragShapeFRRect>(1, 0.5f, 0.5f, 1.5f, 1.0f, &m_value, nullptr);
    pHandle->SetScalesWithControl(false, true);
    pHandle->SetXRange(0.0f, 1.0f);
    pHandle->SetColour(kSliderHandleColour);
    m_handles.push_back(std::move(pHandle));
    PlaceOutputs();
    m_codeText = kCodeText;
    GetCode(&s_sliderCode);
}

void CInstGuiSlider::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    FillBox(graphics, scale * GetX(), scale * GetY(), scale);
    UpdateControlFromDrag(0, 0, &graphics, scale);
    DrawConnectors(graphics, scale);
}

// Draws at pixel (px, py) instead of the component's own place. UpdateControlFromDrag adds zoom *
// GetX() itself, so the difference is passed as the shift: with zoom 10, x = 5 and px = 0 the
// shift is 50, and the body lands at 50 + 10 - 50 = 10, one unit inside the box.
void CInstGuiSlider::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    FillBox(graphics, px, py, zoom);
    UpdateControlFromDrag(zoom * GetX() - px, zoom * GetY() - py, &graphics, zoom);
    DrawConnectors(graphics, zoom);
}

void CInstGuiSlider::Resize(float w, float /*h*/)
{
    // w is the outer width as GetRect reports it: 22 gives back the 18-unit body.
    m_width = std::max(w - 4, kMinBodySize);
    PlaceOutputs();
}

void CInstGuiSlider::OnEditMouse(MouseEvent* pEvent)
{
    // While the author edits its module's front panel, a press there moves
    // panel items, never the slider.
    if (!pEvent || (GetParent() && GetParent()->GetPanelFlag()))
        return;
    if (!BeginDrag(*pEvent))
        ContinueDrag(*pEvent);
}

void CInstGuiSlider::LoadData(CArchive& ar, int /*version*/)
{
    float width = 0, height = 0, value = 0;
    // The order has to match SaveData: width, height, value.
    ar >> width >> height >> value;
    // Checked whole before anything changes: a bad record keeps the control.
    const float checkedValue = CheckedFraction(value);
    CheckedSize(width);
    CheckedSize(height);
    m_width = width;
    m_height = height;
    m_value = checkedValue;
    PlaceOutputs();
}

void CInstGuiSlider::SaveData(CArchive& ar)
{
    ar << m_width << m_height << m_value;
}

void CInstGuiSlider::CompileVoiceStage(uint32_t /*passId*/, CSoundProcess* pVoices, int lane)
{
    // Copies the value as it is at this moment; moving the handle later does not itself touch a
    // lane.
    WriteLane(LaneCell(pVoices, "value", lane), m_value);
}

void* CInstGuiSlider::OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int /*extra*/)
{
    CompileVoiceStage(passId, pVoices, lane);
    return nullptr;
}

void CInstGuiSlider::ResetState()
{
    // Acts on the whole class, not on this slider alone: the pointer is static and shared by all
    // of them.
    s_sliderCode.reset();
}

void CInstGuiSlider::DrawBodyContent(gfx::Graphics& graphics, float zoom)
{
    // A vertical line from top to bottom at the value's place, so it moves with the handle.
    DrawBodyLine(graphics, m_value, 1, m_value, 0, zoom);
}

// ---- CInstGuiADSR2 ----

CInstGuiADSR2::CInstGuiADSR2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSchematicControl(pSynth, pParent, pSymbol, x, y, 12.0f, 7.0f)
{
    // The corner handle, id 2, sets decay time and sustain level together. It goes into the array
    // first and so wins where it overlaps the attack or release handle. The ids 1, 2 and 4 are the
    // ones OnHandleMoved switches on.
    auto pCorner = std::make_unique<CDragShapeFRRect>(2, m_decayPoint, m_sustainY, 1.5f, 1.5f, &m_decayPoint,
                                                      &m_sustainY);
    pCorner->SetScalesWithControl(false, false);
    pCorner->SetXMinSource(&m_attackPoint, 0.25f);
    auto pAttack = std::make_unique<CDragShapeFRRect>(1, m_attackPoint, 0.5f, 1.0f, 1.0f, &m_attackPoint, nullptr);
    pAttack->SetScalesWithControl(false, true);
    // A time of 0..1 takes up a quarter of the body, so the attack point runs from 0 to 0.25.
    pAttack->SetXRange(0.0f, 0.25f);
    auto pRelease = std::make_unique<CDragShapeFRRect>(4, m_releasePoint, 0.5f, 1.0f, 1.0f, &m_releasePoint,
                                                       nullptr);
    pRelease->SetScalesWithControl(false, true);
    pRelease->SetXMinSource(&m_sustainEnd, 0.25f);
    m_handles.push_back(std::move(pCorner));
    m_handles.push_back(std::move(pAttack));
    m_handles.push_back(std::move(pRelease));
    PlaceOutputs();
    m_codeText = CodeText();
    GetCode(&s_adsrCode);
}

// The program runs several voices at once without branching per lane: compare masks select the
// lanes in each stage. Stage 1 is attack, 2 decay, 3 sustain, 4 release, 5 free, each tested
// against limits half a unit away. Attack ends at a value of 1 or more, decay at or below sustain,
// release at or below 0; nothing here leaves sustain. On its first release step a lane recomputes
// release as value / relSamples, so the fall starts from the level really reached, and bcalculated
// keeps that from being repeated. Samples between the steps output the held value.
const CString& CInstGuiADSR2::CodeText()
{
    // One statement a string, in program order; joined without separators.
    static const char* const kStatements[] = {
        "float attack=0.0005;", "float decay=-0.0005;", "float sustain=0.5;", "float release=-0.0001;",
        "float relSamples=-500;", "float value=0.0;", "float valueOff=0.0;", "float stage=1.0;",
        "float stageAttack=0.5;", "float stageDecay=1.5;", "float stageSustain=2.5;", "float stageRelease=3.5;",
        "float stageFree=4.5;", "float one=1.0;", "float zero=0.0;", "float half=0.5;", "float bcalculated=0.0;",
        // Only every fourth sample advances the envelope.
        "movaps xmm0,value;", "mov eax,ecx;", "and eax,3;", "cmp eax,0;", "jnz end;",
        // Attack.
        "movaps xmm1,stage;", "movaps xmm2,xmm1;", "movaps xmm3,xmm1;", "cmpps xmm2,stageAttack,5;",
        "cmpps xmm3,stageDecay,2;", "andps xmm3,xmm2;", "movaps xmm4,xmm3;", "andps xmm3,attack;",
        "addps xmm0,xmm3;",
        // Decay.
        "movaps xmm2,xmm1;", "movaps xmm3,xmm1;", "cmpps xmm2,stageDecay,5;", "cmpps xmm3,stageSustain,2;",
        "andps xmm3,xmm2;", "movaps xmm5,xmm3;", "andps xmm3,decay;", "addps xmm0,xmm3;",
        // Sustain.
        "movaps xmm2,xmm1;", "movaps xmm3,xmm1;", "cmpps xmm2,stageSustain,5;", "cmpps xmm3,stageRelease,2;",
        "andps xmm3,xmm2;", "movaps xmm7,xmm3;", "andnps xmm7,xmm0;", "movaps xmm0,xmm7;", "andps xmm3,sustain;",
        "addps xmm0,xmm3;",
        // Release.
        "movaps xmm2,xmm1;", "movaps xmm3,xmm1;", "cmpps xmm2,stageRelease,5;", "cmpps xmm3,stageFree,2;",
        "andps xmm3,xmm2;", "movaps xmm6,xmm3;", "andps xmm2,release;", "addps xmm0,xmm2;",
        // Stage advance.
        "movaps xmm2,xmm0;", "cmpps xmm2,one,5;", "andps xmm2,xmm4;", "andps xmm2,one;", "movaps xmm3,xmm0;",
        "cmpps xmm3,sustain,2;", "andps xmm3,xmm5;", "andps xmm3,one;", "movaps xmm4,xmm0;", "cmpps xmm4,zero,2;",
        "andps xmm4,xmm6;", "andps xmm4,one;", "movaps xmm1,stage;", "addps xmm1,xmm2;", "addps xmm1,xmm3;",
        "addps xmm1,xmm4;", "movaps stage,xmm1;",
        // The release step from the level reached, once per release.
        "movaps xmm2,xmm1;", "movaps xmm3,bcalculated;", "cmpps xmm3,half,2;", "andps xmm3,xmm6;",
        "movaps xmm4,value;", "movaps xmm5,relSamples;", "rcpps xmm5,xmm5;", "mulps xmm5,xmm4;",
        "andps xmm5,xmm3;", "movaps xmm4,release;", "movaps xmm6,xmm3;", "andnps xmm6,xmm4;", "addps xmm6,xmm5;",
        "movaps release,xmm6;", "movaps xmm5,xmm3;", "andps xmm5,one;", "movaps xmm4,bcalculated;",
        "movaps xmm6,xmm3;", "andnps xmm6,xmm4;", "addps xmm6,xmm5;", "movaps bcalculated,xmm6;",
        // Free: silent.
        "movaps xmm2,xmm1;", "cmpps xmm2,stageFree,2;", "andps xmm0,xmm2;", "movaps value,xmm0;", "end:",
        "movaps out0,xmm0;",
    };
    // Joined once, on the first call; the static object keeps the returned reference valid
    // afterwards.
    static const CString text = []
    {
        CString joined;
        for (const char* pStatement : kStatements)
            joined += pStatement;
        return joined;
    }();
    return text;
}

int CInstGuiADSR2::SegmentSamples(float t)
{
    // Half way, t = 0.5, the power is about 316.23, which gives 1261 samples: the curve leaves
    // fine control over short times.
    return TimeCurve(100000.0, t, 400000.0L);
}

int CInstGuiADSR2::PulledTime(float t)
{
    // A different curve from SegmentSamples: t = 0.5 gives 99 / 9999 * 100000 + 1, cut to 991,
    // where the voice's segment has 1261.
    return TimeCurve(10000.0, t, 100000.0L);
}

// The values are stored as given and expected in 0..1; LoadData checks its record before calling
// this. Nothing is redrawn here.
void CInstGuiADSR2::SetShape(float attack, float decay, float sustain, float release)
{
    m_attack = attack;
    m_decay = decay;
    m_sustain = sustain;
    m_release = release;
    UpdatePoints();
}

// Four parts of at most 1 share the body, hence the division by 4. The default shape, 0.5 each
// with a sustain length of 1, gives points at 0.125, 0.25, 0.5 and 0.625, the same as the field
// initialisers, so the constructor need not call this. The level is inverted because handle
// positions run downward.
void CInstGuiADSR2::UpdatePoints()
{
    m_attackPoint = m_attack / 4;
    m_decayPoint = (m_attack + m_decay) / 4;
    m_sustainEnd = (m_attack + m_decay + m_sustainLength) / 4;
    m_releasePoint = (m_attack + m_decay + m_sustainLength + m_release) / 4;
    m_sustainY = 1 - m_sustain;
}

void CInstGuiADSR2::OnHandleMoved(CDragShape* pHandle)
{
    switch (pHandle->GetId())
    {
    // The attack changes while the other times stay, so the later points shift along. Each is
    // built from the one before it, so the order matters: moving the attack point to 0.2 in the
    // default shape gives attack 0.8 and points at 0.325, 0.575 and 0.7.
    case 1:
        m_attack = m_attackPoint * 4;
        m_decayPoint = m_attackPoint + m_decay / 4;
        m_sustainEnd = m_decayPoint + m_sustainLength / 4;
        m_releasePoint = m_sustainEnd + m_release / 4;
        break;
    // The decay is the distance from the attack point: a corner at 0.3 with the attack point at
    // 0.125 gives 0.7. The attack is left alone.
    case 2:
        m_decay = (m_decayPoint - m_attackPoint) * 4;
        m_sustainEnd = m_decayPoint + m_sustainLength / 4;
        m_releasePoint = m_sustainEnd + m_release / 4;
        m_sustain = 1 - m_sustainY;
        break;
    // Last point of the chain, so nothing has to follow it.
    case 4:
        m_release = (m_releasePoint - m_sustainEnd) * 4;
        break;
    default:
        break;
    }
}

void CInstGuiADSR2::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip)
{
    FillBox(graphics, scale * GetX(), scale * GetY(), scale);
    CInstDynBase2::Draw(graphics, scale, pHost, pClip);
    // The body comes last and is opaque, so it covers whatever the base class drew in its area.
    UpdateControlFromDrag(0, 0, &graphics, scale);
}

void CInstGuiADSR2::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    FillBox(graphics, px, py, zoom);
    CInstDynBase2::DrawZoomed(graphics, px, py, zoom);
    UpdateControlFromDrag(zoom * GetX() - px, zoom * GetY() - py, &graphics, zoom);
}

void CInstGuiADSR2::DragHandleTo(float px, float py, gfx::Graphics* pGraphics, float zoom)
{
    if (!pGraphics)
        return;
    FillBox(*pGraphics, px, py, zoom);
    CInstDynBase2::Draw(*pGraphics, zoom, nullptr, nullptr);
    UpdateControlFromDrag(px, py, pGraphics, zoom);
}

void CInstGuiADSR2::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                             int /*inIndex*/, void* pContext, const Area* pClip)
{
    if (!pGraphics)
        return;
    // At the graphics' own origin, not the draw origin.
    gfx::Pen frame(gfx::Color(kFrameColour), 0.2f * scale);
    // Draws the same frame, handles and curve as UpdateControlFromDrag, but straight onto the
    // surface; a change to the look has to be made in both.
    DrawRoundRect(*pGraphics, &frame, 0, 0, scale * m_width - 0.2f * scale, scale * m_height - 0.2f * scale, scale);
    for (const std::unique_ptr<CDragShape>& pHandle : m_handles)
        pHandle->Draw(*pGraphics, scale, m_width, m_height);
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    DrawEnvelope(*pGraphics, scale);
}

// The points are fractions of the body, so a new size needs no update of the shape, only of the
// outputs.
void CInstGuiADSR2::Resize(float w, float h)
{
    m_width = std::max(w - 4, kMinBodySize);
    m_height = std::max(h - 2, kMinBodySize);
    PlaceOutputs();
}

void CInstGuiADSR2::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent)
        return;
    if (!BeginDrag(*pEvent))
        ContinueDrag(*pEvent);
}

int CInstGuiADSR2::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 0:
        return PulledTime(m_attack);
    case 1:
        return PulledTime(m_decay);
    case 3:
        return PulledTime(m_release);
    // Output 2 is the level, a float that R2L_GetFloat supplies.
    default:
        return 1;
    }
}

float CInstGuiADSR2::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 2 ? m_sustain : 0.0f;
}

void CInstGuiADSR2::LoadData(CArchive& ar, int /*version*/)
{
    float width = 0, height = 0, attack = 0, decay = 0, sustain = 0, release = 0;
    ar >> width >> height >> attack >> decay >> sustain >> release;
    // Checked whole before anything changes: a bad record keeps the editor.
    for (float fraction : { attack, decay, sustain, release })
        CheckedFraction(fraction);
    CheckedSize(width);
    CheckedSize(height);
    m_width = width;
    m_height = height;
    // The record holds times and level only; the points are derived from them here, so the handles
    // match the loaded shape.
    SetShape(attack, decay, sustain, release);
    PlaceOutputs();
}

void CInstGuiADSR2::SaveData(CArchive& ar)
{
    // LoadData reads in this order. Neither the points nor the sustain length are stored.
    ar << m_width << m_height << m_attack << m_decay << m_sustain << m_release;
}

void* CInstGuiADSR2::OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int /*extra*/)
{
    CompileVoiceStage(passId, pVoices, lane);
    CompileVoiceRelease(passId, pVoices, lane);
    return nullptr;
}

// Turns the shape into steps per program step. The program advances every fourth sample, so each
// slope is multiplied by 4. With the default shape each segment is 1261 samples: attack adds 4 /
// 1261, about 0.00317, while decay and release, each crossing 0.5, take off about 0.00159.
void CInstGuiADSR2::CompileVoiceStage(uint32_t /*passId*/, CSoundProcess* pVoices, int lane)
{
    if (!OwnCode())
        return;
    const int na = SegmentSamples(m_attack);
    const int nd = SegmentSamples(m_decay);
    const int nr = SegmentSamples(m_release);
    const long double s = m_sustain;
    WriteLane(LaneCell(pVoices, "sustain", lane), m_sustain);
    WriteLane(LaneCell(pVoices, "attack", lane), static_cast<float>(1.0L / na * 4));
    WriteLane(LaneCell(pVoices, "decay", lane), static_cast<float>(-(1.0L - s) / nd * 4));
    WriteLane(LaneCell(pVoices, "release", lane), static_cast<float>(-s / nr * 4));
    // The release length in program steps, negative so that value / relSamples slopes down: 1261 /
    // 4 is cut to 315 and stored as -315.
    WriteLane(LaneCell(pVoices, "relSamples", lane), static_cast<float>(-(nr / 4)));
}

// The program has no way out of sustain by itself; without this registration a held lane would
// stay at its sustain level.
void CInstGuiADSR2::CompileVoiceRelease(uint32_t /*passId*/, CSoundProcess* pVoices, int lane)
{
    // The voice group writes the release stage here when the note ends.
    if (float* pStage = LaneCell(pVoices, "stage", lane))
        pVoices->AddReleaseAddress(pStage, lane, false, true, nullptr);
}

void CInstGuiADSR2::ResetState()
{
    s_adsrCode.reset();
}

void CInstGuiADSR2::DrawBodyContent(gfx::Graphics& graphics, float zoom)
{
    DrawEnvelope(graphics, zoom);
}

// Uses the times, not the handle points, and takes levels upward. The default shape runs through
// (0, 0), (0.125, 1), (0.25, 0.5), (0.5, 0.5) and (0.625, 0).
void CInstGuiADSR2::DrawEnvelope(gfx::Graphics& graphics, float zoom) const
{
    const float a = m_attack / 4;
    const float d = (m_attack + m_decay) / 4;
    const float l = (m_attack + m_decay + m_sustainLength) / 4;
    const float r = (m_attack + m_decay + m_sustainLength + m_release) / 4;
    DrawBodyLine(graphics, 0, 0, a, 1, zoom);
    DrawBodyLine(graphics, a, 1, d, m_sustain, zoom);
    DrawBodyLine(graphics, d, m_sustain, l, m_sustain, zoom);
    DrawBodyLine(graphics, l, m_sustain, r, 0, zoom);
}

// ---- Class table. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.

static const CInstClassRow s_schematicControlClasses[] =
{
    { "CInstGuiADSR2", &CreateInst<CInstGuiADSR2> },        // 50
    { "CInstGuiSlider", &CreateInst<CInstGuiSlider> },      // 71
};

void RegisterSchematicControlKinds(CInstFactory& factory)
{
    factory.AddClasses(s_schematicControlClasses);
}
