// The HTML dialog's page in WebKit on a real display: page scripts run; a
// second page leaves nothing of the first (not even its timers); an empty
// text is an empty page; clicks through the X server on "ButtonOK" and
// "ButtonCancel" end the dialog, on anything else nothing; and a page that
// fetches from a local server, loads from it in every way a page can, or
// follows a link to it sends no request there (a server in the test counts
// the connections it gets), nor reads a file. Pictures in the build folder.
#include "tests/window_display/WindowTestSupport.h"

#include "platform/graphics/Graphics.h"
#include "platform/window/DHtmlDialog.h"
#include "platform/window/HtmlPageView.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowGtk.h"
#include "platform/webview/WebPageView.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kRed = 0xFFFF0000;
constexpr gfx::ARGB kGreen = 0xFF00FF00;
constexpr gfx::ARGB kBlue = 0xFF0000FF;

// Accepts and counts TCP connections on a port of 127.0.0.1 until it goes.
class CCountingServer
{
public:
    CCountingServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_socket, 16) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CCountingServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int Port() const { return m_port; }
    int Connections() const { return m_connections; }

private:
    void Serve()
    {
        while (!m_stop)
        {
            pollfd p { m_socket, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            m_connections++;
            { pollfd q { client, POLLIN, 0 }; char buf[300] = {}; if (::poll(&q, 1, 500) > 0) ::read(client, buf, 299); fprintf(stderr, "DBG request: %s\n", buf); }
            ::close(client);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_connections { 0 };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

class DHtmlDialogDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!InitUserInterface(true))
            GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
        // A virtual display has no GPU for WebKit's compositing.
        ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        InstallWebPageView();
        ASSERT_TRUE(m_dialog.CreateDialog());
        ASSERT_TRUE(m_dialog.HasPageView()) << "on a display the page is HTML";
    }
    void TearDown() override { SetHtmlPageViewFactory(nullptr); }

    // The page given and the dialog shown.
    void Show(const std::string& page)
    {
        m_dialog.SetText(page.c_str());
        m_dialog.ShowWindow(true);
        WaitUntilShown(&m_dialog, 5000);
    }
    std::unique_ptr<gfx::Bitmap> Picture() const { return m_dialog.GetBackend()->CaptureDisplay(); }
    gfx::ARGB Pixel(CPoint p) const
    {
        const std::unique_ptr<gfx::Bitmap> pPicture = Picture();
        gfx::Color c;
        return pPicture && pPicture->GetPixel(p.x, p.y, &c) == gfx::Ok ? c.GetValue() : 0;
    }
    // Pixels of the client area in the colour.
    int Count(gfx::ARGB colour) const
    {
        const std::unique_ptr<gfx::Bitmap> pPicture = Picture();
        int count = 0;
        gfx::Color c;
        for (int y = 0; pPicture && y < static_cast<int>(pPicture->GetHeight()); y++)
            for (int x = 0; x < static_cast<int>(pPicture->GetWidth()); x++)
                count += pPicture->GetPixel(x, y, &c) == gfx::Ok && c.GetValue() == colour;
        return count;
    }
    int Area() const { return CVQDHtmlDialog::kWidth * CVQDHtmlDialog::kHeight; }
    // The page shows the colour at the point (its scripts have run), within
    // the time a first page takes (WebKit starts its processes).
    bool WaitForColour(CPoint p, gfx::ARGB colour, int ms = 20000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            if (Pixel(p) == colour)
                return true;
            Settle(50);
        }
        return false;
    }
    bool SavePicture(const std::string& name) const { return m_dialog.SaveScreenPicture(BuildFolderFile(name).c_str()); }

    CVQDHtmlDialog m_dialog;
};

// A script of the first page paints its body green at once and red a
// second and a half later; the second page's script paints its body blue.
const char* const kFirstPage =
    "<html><body style='margin:0'><h1>First page</h1><script>"
    "document.body.style.background = '#00ff00';"
    "setTimeout(function () { document.body.style.background = '#ff0000'; }, 1500);"
    "</script></body></html>";
const char* const kSecondPage =
    "<html><body style='margin:0'><p style='color:#ffffff'>Second</p><script>"
    "document.body.style.background = '#0000ff';"
    "</script></body></html>";

TEST_F(DHtmlDialogDisplayTest, ASecondPageLeavesNothingOfTheFirstNotEvenItsTimers)
{
    Show(kFirstPage);
    ASSERT_TRUE(WaitForColour(CPoint(300, 200), kGreen)) << "the page's script ran";
    EXPECT_TRUE(SavePicture("dhtml-first-page.png"));
    m_dialog.SetText(kSecondPage);
    ASSERT_TRUE(WaitForColour(CPoint(300, 200), kBlue));
    Settle(2000);
    EXPECT_TRUE(SavePicture("dhtml-second-page.png"));
    EXPECT_EQ(0, Count(kGreen)) << "nothing of the first page";
    EXPECT_EQ(0, Count(kRed)) << "the first page's timer died with it";
    EXPECT_GT(Count(kBlue), Area() * 9 / 10);
}

TEST_F(DHtmlDialogDisplayTest, AnEmptyTextIsAnEmptyPage)
{
    Show(kFirstPage);
    ASSERT_TRUE(WaitForColour(CPoint(300, 200), kGreen));
    m_dialog.SetText("");
    ASSERT_TRUE(WaitForColour(CPoint(300, 200), kWhite));
    Settle(2000);
    EXPECT_TRUE(SavePicture("dhtml-empty-page.png"));
    EXPECT_EQ(Area(), Count(kWhite)) << "white, nothing drawn";
}

// Three boxes side by side: OK (with a label inside), Cancel and another
// element; the page's own script tries the dialog's message handler and,
// finding none, paints the ground grey.
const char* const kButtonPage =
    "<html><body style='margin:0'>"
    "<div id='ButtonOK' style='position:absolute;left:20px;top:40px;width:120px;height:80px;background:#00ff00'>"
    "<span id='label' style='display:block;margin:20px;background:#ffff00'>OK</span></div>"
    "<div id='ButtonCancel' style='position:absolute;left:180px;top:40px;width:120px;height:80px;background:#ff0000'>"
    "Cancel</div>"
    "<div id='Other' style='position:absolute;left:340px;top:40px;width:120px;height:80px;background:#0000ff'>"
    "Other</div><script>"
    "try { window.webkit.messageHandlers.ButtonOK.postMessage(''); }"
    "catch (e) { document.body.style.background = '#808080'; }"
    "</script></body></html>";

struct ButtonCase
{
    const char* name;
    CPoint at;
    int endCode;
};
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

class DHtmlDialogButtonTest : public DHtmlDialogDisplayTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(DHtmlDialogButtonTest, AClickEndsTheDialogOnlyOnItsButtons)
{
    Show(kButtonPage);
    ASSERT_TRUE(WaitForColour(CPoint(240, 250), 0xFF808080)) << "the page's script could not reach the dialog";
    EXPECT_EQ(0, m_dialog.GetEndCode());
    EXPECT_TRUE(m_dialog.IsWindowVisible());
    ServerClick(m_dialog.ClientToScreen(GetParam().at));
    Settle(1000);
    EXPECT_EQ(GetParam().endCode, m_dialog.GetEndCode());
    EXPECT_EQ(GetParam().endCode == 0, m_dialog.IsWindowVisible());
    if (GetParam().endCode == 0)
    {
        EXPECT_TRUE(SavePicture("dhtml-buttons.png"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, DHtmlDialogButtonTest,
    ::testing::Values(ButtonCase { "ButtonOK", CPoint(30, 110), CVQDHtmlDialog::kEndedOK },
                      ButtonCase { "InsideButtonOK", CPoint(60, 68), CVQDHtmlDialog::kEndedOK },
                      ButtonCase { "ButtonCancel", CPoint(240, 80), CVQDHtmlDialog::kEndedCancel },
                      ButtonCase { "OtherElement", CPoint(400, 80), 0 },
                      ButtonCase { "PageGround", CPoint(240, 250), 0 }),
    RowName());

// Every way a page asks for something beyond itself, towards the server
// and towards a file: the ground turns green when none got an answer, red
// when one did. In the lower half: a link (left), a button that opens a
// window and a form's submit button (right).
std::string ReachingPage(int port)
{
    const std::string server = "http://127.0.0.1:" + std::to_string(port);
    return "<html><head><link rel='stylesheet' href='" + server + "/style.css'>"
           "<link rel='prefetch' href='" + server + "/prefetch'>"
           "<script src='" + server + "/script.js'></script></head>"
           "<body style='margin:0'><img src='" + server + "/image.png' onload='reached()'>"
           "<img src='file:///usr/share/pixmaps/debian-logo.png' onload='reached()'>"
           "<iframe src='" + server + "/frame' width='10' height='10'></iframe>"
           "<form id='form' action='" + server + "/form'></form>"
           "<a id='link' href='" + server + "/link' style='position:absolute;left:0;top:160px;width:240px;"
           "height:160px;background:#0000ff'>link</a>"
           "<button onclick=\"window.open('" + server + "/opened')\" style='position:absolute;left:240px;top:160px;"
           "width:240px;height:80px'>open</button>"
           "<form action='" + server + "/submitted'><input type='submit' style='position:absolute;left:240px;"
           "top:240px;width:240px;height:80px'></form><script>"
           "var answered = false;"
           "function reached() { answered = true; document.body.style.background = '#ff0000'; }"
           "fetch('" + server + "/fetch').then(reached, function () {});"
           "fetch('file:///etc/hostname').then(reached, function () {});"
           "try { var x = new XMLHttpRequest(); x.onload = reached; x.open('GET', '" + server + "/xhr'); x.send(); }"
           "catch (e) {}"
           "try { new WebSocket('ws://127.0.0.1:" + std::to_string(port) + "/socket'); } catch (e) {}"
           "try { navigator.sendBeacon('" + server + "/beacon', 'x'); } catch (e) {}"
           "try { new EventSource('" + server + "/events'); } catch (e) {}"
           "try { window.open('" + server + "/window'); } catch (e) {}"
           "try { document.getElementById('form').submit(); } catch (e) {}"
           "setTimeout(function () { try { location.href = '" + server + "/location'; } catch (e) {} }, 100);"
           "setTimeout(function () { if (!answered) document.body.style.background = '#00ff00'; }, 800);"
           "</script></body></html>";
}

TEST_F(DHtmlDialogDisplayTest, APageReachesNoServerAndNoFileNotEvenByALinkClicked)
{
    CCountingServer server;
    ASSERT_NE(0, server.Port());
    Show(ReachingPage(server.Port()));
    ASSERT_TRUE(WaitForColour(CPoint(240, 100), kGreen)) << "no request got an answer";
    EXPECT_TRUE(m_dialog.IsWindowVisible());
    for (const CPoint at : { CPoint(120, 240), CPoint(360, 200), CPoint(360, 280) })
    {
        ServerClick(m_dialog.ClientToScreen(at));
        Settle(500);
    }
    // Middle button on the link: a new window.
    ServerMove(m_dialog.ClientToScreen(CPoint(120, 240)));
    ServerClicks(2, 1);
    Settle(1500);
    EXPECT_TRUE(SavePicture("dhtml-no-request.png"));
    EXPECT_EQ(0, server.Connections()) << "no request reached the server";
    EXPECT_EQ(kGreen, Pixel(CPoint(240, 100))) << "the page stayed";
    EXPECT_EQ(kBlue, Pixel(CPoint(120, 240))) << "the link stayed";
    EXPECT_EQ(0, m_dialog.GetEndCode());
}

}
