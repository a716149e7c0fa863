// EditChangeNotify: the record a component sends its schematic window when
// an in-place edit of its text ends, so that the window can record the
// change (undo) and act on how the edit ended. Sent synchronously with
// CWnd::SendNotify: the texts live as long as the call.
#pragma once
#include "platform/window/Window.h"

class CInst;
class CSynth;

// The control ids (the message's wParam) of the senders.
constexpr uintptr_t kEditBoxNotifyId = 100;     // the value boxes
constexpr uintptr_t kTextNotifyId = 101;        // the Text component

struct EditChangeNotify : CNotifyRecord
{
    EditChangeNotify() : CNotifyRecord(1) {}
    CWnd* hwndFrom = nullptr;       // the edit window (the schematic window for a Boolean click)
    uintptr_t idFrom = 0;
    CInst* sender = nullptr;
    CString oldText;
    CString newText;
    uint8_t tabPressed = 0;
    uint8_t closedByClick = 0;
};

// What an in-place edit box tells its parent once when it ends (the system's
// NMHDR with code 1).
struct InPlaceEditNotify : CNotifyRecord
{
    InPlaceEditNotify() : CNotifyRecord(1) {}
    CWnd* hwndFrom = nullptr;
    int idFrom = 0;
};

// The engine's schematic window; null without an engine or a window.
CWnd* GetSchematicWindow(CSynth* pSynth);

// Fills an EditChangeNotify and sends it to pTarget with the id (nothing
// without a target).
void SendEditChangeNotify(CWnd* pTarget, uintptr_t id, CWnd* pFrom, CInst* pSender, const CString& before,
                          const CString& after, uint8_t tabbed, uint8_t clickedOutside);
