// The keyboard and mouse-button state as input reached the windows: which
// virtual keys are down. The back ends keep it current from every key and
// mouse event they deliver; main thread.
#pragma once

// Negative (high bit set) while the key is down, as the system answers;
// bit 0 toggles with every press (Caps Lock's state). VK_SHIFT, VK_CONTROL
// and VK_MENU answer for either side.
short GetKeyState(unsigned vk);

// The MK_ flags of the present state (buttons, Shift, Ctrl).
unsigned GetMouseKeyFlags();

// For the back ends: a key or button went down or up.
void SetKeyDown(unsigned vk, bool down);
// The modifier keys as an event reports them, without a key event of
// their own (a click with Shift held that began outside the window).
void SetModifierState(bool shift, bool control, bool alt);
// Every key up (a window took the focus from another program).
void ClearKeyState();
