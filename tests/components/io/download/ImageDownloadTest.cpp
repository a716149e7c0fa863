// Image Download against a small HTTP server on 127.0.0.1 run by the test:
// whole and chunked answers, refusals, redirects, bodies that are not
// pictures, a trigger while busy, and the temporary file's life.
#include "components/io/download/ImageDownload.h"
#include "platform/graphics/Image.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/DeviceTestSupport.h"
#include "tests/support/ManyPixelPng.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace
{
// Answers each request by its path with a canned answer; "/slow" waits
// until Release.
class CTestHttpServer
{
public:
    // The port is left at 0, so the system picks a free one and getsockname tells which. The
    // thread starts last, when the socket is already listening, so a request made right after
    // construction is not refused.
    CTestHttpServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_listener, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    // The order matters. The stop flag is set first, then Release wakes a thread held in "/slow",
    // and only after the join is the listener closed, since Serve uses it to the end.
    ~CTestHttpServer()
    {
        m_stop = true;
        Release();
        m_thread.join();
        close(m_listener);
    }

    // The map has no lock and the server thread reads it, so an answer is set while no request is
    // being served.
    void Answer(const std::string& path, const std::string& answer) { m_answers[path] = answer; }
    // The release is lasting: after it, "/slow" answers at once like the other paths.
    void Release()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_wake.notify_all();
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Requests() const { return m_requests; }

private:
    // Serves one client at a time, so a request held in "/slow" also holds up those behind it.
    void Serve()
    {
        while (!m_stop)
        {
            pollfd p { m_listener, POLLIN, 0 };
            // The 20 ms limit brings the loop back to the stop flag. A blocking accept would keep
            // the destructor waiting in its join.
            if (poll(&p, 1, 20) <= 0)
                continue;
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[1024];
            // Reads up to the blank line that ends the headers, which may arrive in several
            // pieces. A body is not expected.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // Counted before the wait, so a request held in "/slow" is already included.
            ++m_requests;
            // The path lies between the first two spaces: in "GET /image HTTP/1.1" start is 4 and
            // the path is "/image".
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            if (path == "/slow")
            {
                std::unique_lock<std::mutex> lock(m_lock);
                // The condition is tested under the lock, so a Release that came before the
                // request is not missed.
                m_wake.wait(lock, [this] { return m_released; });
            }
            const auto it = m_answers.find(path);
            const std::string answer = it != m_answers.end() ? it->second
                                                             : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            // The client may have hung up by now, as when the component is deleted in the middle.
            // Without MSG_NOSIGNAL the send could raise SIGPIPE and end the whole test program.
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            // Closing is what ends the body of an answer that carries no length.
            close(client);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    // Set by the test's thread and read by the server's, hence atomic, as is the request count.
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_requests { 0 };
    std::map<std::string, std::string> m_answers;   // set before the requests
    // Guards m_released only.
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_released = false;
};

// An empty picture is enough, as the tests tell pictures apart by width. The string is built from
// iterators because PNG data contains zero bytes.
std::string PngOf(int width, int height)
{
    gfx::Bitmap bitmap(width, height);
    std::vector<uint8_t> bytes;
    bitmap.Save(&bytes, "image/png");
    return std::string(bytes.begin(), bytes.end());
}

// The status can be replaced while the body stays a good picture, so a refusal can be put down to
// the status alone.
std::string WithLength(const std::string& body, const char* status = "200 OK")
{
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: image/png\r\nContent-Length: "
           + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Pieces of at most 50 bytes, each after its size in hexadecimal: a full piece starts with "32".
// The chunk of size 0 ends the body.
std::string Chunked(const std::string& body)
{
    std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (size_t i = 0; i < body.size(); i += 50)
    {
        const std::string piece = body.substr(i, 50);
        char size[16];
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        answer += size + piece + "\r\n";
    }
    return answer + "0\r\n\r\n";
}

// No length and the connection closed at the end: read to its end.
std::string ToClose(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\n\r\n" + body;
}

class ImageDownloadTest : public CDataTest
{
protected:
    void SetUp() override
    {
        // Component 653 with a source on the url input and one on the trigger input. The cast
        // gives null for any other kind, and the assertion then ends the test before the pointer
        // is used.
        m_pGet = dynamic_cast<CInstHttpGet*>(Fed(653, { ConnString, ConnTrigger }));
        ASSERT_NE(nullptr, m_pGet);
        m_pSink = Sink(1);
        Link(m_pGet, 0, m_pSink, 0);
    }
    // Triggers Download and waits until it is done.
    void Download(const std::string& path)
    {
        In(0)->m_text = CString(m_server.Url(path));
        m_pGet->L2R_TriggerId(Id(), 1);
        // A refused url never makes the component busy, so this also returns when no transfer was
        // started.
        EXPECT_TRUE(DrainUntil([&] { return !m_pGet->IsBusy(); }));
    }
    // 0 stands for no picture at all, which keeps "nothing arrived" apart from the widths 2 and 5
    // used below.
    int Width()
    {
        gfx::Bitmap* pBitmap = m_pGet->GetOutputAt(0)->R2L_GetBitmap(Id());
        return pBitmap ? static_cast<int>(pBitmap->GetWidth()) : 0;
    }

    CTestHttpServer m_server;
    CInstHttpGet* m_pGet = nullptr;
    CTestSink* m_pSink = nullptr;
};

// 5 wide, so it cannot be mistaken for the 2 wide picture delivered earlier.
const std::string kPng = PngOf(5, 3);

struct AnswerCase
{
    const char* name;
    std::string answer;
    bool image;     // the picture arrives
};
// GoogleTest prints the parameter when a case fails; the name keeps binary picture data out of the
// log.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ImageDownloadAnswerTest : public ImageDownloadTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ImageDownloadAnswerTest, DeliversOnlyAWholePicture)
{
    const AnswerCase& c = GetParam();
    // An earlier picture, which a failed download keeps.
    m_server.Answer("/before", WithLength(PngOf(2, 2)));
    Download("/before");
    // Asserted, because the checks below mean something only if the first picture and its one
    // trigger are there.
    ASSERT_EQ(2, Width());
    ASSERT_EQ(1, m_pSink->Count());

    m_server.Answer("/image", c.answer);
    // Only the redirect case asks for this path.
    m_server.Answer("/moved", WithLength(kPng));
    Download("/image");
    // A failed download leaves both the old picture and the trigger count alone, so the output
    // never fires for a picture that did not come.
    EXPECT_EQ(c.image ? 5 : 2, Width());
    EXPECT_EQ(c.image ? 2 : 1, m_pSink->Count());
}

// "NotFound" carries a good picture, so only its status can refuse it. "CutShort" promises 5000
// bytes and closes after the few of the small PNG. "ReadToTheEnd" gives no length, so there the
// close is the proper end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDownloadAnswerTest,
    ::testing::Values(
        AnswerCase { "WithLength", WithLength(kPng), true },
        AnswerCase { "Chunked", Chunked(kPng), true },
        AnswerCase { "ReadToTheEnd", ToClose(kPng), true },
        AnswerCase { "PartialContent", WithLength(kPng, "206 Partial Content"), true },
        AnswerCase { "Redirected", "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n\r\n", true },
        AnswerCase { "NotFound", WithLength(kPng, "404 Not Found"), false },
        AnswerCase { "Forbidden", WithLength("", "403 Forbidden"), false },
        AnswerCase { "CutShort", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + kPng, false },
        AnswerCase { "NotAPicture", WithLength("<html>no picture here</html>"), false },
        AnswerCase { "Empty", WithLength(""), false },
        AnswerCase { "RedirectToAnotherScheme",
                     "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n", false }),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(ImageDownloadTest, ABodyFasterThanTheMonitorStillArrives)
{
    // The finish moves the bytes the 500 ms monitor never saw.
    m_server.Answer("/image", WithLength(kPng));
    const auto start = std::chrono::steady_clock::now();
    Download("/image");
    // Finishing within 500 ms shows that the picture did not wait for the monitor's first round.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(5, Width());
}

TEST_F(ImageDownloadTest, ATriggerWhileBusyIsIgnored)
{
    m_server.Answer("/slow", WithLength(kPng));
    In(0)->m_text = CString(m_server.Url("/slow"));
    m_pGet->L2R_TriggerId(Id(), 1);
    // "/slow" holds the answer back, so the component is certain to be busy when the second
    // trigger comes.
    EXPECT_TRUE(m_pGet->IsBusy());
    m_pGet->L2R_TriggerId(Id(), 1);
    m_server.Release();
    EXPECT_TRUE(DrainUntil([&] { return !m_pGet->IsBusy(); }));
    // Allows time for a second request to show up, had the trigger been queued instead of dropped.
    DrainFor(50);
    EXPECT_EQ(1, m_server.Requests());
    EXPECT_EQ(1, m_pSink->Count());
    EXPECT_EQ(5, Width());
}

TEST_F(ImageDownloadTest, AnAnswerPastTheSizeCapIsRefused)
{
    const int saved = CAppSettings::Instance().m_httpMaxAnswerBytes;
    // Any PNG is longer than 40 bytes: signature, header chunk and end chunk alone take 8 + 25 +
    // 12 = 45.
    CAppSettings::Instance().m_httpMaxAnswerBytes = 40;
    m_server.Answer("/image", WithLength(kPng));
    m_server.Answer("/chunked", Chunked(kPng));
    Download("/image");
    // A chunked answer announces no total, so here the cap has to work on the bytes as they come.
    // The first piece of 50 already passes it.
    Download("/chunked");
    CAppSettings::Instance().m_httpMaxAnswerBytes = saved;
    EXPECT_EQ(0, Width());
    EXPECT_EQ(0, m_pSink->Count());
}

struct RefusalCase
{
    const char* name;
    std::string answer;
    const char* why;            // a part of the message
    int32_t maxAnswerBytes;     // 0: the default
};
// Keeps the answer, here up to 100000 bytes, out of a failing case's output.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ImageDownloadRefusalTest : public ImageDownloadTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Every refused download says why and leaves no file behind (a refusal at
// the answer cap had left 16 MB); a picture of many pixels in few bytes is
// refused before it is decoded. The next download still works.
TEST_P(ImageDownloadRefusalTest, SaysWhyAndRemovesTheTemporaryFile)
{
    const RefusalCase& c = GetParam();
    const int32_t savedCap = CAppSettings::Instance().m_httpMaxAnswerBytes;
    if (c.maxAnswerBytes > 0)
        CAppSettings::Instance().m_httpMaxAnswerBytes = c.maxAnswerBytes;
    // Taken before the download, because afterwards the component may have no path or another one.
    const std::string path = m_pGet->GetTempPath();
    m_server.Answer("/image", c.answer);
    Download("/image");
    // Put back before the first assertion, which can leave the test early. The second download
    // must also run under the normal cap.
    CAppSettings::Instance().m_httpMaxAnswerBytes = savedCap;
    EXPECT_EQ(0, Width());
    EXPECT_EQ(0, m_pSink->Count());
    ASSERT_EQ(1u, s.Messages().GetCount());
    const std::string said = s.Messages().GetMessages()[0].text.Std();
    // Only a part of the message is compared, and the full text is printed when it is missing.
    EXPECT_NE(std::string::npos, said.find(c.why)) << said;
    EXPECT_FALSE(std::filesystem::exists(path));

    m_server.Answer("/good", WithLength(kPng));
    Download("/good");
    EXPECT_EQ(5, Width());
    // Still the one message of the refusal: a successful download says nothing.
    EXPECT_EQ(1u, s.Messages().GetCount());
    // Success must not leave a file behind either, whether the component has dropped its path or
    // still holds it.
    EXPECT_TRUE(m_pGet->GetTempPath().empty() || !std::filesystem::exists(m_pGet->GetTempPath()));
}

// 100000 bytes stand against a cap of 40000. The last picture has 8192 * 8192 = 67108864 pixels,
// four times the 16777216 allowed, although its file is small enough to pass the normal cap.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDownloadRefusalTest,
    ::testing::Values(
        RefusalCase { "NotFound", WithLength(kPng, "404 Not Found"), "the server answered 404", 0 },
        RefusalCase { "CutShort", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + kPng, "The download failed", 0 },
        RefusalCase { "NotAPicture", WithLength("<html>no picture here</html>"), "The download is no picture", 0 },
        RefusalCase { "PastTheAnswerCap", WithLength(std::string(100000, 'x')),
                      "the answer is larger than the limit of 40000 bytes", 40000 },
        RefusalCase { "ManyPixelsInFewBytes", WithLength(ManyPixelPng(8192, 8192)),
                      "8192 x 8192 pixels, more than the 16777216 allowed", 0 }),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

struct BadUrlCase
{
    const char* name;
    const char* url;
};
void PrintTo(const BadUrlCase& c, std::ostream* os) { *os << c.name; }

class ImageDownloadBadUrlTest : public ImageDownloadTest, public ::testing::WithParamInterface<BadUrlCase>
{
};

TEST_P(ImageDownloadBadUrlTest, WarnsAndFetchesNothing)
{
    In(0)->m_text = GetParam().url;
    m_pGet->L2R_TriggerId(Id(), 1);
    // Checked straight after the trigger without draining: the url is refused within the trigger
    // itself, before a transfer begins.
    EXPECT_FALSE(m_pGet->IsBusy());
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_EQ("This url is not valid", s.Messages().GetMessages()[0].text.Std());
    EXPECT_EQ(0, m_server.Requests());
}

// Covers a missing scheme, schemes other than HTTP and an address without a host. They share one
// message.
INSTANTIATE_TEST_SUITE_P(Cases, ImageDownloadBadUrlTest,
                         ::testing::Values(BadUrlCase { "Empty", "" }, BadUrlCase { "NoScheme", "picture.png" },
                                           BadUrlCase { "File", "file:///etc/passwd" },
                                           BadUrlCase { "Ftp", "ftp://127.0.0.1/a.png" },
                                           BadUrlCase { "NoHost", "http://" }),
                         [](const ::testing::TestParamInfo<BadUrlCase>& info) {
                             // The name becomes the end of the test's name, where GoogleTest
                             // accepts only letters, digits and underscores, so it has no spaces.
                             return std::string(info.param.name);
                         });

TEST_F(ImageDownloadTest, TheTemporaryFileIsItsOwnAndGoesWithIt)
{
    const std::string path = m_pGet->GetTempPath();
    ASSERT_FALSE(path.empty());
    // The file is there as soon as the component is, before any download.
    EXPECT_TRUE(std::filesystem::exists(path));
    CInstHttpGet* pOther = dynamic_cast<CInstHttpGet*>(Make(653));
    ASSERT_NE(nullptr, pOther);
    // Two components must not share a file, or one would overwrite or delete the other's download.
    EXPECT_NE(path, pOther->GetTempPath());
    // Deleted in the middle of a transfer: the worker ends, the file goes.
    m_server.Answer("/slow", WithLength(kPng));
    In(0)->m_text = CString(m_server.Url("/slow"));
    m_pGet->L2R_TriggerId(Id(), 1);
    // The release comes from a second thread because this one may be held in the delete below
    // until the worker ends, and the worker is waiting for the server's answer.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_server.Release();
    });
    // Taken out of the module's contents first, so that the module keeps no pointer to the deleted
    // component.
    s.Module()->GetContents()->RemoveInst(m_pGet);
    delete m_pGet;
    m_pGet = nullptr;
    // A std::thread destroyed without a join ends the program.
    release.join();
    EXPECT_FALSE(std::filesystem::exists(path));
    // Lets anything the deleted component left in the queue run now, so that a late use of it
    // shows up in this test.
    DrainFor(30);
}
}
