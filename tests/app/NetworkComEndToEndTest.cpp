// End to end over real sockets and a serial line: a Network Client and
// Server on loopback and a COM Port whose far end (a pseudo-terminal held
// by the test) echoes what it reads. Text sent by the client reaches the
// server, goes out of the COM port, comes back and returns to the client.
// The same schematic, stored as a module record, is then exported with
// build_example --module, taken as this process's payload and run headless
// the same way. The builder is found beside this test's build folder
// (SCHEMATIC_BUILD_EXAMPLE and SCHEMATIC_RUNTIME override).
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "components/Registry.h"
#include "components/io/network/NetworkClient.h"
#include "components/io/network/NetworkServer.h"
#include "components/io/serial/ComPort.h"
#include "core/InstFactory.h"
#include "core/Link.h"
#include "core/SyncEvent.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"

#include "core/ModuleTestSupport.h"

#include "components/data/DataTestSupport.h"
#include "components/io/DeviceTestSupport.h"
#include "support/AppTestSupport.h"
#include "support/BuiltPrograms.h"

#include <atomic>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int kServerKind = 581;
constexpr int kClientKind = 582;
constexpr int kComPortKind = 586;
constexpr int kIntConstant = 29;
constexpr int kStringConstant = 88;
constexpr int kCom = 7;

// The COM port's connectors.
enum { kComPort, kComBaud, kComStopBit, kComParity, kComByteSize, kComOpen, kComClose, kComData, kComTerminator,
       kComSend };
enum { kComOutOpen, kComOutIn };

// The device at the far end of the serial line: everything it reads it
// writes back, on its own thread, until it is destroyed.
class CEchoDevice
{
public:
    CEchoDevice()
    {
        char name[128] = {};
        if (openpty(&m_near, &m_far, name, nullptr, nullptr) != 0)
            return;
        termios t {};
        tcgetattr(m_near, &t);
        cfmakeraw(&t);
        tcsetattr(m_near, TCSANOW, &t);
        m_path = name;
        m_thread = std::thread([this] { Echo(); });
    }
    ~CEchoDevice()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_far >= 0)
            close(m_far);
        if (m_near >= 0)
            close(m_near);
    }
    const std::string& Path() const { return m_path; }
    size_t Echoed() const { return m_echoed; }

private:
    void Echo()
    {
        while (!m_stop)
        {
            pollfd p { m_near, POLLIN, 0 };
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = read(m_near, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            if (write(m_near, buffer, size_t(n)) == n)
                m_echoed += size_t(n);
        }
    }

    int m_near = -1;
    int m_far = -1;     // held so the line stays up between opens
    std::string m_path;
    std::atomic<bool> m_stop { false };
    std::atomic<size_t> m_echoed { 0 };
    std::thread m_thread;
};

// A constant of the kind with one line of text, linked into pTo's input.
CInst* Constant(CInstCustom* pModule, int kind, const std::string& text, CInst* pTo, int inIndex)
{
    CInst* p = Place(pModule, kind, 2, 2 + 4 * inIndex);
    TypeLine(p, text.c_str());
    EXPECT_NE(nullptr, LinkAsEditor(pModule, p, 0, pTo, inIndex));
    return p;
}

// The schematic: what the server receives goes out of the COM port (a zero
// after each text), what the port receives up to a zero goes back out of
// the server. The client is left for the run to aim at the server.
void Build(CInstCustom* pTop)
{
    CInst* pServer = Place(pTop, kServerKind, 20, 4, "server");
    Place(pTop, kClientKind, 20, 30, "client");
    CInst* pCom = Place(pTop, kComPortKind, 40, 4, "com");
    Constant(pTop, kIntConstant, std::to_string(kCom), pCom, kComPort);
    Constant(pTop, kIntConstant, "9600", pCom, kComBaud);
    Constant(pTop, kIntConstant, "8", pCom, kComByteSize);
    Constant(pTop, kIntConstant, "0", pCom, kComTerminator);
    for (int in : { kComData, kComSend })
        EXPECT_NE(nullptr, LinkAsEditor(pTop, pServer, CInstNetworkServer::kOutIn, pCom, in));
    for (int in : { CInstNetworkServer::kInData, CInstNetworkServer::kInSend })
        EXPECT_NE(nullptr, LinkAsEditor(pTop, pCom, kComOutIn, pServer, in));
}

class NetworkComEndToEndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }
    void SetUp() override
    {
        ASSERT_FALSE(m_echo.Path().empty());
        m_savedPorts = CAppSettings::Instance().m_serialPorts;
        CAppSettings::Instance().m_serialPorts = CString("COM" + std::to_string(kCom) + "=" + m_echo.Path());
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_serialPorts = m_savedPorts;
        SetApplicationMode(false);
        FreeSchematicFile();
    }

    // Opens the port and the server, aims the client at the server, sends
    // the text and expects it back at the client's In.
    void ExpectRoundTrip(CInstCustom* pTop, const std::string& text)
    {
        auto* pServer = dynamic_cast<CInstNetworkServer*>(Named(pTop, "server"));
        auto* pClient = dynamic_cast<CInstNetworkClient*>(Named(pTop, "client"));
        auto* pCom = dynamic_cast<CInstComPortString*>(Named(pTop, "com"));
        ASSERT_TRUE(pServer && pClient && pCom);
        pCom->L2R_TriggerId(pCom->NewTriggerId(), kComOpen);
        ASSERT_TRUE(pCom->IsOpen());
        pServer->L2R_TriggerId(pServer->NewTriggerId(), CInstNetworkServer::kInStart);
        const CString ip = pServer->GetOutputAt(CInstNetworkServer::kOutIP)->R2L_GetString(pServer->NewTriggerId());
        ASSERT_FALSE(ip.IsEmpty());
        SocketPeerAddress local;
        ASSERT_TRUE(pServer->GetSlot(pServer->GetListeningSlot()).GetLocalEndpoint(&local));
        Constant(pTop, kStringConstant, ip.Std(), pClient, CInstNetworkClient::kInIP);
        Constant(pTop, kIntConstant, std::to_string(SocketAddressPort(local)), pClient, CInstNetworkClient::kInPort);
        Constant(pTop, kStringConstant, text, pClient, CInstNetworkClient::kInData);
        pClient->L2R_TriggerId(pClient->NewTriggerId(), CInstNetworkClient::kInOpen);
        ASSERT_TRUE(DrainUntil([&] { return pClient->IsOpen() && pServer->GetListeningSlot() != 0; }));

        pClient->L2R_TriggerId(pClient->NewTriggerId(), CInstNetworkClient::kInSend);
        CInstOutput* pIn = pClient->GetOutputAt(CInstNetworkClient::kOutIn);
        ASSERT_TRUE(DrainUntil([&] { return pIn->R2L_GetString(pClient->NewTriggerId()) == CString(text); }))
            << "echoed " << m_echo.Echoed() << " bytes; client In \""
            << pIn->R2L_GetString(pClient->NewTriggerId()).Std() << "\"";
        // The text and the zero after it went round the serial line once.
        EXPECT_EQ(text.size() + 1, m_echo.Echoed());
        pClient->L2R_TriggerId(pClient->NewTriggerId(), CInstNetworkClient::kInClose);
        pServer->L2R_TriggerId(pServer->NewTriggerId(), CInstNetworkServer::kInStop);
        pCom->L2R_TriggerId(pCom->NewTriggerId(), kComClose);
    }

    CEchoDevice m_echo;
    CString m_savedPorts;
};
}

TEST_F(NetworkComEndToEndTest, TextGoesFromClientToServerToTheComPortAndBack)
{
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    ASSERT_NO_FATAL_FAILURE(Build(pTop.get()));
    ExpectRoundTrip(pTop.get(), "hello");
}

TEST_F(NetworkComEndToEndTest, TheExportedProgramRunHeadlessDoesTheSame)
{
    CBuiltPrograms programs = FindBuiltPrograms();
    if (!programs.found)
    {
        if (programs.required)
            FAIL() << "missing " << programs.buildExample << " or " << programs.runtime;
        GTEST_SKIP() << "build_example and runtime are not built in this folder";
    }
    CAppTempFolder folder;
    const std::filesystem::path record = folder / "network-com.mod";
    {
        CSynth synth;
        auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
        ASSERT_NO_FATAL_FAILURE(Build(pTop.get()));
        pTop->SetCaption("Network echo");
        const Bytes bytes = WithHead(CLink::kCurrentVersion, SaveRecord(pTop.get()));
        std::ofstream(record, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    }
    const std::string program = folder / "program";
    const CProcessResult built = RunCommand(ShellQuoted(programs.buildExample) + " --runtime " +
                                            ShellQuoted(programs.runtime) + " --module " +
                                            ShellQuoted(record.string()) + " --out " + ShellQuoted(program) + " 2>&1");
    ASSERT_EQ(0, built.exitCode) << built.output;
    CEXEApp app;
    CMessageRecorder messages;
    ASSERT_TRUE(app.LoadPayload(folder.SystemPath("program")));
    CEXEDoc doc;
    doc.LoadFromPayload();
    ASSERT_TRUE(doc.HasTopModule());
    EXPECT_EQ(CString("Network echo"), doc.GetTitle());
    ExpectRoundTrip(doc.GetTopModule(), "hello");
    EXPECT_EQ(0u, messages.GetCount());
}
