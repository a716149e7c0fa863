// The process-wide key table behind GetKeyState. Written on the main thread
// as input arrives; read there and on other threads (scripts ask whether a
// key is down from the interpreter's thread), so every entry is atomic.
#include "platform/window/KeyState.h"

#include "platform/window/WindowTypes.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace
{
constexpr uint8_t kDown = 1;
constexpr uint8_t kToggled = 2;

std::array<std::atomic<uint8_t>, 256> s_keys {};

bool IsDown(unsigned vk)
{
    return (s_keys[vk].load(std::memory_order_relaxed) & kDown) != 0;
}

void SetDown(unsigned vk, bool down)
{
    if (down)
        s_keys[vk].fetch_or(kDown, std::memory_order_relaxed);
    else
        s_keys[vk].fetch_and(uint8_t(~kDown), std::memory_order_relaxed);
}
}

short GetKeyState(unsigned vk)
{
    if (vk >= s_keys.size())
        return 0;
    const uint8_t k = s_keys[vk].load(std::memory_order_relaxed);
    return static_cast<short>(((k & kDown) ? 0x8000 : 0) | ((k & kToggled) ? 1 : 0));
}

unsigned GetMouseKeyFlags()
{
    unsigned flags = 0;
    if (IsDown(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (IsDown(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (IsDown(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (IsDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (IsDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

void SetKeyDown(unsigned vk, bool down)
{
    if (vk >= s_keys.size())
        return;
    // A press toggles (Caps Lock's state); one step, so that a reader never
    // sees the key down with the old toggle.
    uint8_t k = s_keys[vk].load(std::memory_order_relaxed);
    uint8_t next;
    do
    {
        next = down ? uint8_t(kDown | ((k & kDown) ? (k & kToggled) : ((k & kToggled) ^ kToggled)))
                    : uint8_t(k & kToggled);
    } while (!s_keys[vk].compare_exchange_weak(k, next, std::memory_order_relaxed));
}

void SetModifierState(bool shift, bool control, bool alt)
{
    SetDown(VK_SHIFT, shift);
    SetDown(VK_CONTROL, control);
    SetDown(VK_MENU, alt);
}

void ClearKeyState()
{
    for (unsigned vk = 0; vk < s_keys.size(); vk++)
        SetDown(vk, false);
}
