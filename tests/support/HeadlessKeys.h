// Keys and typing for headless windows in tests: a key pressed and
// released, and text typed character by character.
#pragma once
#include "platform/window/WindowHeadless.h"

inline void PressKey(CWnd* p, unsigned vk)
{
    HeadlessKey(p, vk, true);
    HeadlessKey(p, vk, false);
}

inline void TypeText(CWnd* p, const char* text)
{
    for (const char* c = text; *c; c++)
        HeadlessChar(p, static_cast<unsigned char>(*c));
}
