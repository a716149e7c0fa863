// CComponentWindowHost: what components need of the window that shows the
// engine's schematic beyond painting (RedrawQueue.h): the window as owner
// of their dialogs and popups, the one-shot popup-menu callback, a repaint
// of its back buffer, the recording of a file chosen in a dialog, a change
// that no edit records, and where a module's front panel lies in the window. The
// schematic window implements it; components find it through the engine.
#pragma once
#include "platform/base/String.h"

#include <cstdint>

class CInst;
class CInstCustom;
class CSynth;
class CWnd;

// Main thread.
class CComponentWindowHost
{
public:
    // item: the command id minus 64000.
    using MenuCallback = void (*)(void* context, int item);

    // The window that owns dialogs, menus and popups of components.
    virtual CWnd* GetHostWnd() = 0;
    // Registers the callback for the next popup-menu command only.
    virtual void SetMenuCallback(MenuCallback callback, void* context) = 0;
    virtual void RepaintBackBuffer() = 0;
    // A file dialog's choice: the component takes newPath (SetEditText
    // with it as element 0), recorded so the editor can take it back.
    virtual void RecordFileChoice(CInst* pInst, const CString& oldPath, const CString& newPath) = 0;
    // A colour dialog's choice (COLORREF values): the component takes
    // newColour (SetEditText with its decimal text), recorded likewise.
    virtual void RecordColourChoice(CInst* pInst, uint32_t oldColour, uint32_t newColour, int flag) = 0;
    // The component changed in a way no edit records (a hosted plug-in's
    // parameters or state set in its own window): the document counts as
    // modified until it is saved. Nothing in a running application.
    virtual void NoteChangeOutsideEdits(CInst* /*pInst*/) {}
    // A rectangle in grid units of pModule's front panel, as the window
    // shows that panel, to client pixels; false when the window does not
    // show it.
    virtual bool PanelToClient(CInstCustom* pModule, float* pX, float* pY, float* pW, float* pH) = 0;

protected:
    ~CComponentWindowHost() = default;
};

// The engine's schematic window as a component host; null without an
// engine, without a window, or when its window is not one.
CComponentWindowHost* GetComponentWindowHost(CSynth* pSynth);
