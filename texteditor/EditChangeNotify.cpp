// The schematic window of an engine, and the edit notification sent to it.
#include "texteditor/EditChangeNotify.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"

CWnd* GetSchematicWindow(CSynth* pSynth)
{
    // A null engine or an engine without a redraw target yields null, which SendEditChangeNotify
    // takes as no target, so the two calls can be chained without a check.
    CRedrawTarget* pTarget = pSynth ? pSynth->GetSchematicWnd() : nullptr;
    return pTarget ? pTarget->GetWindow() : nullptr;
}

void SendEditChangeNotify(CWnd* pTarget, uintptr_t id, CWnd* pFrom, CInst* pSender, const CString& before,
                          const CString& after, uint8_t tabbed, uint8_t clickedOutside)
{
    if (!pTarget)
        return;
    EditChangeNotify record;
    record.hwndFrom = pFrom;
    // The same id also travels as the message's own id in SendNotify below.
    record.idFrom = id;
    record.sender = pSender;
    record.oldText = before;
    record.newText = after;
    record.tabPressed = tabbed;
    record.closedByClick = clickedOutside;
    CWnd::SendNotify(pTarget, id, record);
}
