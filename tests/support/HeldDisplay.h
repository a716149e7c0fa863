// One connection to the test display that the test process keeps to its
// end. An X server (Xvfb among them) resets when its last client leaves and
// refuses connections while it does: a display test whose child connects
// just after the previous process, or a tool like xdpyinfo, let go would
// find no display. Held from the parent, the server never resets between
// the tests' children.
#pragma once
// GoogleTest before Xlib, whose macro None would rename one of its types.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// The held connection; null without DISPLAY or when none opens within two
// seconds (a reset takes a few milliseconds). Main thread of the test.
inline Display* HeldDisplay()
{
    static Display* s_pDisplay = []() -> Display* {
        if (std::getenv("DISPLAY") == nullptr)
            return nullptr;
        for (int attempt = 0; attempt < 100; attempt++)
        {
            if (Display* pDisplay = XOpenDisplay(nullptr))
                return pDisplay;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return nullptr;
    }();
    return s_pDisplay;
}

// The display offers an X extension (GLX for GL editors ...).
inline bool HeldDisplayHas(const char* extension)
{
    int opcode = 0, event = 0, error = 0;
    return HeldDisplay() && XQueryExtension(HeldDisplay(), extension, &opcode, &event, &error);
}
