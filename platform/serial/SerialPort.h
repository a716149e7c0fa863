// A serial line over termios: opened exclusively, set to raw bytes with the
// caller's speed, stop bits, parity and byte size, read a byte at a time
// within a time-out and written whole. One thread uses a port at a time.
// The settings name ports "COMn" after their number; ParseSerialPortMap
// turns the settings text into numbers and device paths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CSerialConfig
{
    int baud = 9600;
    int stopBits = 0;       // 0: one, 1: one and a half, 2: two
    int parity = 0;         // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int byteSize = 8;       // 5 to 8
};

class CSerialPort
{
public:
    CSerialPort() = default;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;
    ~CSerialPort();

    // Opens the device for reading and writing, refusing one another
    // program or port object holds; false with the reason in *pError.
    bool Open(const std::string& path, std::string* pError);
    // Raw bytes at the given settings; false (nothing changed) for a speed,
    // stop-bit, parity or byte-size code the line cannot take (1.5 stop
    // bits is two, as the line driver knows no half bit).
    bool Configure(const CSerialConfig& config);
    // 1 with *pByte set, 0 when nothing came within timeoutMs, -1 on an error.
    int ReadByte(uint8_t* pByte, int timeoutMs);
    // Writes every byte, waiting at most timeoutMs for room each time the
    // line is full; false on an error or when the room never came.
    bool Write(const void* pData, size_t count, int timeoutMs);
    // False when the close failed; the port is closed either way.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// "COM1=/dev/ttyUSB0;COM3=/dev/pts/4": each entry "COMn=path" (any case),
// separated by ';' or line breaks; entries without a number 1 to 256 or a
// path are skipped, a later entry for a number replaces an earlier one.
std::map<int, std::string> ParseSerialPortMap(const std::string& text);
// The mapped numbers whose device exists, in ascending order.
std::vector<int> ListExistingSerialPorts(const std::map<int, std::string>& ports);
