// The process-wide key table behind GetKeyState.
#include "platform/window/KeyState.h"

#include "platform/window/WindowTypes.h"

#include <array>

namespace
{
struct CKeyEntry
{
    bool down = false;
    bool toggled = false;
};

std::array<CKeyEntry, 256> s_keys;
}

short GetKeyState(unsigned vk)
{
    if (vk >= s_keys.size())
        return 0;
    const CKeyEntry& k = s_keys[vk];
    return static_cast<short>((k.down ? 0x8000 : 0) | (k.toggled ? 1 : 0));
}

unsigned GetMouseKeyFlags()
{
    unsigned flags = 0;
    if (s_keys[VK_LBUTTON].down)
        flags |= MK_LBUTTON;
    if (s_keys[VK_RBUTTON].down)
        flags |= MK_RBUTTON;
    if (s_keys[VK_MBUTTON].down)
        flags |= MK_MBUTTON;
    if (s_keys[VK_SHIFT].down)
        flags |= MK_SHIFT;
    if (s_keys[VK_CONTROL].down)
        flags |= MK_CONTROL;
    return flags;
}

void SetKeyDown(unsigned vk, bool down)
{
    if (vk >= s_keys.size())
        return;
    CKeyEntry& k = s_keys[vk];
    if (down && !k.down)
        k.toggled = !k.toggled;
    k.down = down;
}

void SetModifierState(bool shift, bool control, bool alt)
{
    s_keys[VK_SHIFT].down = shift;
    s_keys[VK_CONTROL].down = control;
    s_keys[VK_MENU].down = alt;
}

void ClearKeyState()
{
    for (CKeyEntry& k : s_keys)
        k.down = false;
}
