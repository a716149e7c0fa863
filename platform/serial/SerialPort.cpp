// The termios serial line.
#include "platform/serial/SerialPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// The B constants are the codes termios takes, not necessarily the rates themselves, so a rate is
// looked up rather than cast. A rate without a row is refused, not rounded to a neighbour.
bool SpeedOf(int baud, speed_t* pSpeed)
{
    static const struct { int baud; speed_t speed; } s_speeds[] =
    {
        { 50, B50 }, { 75, B75 }, { 110, B110 }, { 134, B134 }, { 150, B150 }, { 200, B200 }, { 300, B300 },
        { 600, B600 }, { 1200, B1200 }, { 1800, B1800 }, { 2400, B2400 }, { 4800, B4800 }, { 9600, B9600 },
        { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 }, { 115200, B115200 }, { 230400, B230400 },
        { 460800, B460800 }, { 500000, B500000 }, { 576000, B576000 }, { 921600, B921600 },
        { 1000000, B1000000 }, { 1152000, B1152000 }, { 1500000, B1500000 }, { 2000000, B2000000 },
    };
    for (const auto& row : s_speeds)
        if (row.baud == baud)
        {
            *pSpeed = row.speed;
            return true;
        }
    return false;
}

bool ByteSizeFlag(int byteSize, tcflag_t* pFlag)
{
    switch (byteSize)
    {
    case 5: *pFlag = CS5; return true;
    case 6: *pFlag = CS6; return true;
    case 7: *pFlag = CS7; return true;
    case 8: *pFlag = CS8; return true;
    default: return false;
    }
}

// Mark and space parity are the stick parities: CMSPAR with odd for mark.
bool ParityFlags(int parity, tcflag_t* pFlags)
{
    switch (parity)
    {
    case 0: *pFlags = 0; return true;
    case 1: *pFlags = PARENB | PARODD; return true;
    case 2: *pFlags = PARENB; return true;
    case 3: *pFlags = PARENB | CMSPAR | PARODD; return true;
    case 4: *pFlags = PARENB | CMSPAR; return true;
    default: return false;
    }
}

bool StopBitFlags(int stopBits, tcflag_t* pFlags)
{
    if (stopBits < 0 || stopBits > 2)
        return false;
    *pFlags = stopBits == 0 ? 0 : CSTOPB;
    return true;
}

// A hang-up or error alone makes poll return 1 without the asked event in revents, and that counts
// as failure, just as a time-out does.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    for (;;)
    {
        const int n = poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & events);
    }
}

// '\r' is trimmed because the port map is split at '\n', which leaves it at the end of lines that
// end in "\r\n". " a b\r" gives first 1 and last 3, so 3 characters: "a b".
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}
}

CSerialPort::~CSerialPort()
{
    Close();
}

bool CSerialPort::Open(const std::string& path, std::string* pError)
{
    // The old descriptor goes first: its lock would otherwise refuse this object reopening the
    // same device. A failed Open therefore leaves the port closed.
    Close();
    // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK keeps open from
    // waiting for a carrier and later makes a full or empty line answer EAGAIN, which Write and
    // ReadByte count on. O_CLOEXEC keeps started programs from inheriting the descriptor, and the
    // lock with it.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        *pError = std::strerror(errno);
        return false;
    }
    // The lock refuses a second opener even where the exclusive mode of the
    // line does not (the super-user); the exclusive mode stops programs that
    // do not lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        *pError = "the port is in use";
        close(fd);
        return false;
    }
    if (!isatty(fd))
    {
        *pError = "not a serial line";
        close(fd);
        return false;
    }
    ioctl(fd, TIOCEXCL);
    m_fd = fd;
    return true;
}

bool CSerialPort::Configure(const CSerialConfig& config)
{
    termios t {};
    speed_t speed;
    tcflag_t size, parity, stop;
    // Each code is translated before the line is touched, so a refused one leaves the old settings
    // in force.
    if (m_fd < 0 || tcgetattr(m_fd, &t) != 0 || !SpeedOf(config.baud, &speed)
        || !ByteSizeFlag(config.byteSize, &size) || !ParityFlags(config.parity, &parity)
        || !StopBitFlags(config.stopBits, &stop))
        return false;
    // This must come before the flags below: cfmakeraw itself sets 8 bits without parity and would
    // undo the caller's choice.
    cfmakeraw(&t);
    // The old bits are cleared first, since or-ing a new size onto an old one would mix the two.
    // Byte size 8, parity 2, stop bits 0 ends as CS8 | PARENB with CSTOPB clear.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= size | parity | stop | CLOCAL | CREAD;
    // With software flow control on, the XON and XOFF bytes would be swallowed instead of passing
    // as data.
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both zero, read returns at once with what is there; the waiting is done by poll in
    // ReadByte.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0)
        return false;
    return tcsetattr(m_fd, TCSANOW, &t) == 0;
}

int CSerialPort::ReadByte(uint8_t* pByte, int timeoutMs)
{
    if (m_fd < 0)
        return -1;
    pollfd p { m_fd, POLLIN, 0 };
    int n = poll(&p, 1, timeoutMs);
    // An interrupted wait is reported as "nothing came", so 0 can arrive before timeoutMs has
    // passed.
    if (n < 0)
        return errno == EINTR ? 0 : -1;
    if (n == 0)
        return 0;
    // POLLIN is tested rather than the hang-up flag, so bytes still buffered at a hang-up are
    // delivered first.
    if (!(p.revents & POLLIN))
        return -1;      // hung up or failed
    const ssize_t got = read(m_fd, pByte, 1);
    if (got == 1)
        return 1;
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return -1;
}

bool CSerialPort::Write(const void* pData, size_t count, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    const auto* p = static_cast<const uint8_t*>(pData);
    while (count > 0)
    {
        // The line may take only part: of 10 bytes it accepts 6, p moves on by 6 and the next
        // round offers the remaining 4. After a false return, some bytes may already have gone
        // out.
        const ssize_t n = write(m_fd, p, count);
        if (n > 0)
        {
            p += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (!WaitFor(m_fd, POLLOUT, timeoutMs))
            return false;
    }
    return true;
}

bool CSerialPort::Close()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    // Forgotten before closing, so that a failed close is not repeated on a number the system may
    // have given to another file.
    m_fd = -1;
    return close(fd) == 0;
}

std::map<int, std::string> ParseSerialPortMap(const std::string& text)
{
    std::map<int, std::string> ports;
    size_t start = 0;
    // "<=" lets a last entry without a separator end the loop: end becomes size(), start becomes
    // size() + 1. Text ending in ';' yields one more, empty entry, which is skipped for lack of
    // '='.
    while (start <= text.size())
    {
        size_t end = text.find_first_of(";\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = Trim(text.substr(start, end - start));
        start = end + 1;
        const size_t eq = entry.find('=');
        // '=' below index 4 leaves no room for a digit after "COM". For "COM3=/dev/pts/4" eq is 4,
        // the number is the 1 character at index 3 and the path starts at 5.
        if (eq == std::string::npos || eq < 4 || strncasecmp(entry.c_str(), "COM", 3) != 0)
            continue;
        const std::string number = Trim(entry.substr(3, eq - 3));
        const std::string path = Trim(entry.substr(eq + 1));
        // At most three characters, digits only, so std::stoi below can neither throw nor
        // overflow. "COM007" passes as 7.
        if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos
            || path.empty())
            continue;
        const int n = std::stoi(number);
        if (n >= 1 && n <= 256)
            ports[n] = path;
    }
    return ports;
}

std::vector<int> ListExistingSerialPorts(const std::map<int, std::string>& ports)
{
    std::vector<int> numbers;
    for (const auto& [number, path] : ports)
    {
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            numbers.push_back(number);
    }
    return numbers;
}
