// The exported-window components and the request they send.
#include "components/gui/InstExeWindow.h"

#include "audio/ComponentWindowHost.h"
#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/file/Archive.h"
#include "platform/window/Window.h"
#include "settings/ProcessFlags.h"

#include <algorithm>

// Turns triggers on the exported-window components into numbered requests to the window around the
// schematic, and keeps a background colour as plain data. Quit, full screen and zoom end in
// ExeWindowNotify, which looks up the host window through the synth and gives up silently at the
// first missing link. The background colour sends no request: it is stored until somebody reads
// it.
void ExeWindowNotify(CSynth* pSynth, int32_t code)
{
    if (!IsStandAlone())
        return;
    CComponentWindowHost* pHost = GetComponentWindowHost(pSynth);
    CWnd* pWnd = pHost ? pHost->GetHostWnd() : nullptr;
    if (!pWnd)
        return;
    CWnd* pTarget = pWnd->GetOwner() ? pWnd->GetOwner() : pWnd->GetParent();
    if (!pTarget || !pTarget->IsCreated())
        return;
    CNotifyRecord record(code);
    CWnd::SendNotify(pTarget, 1, record);
}

// ---- CInstExeZoom ----

int32_t CInstExeZoom::ZoomCode(int option)
{
    // Options above 8 are held at 8, so the highest code is 8 + 6 = 14; option 3 gives 9.
    return std::min(option, 8) + kExeNotifyFirstZoom;
}

void CInstExeZoom::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 1)
        ExeWindowNotify(GetSynth(), ZoomCode(GetInputConnector(0)->R2L_GetInt(triggerId)));
}

// ---- CInstExeBackCol ----

void CInstExeBackCol::L2R_TriggerId(uint32_t triggerId, int)
{
    // A null colour from the input leaves the previous one in place.
    if (const ArgbColour* pColour = GetInputConnector(0)->R2L_GetColor(triggerId))
        m_colour = *pColour;
}

void CInstExeBackCol::LoadData(CArchive& ar, int)
{
    uint8_t r = 0, g = 0, b = 0;
    ar >> r >> g >> b;
    // Bytes 255, 128, 0 become 0xFFFF8000; SaveData writes the same order without alpha.
    m_colour = 0xFF000000 | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

void CInstExeBackCol::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>((m_colour >> 16) & 0xFF) << static_cast<uint8_t>((m_colour >> 8) & 0xFF)
       << static_cast<uint8_t>(m_colour & 0xFF);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstQuitExe", &CreateInst<CInstQuitExe> },          // 558
    { "CInstFullScreen", &CreateInst<CInstFullScreen> },    // 485
    { "CInstExeZoom", &CreateInst<CInstExeZoom> },          // 557
    { "CInstExeBackCol", &CreateInst<CInstExeBackCol> },    // 1055
};
}

void RegisterExeWindowKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
