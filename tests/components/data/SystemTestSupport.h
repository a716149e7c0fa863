// What the system, file, HTTP and database tests share: a temporary folder,
// files written into it, its path in the system's form, and an HTTP server
// on 127.0.0.1 that answers a set number of requests and records them.
#pragma once
#include "settings/AppFolders.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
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

// Answers one request per body, in order, with the given status, and keeps
// each request (head and body) as it came. The port is the system's choice.
class COneShotHttpServer
{
public:
    COneShotHttpServer(int status, std::string body) : COneShotHttpServer(status, std::vector<std::string> { body }) {}
    COneShotHttpServer(int status, std::vector<std::string> bodies) : m_status(status), m_bodies(std::move(bodies))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listen, 4);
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
