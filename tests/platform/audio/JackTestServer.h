// A private JACK server for one test: `jackd --no-realtime` with the dummy
// back end under a unique name (JACK_DEFAULT_SERVER points clients at it),
// stopped by the destructor. Every wait is bounded: the start, the check
// that it answers (made from a child process, so that libjack's locks in
// the test's own process are never at stake) and the end. Header only: the
// platform and engine tests both use it.
#pragma once
#include "tests/support/BoundedChildWait.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class CJackTestServer
{
public:
    // Starts the server; IsRunning() tells whether it answered in time. A
    // name of the test's choosing lets a later server take over the slot in
    // JACK's registry that a server killed without a word left taken.
    explicit CJackTestServer(int rate = 48000, int period = 1024, std::string name = {})
        : m_name(name.empty() ? UniqueName() : std::move(name))
    {
        if (access("/usr/bin/jackd", X_OK) != 0)
            return;
        setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        const std::string rateText = std::to_string(rate);
        const std::string periodText = std::to_string(period);
        m_pid = fork();
        if (m_pid == 0)
        {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/bin/jackd", "jackd", "--no-realtime", "-n", m_name.c_str(), "-d", "dummy", "-r",
                  rateText.c_str(), "-p", periodText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid > 0)
            m_running = AnswersWithin(std::chrono::seconds(10));
    }

    // A fresh name each call: this process's id and a serial.
    static std::string UniqueName()
    {
        return "schematic-test-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++);
    }

    ~CJackTestServer()
    {
        Kill();
        unsetenv("JACK_DEFAULT_SERVER");
    }

    // Ends the server and waits until it is gone; clients keep the
    // server's name. SIGTERM by default: a server killed without a word
    // leaves its slot in JACK's shared registry (eight servers a machine)
    // taken until a server of the same name starts.
    void Kill(int signal = SIGTERM)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        Reap(signal != SIGKILL);
    }

    // Waits for a server that was told to end from elsewhere; one that does
    // not end in five seconds is killed. cleanUp: it ended as it was told,
    // so the semaphores its clients left are removed (a killed server's are
    // removed by the next server of its name).
    void Reap(bool cleanUp)
    {
        if (m_pid <= 0)
            return;
        if (!WaitForChildWithin(m_pid, std::chrono::seconds(5)))
            KillChild(m_pid);
        m_pid = -1;
        m_running = false;
        if (cleanUp)
            RemoveStaleSemaphores();
    }

    // The server's process, for a test that ends it from elsewhere (Kill
    // still reaps it).
    pid_t GetPid() const { return m_pid; }
    const std::string& GetName() const { return m_name; }

    CJackTestServer(const CJackTestServer&) = delete;
    CJackTestServer& operator=(const CJackTestServer&) = delete;

    bool IsRunning() const { return m_running; }

private:
    // Whether a client can open within bound: tried from a child process
    // again and again until the server is up. A server that ends on its
    // own meanwhile (its registry full, say) is reaped at once.
    bool AnswersWithin(std::chrono::milliseconds bound)
    {
        const pid_t probe = ::fork();
        if (probe < 0)
            return false;
        if (probe == 0)
        {
            for (;;)
            {
                jack_status_t status {};
                if (jack_client_t* pClient = jack_client_open("probe", JackNoStartServer, &status))
                {
                    jack_client_close(pClient);
                    ::_exit(0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (const std::optional<int> status = WaitForChildWithin(probe, std::chrono::milliseconds(0)))
                return WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
            if (WaitForChildWithin(m_pid, std::chrono::milliseconds(0)))
            {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        KillChild(probe);
        return false;
    }

    // The server leaves the semaphores of clients still connected when it
    // ends ("jack_sem.<uid>_<server>_<client>" in /dev/shm); the name is
    // this test's own, so they go with it.
    void RemoveStaleSemaphores() const
    {
        std::error_code ignored;
        const std::string mark = "_" + m_name + "_";
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored))
        {
            const std::string file = entry.path().filename().string();
            if (file.rfind("jack_sem.", 0) == 0 && file.find(mark) != std::string::npos)
                std::filesystem::remove(entry.path(), ignored);
        }
    }

    static inline int s_serial = 0;
    std::string m_name;
    pid_t m_pid = -1;
    bool m_running = false;
};
