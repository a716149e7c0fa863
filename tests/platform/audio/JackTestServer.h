// A private JACK server for one test: `jackd --no-realtime` with the dummy
// back end under a unique name (JACK_DEFAULT_SERVER points clients at it),
// stopped by the destructor. Header only: the platform and engine tests
// both use it.
#pragma once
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
    // Starts the server; IsRunning() tells whether it answered in time.
    explicit CJackTestServer(int rate = 48000, int period = 1024)
    {
        if (access("/usr/bin/jackd", X_OK) != 0)
            return;
        m_name = "schematic-test-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++);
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline)
        {
            jack_status_t status {};
            if (jack_client_t* pProbe = jack_client_open("probe", JackNoStartServer, &status))
            {
                jack_client_close(pProbe);
                m_running = true;
                break;
            }
            int childStatus = 0;
            if (waitpid(m_pid, &childStatus, WNOHANG) == m_pid)
            {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    ~CJackTestServer()
    {
        Kill();
        unsetenv("JACK_DEFAULT_SERVER");
    }

    // Ends the server and waits until it is gone; clients keep the
    // server's name. Always SIGTERM: a server killed without a word leaves
    // its slot in JACK's shared registry (eight servers a machine) taken.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int childStatus = 0;
        waitpid(m_pid, &childStatus, 0);
        m_pid = -1;
        m_running = false;
        RemoveStaleSemaphores();
    }

    CJackTestServer(const CJackTestServer&) = delete;
    CJackTestServer& operator=(const CJackTestServer&) = delete;

    bool IsRunning() const { return m_running; }

private:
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
