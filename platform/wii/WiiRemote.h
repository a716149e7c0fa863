// The Wii remote device layer: one object per remote component, which
// connects to the first free remote, drives its LEDs and rumble, and keeps a
// decoded state that Refresh copies for the components. Two back ends: the
// simulated remotes (tests and computers without one; the settings choose
// them) and the kernel's Wii remote driver through xwiimote.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct WiiDot
{
    bool visible = false;
    float x = 0.0f;     // 0..1
    float y = 0.0f;
    bool operator==(const WiiDot&) const = default;
};

struct WiiNunchukState
{
    bool c = false;
    bool z = false;
    float joyX = 0.0f;  // -1..1
    float joyY = 0.0f;
    float accelX = 0.0f;    // g
    float accelY = 0.0f;
    float accelZ = 0.0f;
    float pitch = 0.0f;     // degrees
    float roll = 0.0f;
    bool operator==(const WiiNunchukState&) const = default;
};

// Extension types.
enum EWiiExtension
{
    kWiiNoExtension = 0,
    kWiiNunchuk = 1,
    kWiiClassic = 2,
    kWiiGuitar = 3,
    kWiiDrums = 4,
    kWiiBalanceBoard = 5,
    kWiiMotionPlus = 6,
    kWiiPartiallyInserted = 7,
};

struct WiiState
{
    uint16_t buttons = 0;   // the core button word as the remote sends it
    float accelX = 0.0f;    // g
    float accelY = 0.0f;
    float accelZ = 0.0f;
    float pitch = 0.0f;     // degrees, -90..90
    float roll = 0.0f;
    WiiDot dots[4];
    WiiNunchukState nunchuk;
    bool extensionAttached = false;
    int extensionType = kWiiNoExtension;
    bool operator==(const WiiState&) const = default;
};

// What a state change callback reports.
enum EWiiChange : unsigned
{
    kWiiConnected = 0x01,
    kWiiMotionPlusDetected = 0x02,
    kWiiMotionPlusExtension = 0x04,     // an extension found on the MotionPlus
    kWiiMotionPlusRemoved = 0x08,
    kWiiExtensionConnected = 0x10,
    kWiiExtensionDisconnected = 0x20,
};

// Input report types.
constexpr int kWiiReportButtonsAccelIr = 0x33;
constexpr int kWiiReportButtonsAccelIrExt = 0x37;

class CWiiRemote
{
public:
    // Called on the thread where the change arises (the connect's caller for
    // kWiiConnected, the layer's reader for extension changes).
    using Callback = std::function<void(CWiiRemote& remote, unsigned changed)>;

    virtual ~CWiiRemote() = default;
    void SetCallback(Callback callback, unsigned mask);

    // The first available remote; false when there is none.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // Set when the link broke after it was connected.
    virtual bool ConnectionLost() const = 0;
    // Bit 0 is LED 1.
    virtual void SetLeds(unsigned mask) = 0;
    virtual void SetRumble(bool on) = 0;
    virtual void SetReportType(int type, bool continuous) = 0;
    virtual void MotionPlusOff() = 0;
    virtual bool MotionPlusActive() const = 0;
    // Copies the newest decoded state into State(); true when it differs
    // from the state the last Refresh gave.
    bool Refresh();
    const WiiState& State() const { return m_state; }
    // The back end's newest state, under the layer's lock: any thread.
    WiiState Newest() const;
    // Any thread.
    bool IsBalanceBoard() const;

protected:
    void Publish(const WiiState& state);
    void Raise(unsigned changed);

private:
    Callback m_callback;
    unsigned m_mask = 0;
    mutable std::mutex m_lock;
    WiiState m_newest;
    WiiState m_state;
};

// The simulated remotes while simulated is set, else xwiimote's.
std::unique_ptr<CWiiRemote> CreateWiiRemote(bool simulated);

// Simulated remotes, process-wide (tests drive them). Remotes are numbered
// from 0 in the order they were added; Connect takes the first free one.
namespace SimulatedWii
{
int AddRemote();
void SetButtons(int remote, uint16_t buttons);
void SetMotion(int remote, float accelX, float accelY, float accelZ, float pitch, float roll);
void SetDot(int remote, int dot, bool visible, float x = 0.0f, float y = 0.0f);
void SetNunchuk(int remote, const WiiNunchukState& nunchuk);
// Plugs an extension in (kWiiNoExtension: pulls it out) and raises the
// change on the calling thread.
void SetExtension(int remote, int type);
// The link breaks.
void LoseConnection(int remote);
unsigned Leds(int remote);
bool Rumble(int remote);
int ReportType(int remote);
bool MotionPlusActive(int remote);
void SetMotionPlusActive(int remote, bool active);
bool IsTaken(int remote);
void Reset();
}
