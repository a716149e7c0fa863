// What the system, file, HTTP and database tests share: a temporary folder,
// files written into it, its path in the system's form, an HTTP server on
// 127.0.0.1 that answers a set number of requests and records them, and one
// that misbehaves in a chosen way.
#pragma once
#include "settings/AppFolders.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

class CScratchFolder
{
public:
    explicit CScratchFolder(const char* stem = "schematic-system-XXXXXX")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / stem).string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~CScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The path of a name inside, in the system's (backslash) form.
    CString SystemPath(const std::string& name = "") const
    {
        return SystemPathFromPosix(name.empty() ? m_path : m_path + "/" + name);
    }
    // Writes bytes to a file inside (folders made as needed); executable
    // when asked.
    std::string Write(const std::string& name, const std::string& bytes, bool executable = false) const
    {
        const std::string path = *this / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        if (executable)
            ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream file(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};

// The process's working folder moved into a folder for a scope: a schematic
// that opens files by relative names as it is built (a database's
// connection string) opens them there, not in the folder the tests were
// started from.
class CWorkingFolderScope
{
public:
    explicit CWorkingFolderScope(const std::string& folder)
    {
        std::error_code ec;
        m_before = std::filesystem::current_path(ec);
        if (!ec && !folder.empty())
            std::filesystem::current_path(folder, ec);
    }
    ~CWorkingFolderScope()
    {
        std::error_code ignored;
        if (!m_before.empty())
            std::filesystem::current_path(m_before, ignored);
    }
    CWorkingFolderScope(const CWorkingFolderScope&) = delete;
    CWorkingFolderScope& operator=(const CWorkingFolderScope&) = delete;

private:
    std::filesystem::path m_before;
};

using CClock = std::chrono::steady_clock;

// For bounds proving that a wait ends, never for speed.
inline double SecondsSince(CClock::time_point start)
{
    return std::chrono::duration<double>(CClock::now() - start).count();
}

// A socket listening on 127.0.0.1 at a port of the system's choice, with
// room for backlog connections nobody has accepted yet.
inline int ListenOnLoopback(int backlog, int* pPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *pPort = ntohs(address.sin_port);
    ::listen(fd, backlog);
    return fd;
}

// Answers one request per body, in order, with the given status, and keeps
// each request (head and body) as it came. The port is the system's choice.
class COneShotHttpServer
{
public:
    COneShotHttpServer(int status, std::string body) : COneShotHttpServer(status, std::vector<std::string> { body }) {}
    COneShotHttpServer(int status, std::vector<std::string> bodies) : m_status(status), m_bodies(std::move(bodies))
    {
        m_listen = ListenOnLoopback(4, &m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~COneShotHttpServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        Finish();
    }

    int Port() const { return m_port; }
    // After the answer: what the client sent.
    std::string Request() { Finish(); return m_requests.empty() ? std::string() : m_requests.front(); }
    // Every request answered, in order; waits for all of them unless the
    // server is closed first.
    const std::vector<std::string>& Requests() { Finish(); return m_requests; }
    // Stops waiting for requests that will not come.
    void Close() { ::shutdown(m_listen, SHUT_RDWR); }

private:
    void Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void Serve()
    {
        for (const std::string& body : m_bodies)
        {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            m_requests.push_back(ReadRequest(fd));
            const std::string reply = "HTTP/1.1 " + std::to_string(m_status) + " Status\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            (void)!::write(fd, reply.data(), reply.size());
            ::close(fd);
        }
    }
    static std::string ReadRequest(int fd)
    {
        std::string request;
        char buffer[4096];
        size_t bodyStart = std::string::npos;
        size_t wanted = 0;
        for (;;)
        {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
            if (bodyStart == std::string::npos && (bodyStart = request.find("\r\n\r\n")) != std::string::npos)
            {
                bodyStart += 4;
                const size_t at = request.find("Content-Length: ");
                wanted = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
            }
            if (bodyStart != std::string::npos && request.size() >= bodyStart + wanted)
                break;
        }
        return request;
    }

    int m_status;
    std::vector<std::string> m_bodies;
    int m_listen = -1;
    int m_port = 0;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// What the server does once a request has come (or, for kNeverAccepts,
// instead of taking it).
enum class EServerHabit
{
    kTricklesAByteASecond,      // a head, then one body byte a second
    kNeverAnswers,              // reads the request and says nothing
    kDripsWithoutEnd,           // 200 bytes every 50 ms: quick enough, never done
    kSendsWithoutEnd,           // an endless body as fast as it is read
    kAnnouncesAHugeBody,        // Content-Length of 1 GB, then an endless body
    kNeverAccepts,              // the accept queue is full: connecting stalls
};

// One connection on 127.0.0.1 handled by habit. The thread stops when the
// client goes away, when the test ends, or after 60 s, whatever comes first.
class CMisbehavingHttpServer
{
public:
    explicit CMisbehavingHttpServer(EServerHabit habit) : m_habit(habit)
    {
        // With no room in its queue the system drops further SYNs.
        m_listen = ListenOnLoopback(habit == EServerHabit::kNeverAccepts ? 0 : 1, &m_port);
        if (habit == EServerHabit::kNeverAccepts)
        {
            FillAcceptQueue();
            return;
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~CMisbehavingHttpServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
        for (int fd : m_fillers)
            ::close(fd);
    }

    int Port() const { return m_port; }

private:
    void FillAcceptQueue()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        for (int i = 0; i < 3; i++)
        {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    bool TimeLeft() const { return !m_stop && SecondsSince(m_start) < 60; }

    // Waits up to ms for the client's bytes; false once it has gone.
    static bool ClientStays(int fd, int ms)
    {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, ms) <= 0)
            return true;
        char buffer[4096];
        return ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0;
    }

    static bool Send(int fd, const std::string& bytes)
    {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    void Serve()
    {
        pollfd p { m_listen, POLLIN, 0 };
        while (TimeLeft() && ::poll(&p, 1, 100) == 0)
        {
        }
        const int fd = TimeLeft() ? ::accept(m_listen, nullptr, nullptr) : -1;
        if (fd < 0)
            return;
        // A client that stops reading without going away cannot hold the
        // thread: a send that waits over a second ends the connection.
        const timeval sendLimit { 1, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
        ClientStays(fd, 1000);          // the request
        const std::string head = m_habit == EServerHabit::kAnnouncesAHugeBody
                                     ? "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n"
                                     : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        bool going = m_habit == EServerHabit::kNeverAnswers || Send(fd, head);
        const std::string block(64 * 1024, 'x');
        while (going && TimeLeft())
        {
            switch (m_habit)
            {
            case EServerHabit::kTricklesAByteASecond:
                going = Send(fd, "x") && ClientStays(fd, 1000);
                break;
            case EServerHabit::kNeverAnswers:
                going = ClientStays(fd, 100);
                break;
            case EServerHabit::kDripsWithoutEnd:
                going = Send(fd, block.substr(0, 200)) && ClientStays(fd, 50);
                break;
            default:
                going = Send(fd, block);
                break;
            }
        }
        ::close(fd);
    }

    EServerHabit m_habit;
    int m_listen = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
    std::atomic<bool> m_stop { false };
    const CClock::time_point m_start = CClock::now();
    std::thread m_thread;
};

// The SQLite ODBC driver registered as "SQLiteTest" in an odbcinst.ini of
// the process's own (ODBCSYSINI, which started programs inherit). One
// registration a process: the driver manager keeps what it read of the
// first. False when the driver is not installed.
inline bool RegisterSqliteOdbcDriver()
{
    static const char* const kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (!std::filesystem::exists(kDriver))
        return false;
    static const CScratchFolder s_folder("schematic-odbc-XXXXXX");
    static const bool s_written = [] {
        s_folder.Write("odbcinst.ini", std::string("[SQLiteTest]\nDriver=") + kDriver + "\n");
        setenv("ODBCSYSINI", s_folder.Path().c_str(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        return true;
    }();
    return s_written;
}
