// MouseEvent: the record of one mouse action as it travels from the window
// down view links to components. The window builds it; links read its kind
// for the capture rule and connectors its stop flag.
#pragma once
#include <cstdint>

namespace gfx
{
class Graphics;
}

class CInst;

// Event codes (m_kind). 2 and 4 are the captured forms of 1 and 3.
enum MouseEventKind : int32_t
{
    MouseLDown = 0,
    MouseLUp = 1,
    MouseLUpCaptured = 2,
    MouseMove = 3,
    MouseMoveCaptured = 4,
    MouseRDown = 5,
    MouseRUp = 6,
    MouseLDouble = 7,
    MouseRDouble = 8,
};

// Built on the dispatcher's stack, passed by pointer, never kept by a
// receiver beyond the call.
struct MouseEvent
{
    gfx::Graphics* m_graphics;      // surface for immediate feedback; this dispatch only
    float m_x;                      // grid units, in the current holder's space
    float m_y;
    float m_panelX;                 // grid units of the front panel
    float m_panelY;
    float m_zoom;                   // pixels per grid unit
    int32_t* m_pixel;               // the dispatcher's pixel point (x, y)
    uint8_t m_handled = 0;          // set by a component that acted
    uint8_t m_stop = 0;             // set: the pass over a connector's links ends
    int32_t m_kind;                 // MouseEventKind
    CInst* m_source = nullptr;      // the front-panel start that carried it in
};
