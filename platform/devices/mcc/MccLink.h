// The data-acquisition boards' universal library: digital ports and bits,
// analog inputs with their conversion, the counter and the analog outputs,
// every call naming the board by its number and answering the library's
// result code (0 = success, 1 = no such board). Two back ends: the
// simulated boards (they name themselves "simulated") and a shared object
// with the calls below. Main thread.
//
// Shared object calls (C linkage, int results):
//   cbDIn(int board, int port, unsigned short* word)
//   cbDConfigBit(int board, int port, int bit, int direction)
//   cbDConfigPort(int board, int port, int direction)
//   cbDBitOut(int board, int port, int bit, unsigned short value)
//   cbAIn(int board, int channel, int range, unsigned short* raw)
//   cbToEngUnits(int board, int range, unsigned short raw, float* volts)
//   cbSetConfig(int infoType, int board, int device, int item, int value)
//   cbCIn(int board, int counter, unsigned short* count)
//   cbCLoad(int board, int reg, unsigned int value)
//   cbAOut(int board, int channel, int range, unsigned short value)
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The shared object the library back end loads.
constexpr const char* kMccLibrary = "libcbw.so";
// The result code of a board number the library does not know.
constexpr int kMccNoBoard = 1;

class CMccLink
{
public:
    virtual ~CMccLink() = default;
    virtual int DIn(int board, int port, uint16_t* pWord) = 0;
    virtual int DConfigBit(int board, int port, int bit, int direction) = 0;
    virtual int DConfigPort(int board, int port, int direction) = 0;
    virtual int DBitOut(int board, int port, int bit, uint16_t value) = 0;
    virtual int AIn(int board, int channel, int range, uint16_t* pRaw) = 0;
    virtual int ToEngUnits(int board, int range, uint16_t raw, float* pVolts) = 0;
    virtual int SetConfig(int infoType, int board, int device, int item, int value) = 0;
    virtual int CIn(int board, int counter, uint16_t* pCount) = 0;
    virtual int CLoad(int board, int reg, uint32_t value) = 0;
    virtual int AOut(int board, int channel, int range, uint16_t value) = 0;
    virtual std::string BackEndName() const = 0;
};

// soname empty: the simulated boards. Null, with the reason in *pError,
// when the shared object does not load or lacks a call.
std::unique_ptr<CMccLink> OpenMccLink(const std::string& soname, std::string* pError);

// The simulated boards, process-wide (tests and the bench set them). A board
// number without a board answers every call with kMccNoBoard. Readings are
// 16-bit counts around 32768; the conversion gives the range's full scale
// at 65535 (range 1: +-10 V, 0: +-5 V, 14: +-2 V, ...).
namespace SimulatedMcc
{
void AddBoard(int board);
void RemoveBoard(int board);
void SetDigitalWord(int board, int port, uint16_t word);
void SetRawAnalog(int board, int channel, uint16_t raw);
void SetCounter(int board, uint16_t count);
// Every later cbAIn of the channel (-1: of every channel) answers code
// (0 ends the failure); the raw value is then not written.
void FailAnalog(int board, int channel, int code);
// The setters and configuration calls made so far, as
// "cbDConfigBit(0,1,3,1)"; reads are not recorded.
std::vector<std::string> Calls();
void ClearCalls();
// How many cbAIn calls were made (recorded or not).
int AnalogReads();
// Volts of a count in a range, as the simulated conversion gives them.
float ToVolts(int range, uint16_t raw);
void Reset();
}
