// A display of the test's own with a real window manager on it: Xvfb on a
// free display number and openbox on that display, framing, placing and
// mapping windows as a desktop does (the shared test display runs no window
// manager, and a stand-in grants requests more plainly than a real one).
// Both processes are ended when the object goes. Header only.
#pragma once
// GoogleTest before Xlib, whose macro None would rename one of its types.
#include <gtest/gtest.h>

#include "tests/support/BoundedChildWait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

class CManagedDisplay
{
public:
    static constexpr const char* kServer = "/usr/bin/Xvfb";
    static constexpr const char* kWindowManager = "/usr/bin/openbox";

    // Set while a display is up: a death test's child, which runs the test
    // again from its start, uses its parent's display instead of starting
    // one of its own.
    static constexpr const char* kNameVariable = "SCHEMATIC_MANAGED_DISPLAY";

    CManagedDisplay()
    {
        if (const char* pName = std::getenv(kNameVariable))
        {
            m_name = pName;
            return;
        }
        if (::access(kServer, X_OK) != 0 || ::access(kWindowManager, X_OK) != 0)
        {
            m_why = std::string(kServer) + " or " + kWindowManager + " is not installed";
            return;
        }
        if (!StartServer())
            return;
        // openbox takes the display's name from the environment it starts in.
        m_managerPid = ::fork();
        if (m_managerPid == 0)
        {
            ::setenv("DISPLAY", m_name.c_str(), 1);
            QuietOutput();
            ::execl(kWindowManager, kWindowManager, "--sm-disable", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        if (m_managerPid < 0 || !WaitForWindowManager())
            m_why = "openbox did not start on " + m_name;
        else
            ::setenv(kNameVariable, m_name.c_str(), 1);
    }

    ~CManagedDisplay()
    {
        if (m_serverPid > 0)
            ::unsetenv(kNameVariable);
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
        if (m_managerPid > 0)
            KillChild(m_managerPid);
        if (m_serverPid > 0)
            KillChild(m_serverPid);
    }

    CManagedDisplay(const CManagedDisplay&) = delete;
    CManagedDisplay& operator=(const CManagedDisplay&) = delete;

    bool IsReady() const { return m_why.empty(); }
    // Why it is not ready.
    const std::string& Why() const { return m_why; }
    // ":n", for DISPLAY.
    const std::string& GetName() const { return m_name; }

private:
    static void QuietOutput()
    {
        // openbox says that Debian's menu file is missing; nothing for a test.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }

    // Xvfb picks a free display number and writes it to the pipe it is given.
    bool StartServer()
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
        {
            m_why = "no pipe for Xvfb";
            return false;
        }
        m_serverPid = ::fork();
        if (m_serverPid == 0)
        {
            ::close(pipeFds[0]);
            QuietOutput();
            const std::string fd = std::to_string(pipeFds[1]);
            ::execl(kServer, kServer, "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(pipeFds[1]);
        std::string number;
        char c = 0;
        while (m_serverPid > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeFds[0]);
        if (number.empty())
        {
            m_why = "Xvfb did not start";
            return false;
        }
        m_name = ":" + number;
        // Held to the end: a server resets when its last client leaves.
        m_pDisplay = XOpenDisplay(m_name.c_str());
        if (!m_pDisplay)
        {
            m_why = "Xvfb on " + m_name + " does not answer";
            return false;
        }
        return true;
    }

    // A window manager names its check window on the root window once it
    // manages the screen.
    bool WaitForWindowManager()
    {
        const Atom check = XInternAtom(m_pDisplay, "_NET_SUPPORTING_WM_CHECK", False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* pData = nullptr;
            const bool found = XGetWindowProperty(m_pDisplay, DefaultRootWindow(m_pDisplay), check, 0, 1, False,
                                                  XA_WINDOW, &type, &format, &count, &after, &pData) == Success &&
                               count == 1;
            if (pData)
                XFree(pData);
            if (found)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string m_name;
    std::string m_why;
    pid_t m_serverPid = -1;
    pid_t m_managerPid = -1;
    Display* m_pDisplay = nullptr;
};
