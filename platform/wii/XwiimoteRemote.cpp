// The xwiimote back end: the first remote the kernel's driver lists, read by
// a thread that waits on the interface's descriptor and decodes keys,
// accelerometer, IR and extension hot-plugs into the published state.
// xwiimote picks the input reports itself: the report type is only noted.
#include "platform/wii/WiiRemote.h"

#include <xwiimote.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
// The driver's accelerometer counts about 100 per g.
constexpr float kCountsPerG = 100.0f;
// Degrees per radian, for the results of atan2.
constexpr float kDegrees = 57.29578f;

// Translates a driver key code to its bit in WiiState::buttons. An unknown code gives 0, which
// leaves the button word unchanged in Take.
uint16_t ButtonBit(unsigned code)
{
    switch (code)
    {
    case XWII_KEY_LEFT: return 0x0001;
    case XWII_KEY_RIGHT: return 0x0002;
    case XWII_KEY_DOWN: return 0x0004;
    case XWII_KEY_UP: return 0x0008;
    case XWII_KEY_PLUS: return 0x0010;
    case XWII_KEY_TWO: return 0x0100;
    case XWII_KEY_ONE: return 0x0200;
    case XWII_KEY_B: return 0x0400;
    case XWII_KEY_A: return 0x0800;
    case XWII_KEY_MINUS: return 0x1000;
    case XWII_KEY_HOME: return 0x8000;
    default: return 0;
    }
}

// The first match wins, so a device that offers several of these interfaces is reported as the one
// tested first. An interface not tested here counts as no extension.
int ExtensionOf(unsigned available)
{
    if (available & XWII_IFACE_BALANCE_BOARD)
        return kWiiBalanceBoard;
    if (available & XWII_IFACE_NUNCHUK)
        return kWiiNunchuk;
    if (available & XWII_IFACE_CLASSIC_CONTROLLER)
        return kWiiClassic;
    return kWiiNoExtension;
}

// Connect fills m_state before the reader thread starts; from then on the reader alone touches it,
// and other threads see the copies handed to Publish. This m_state is separate from the base
// class's private one, which Refresh fills. m_pDevice is set before the reader starts and released
// after it has ended, so the reader can use it without a lock.
class CXwiimoteRemote : public CWiiRemote
{
public:
    ~CXwiimoteRemote() override { Disconnect(); }

    bool Connect() override
    {
        if (m_pDevice)
            return true;
        // The monitor is not asked to watch for new devices: it just lists those present. One poll
        // gives one path, a malloc'ed string that the caller frees.
        xwii_monitor* pMonitor = xwii_monitor_new(false, false);
        if (!pMonitor)
            return false;
        char* pPath = xwii_monitor_poll(pMonitor);
        xwii_monitor_unref(pMonitor);
        if (!pPath)
            return false;
        const int made = xwii_iface_new(&m_pDevice, pPath);
        std::free(pPath);
        if (made != 0)
        {
            m_pDevice = nullptr;
            return false;
        }
        // Without the watch no XWII_EVENT_WATCH would arrive, and Take would not learn of an
        // extension plugged in later.
        xwii_iface_watch(m_pDevice, true);
        // Opens every interface the remote offers now. Rumble needs the write access.
        if (xwii_iface_open(m_pDevice, xwii_iface_available(m_pDevice) | XWII_IFACE_WRITABLE) != 0)
        {
            xwii_iface_unref(m_pDevice);
            m_pDevice = nullptr;
            return false;
        }
        // Both flags are reset before the thread starts: a m_stop left true by an earlier
        // Disconnect would end the reader at once.
        m_lost = false;
        m_stop = false;
        m_state = WiiState();
        m_state.extensionType = ExtensionOf(xwii_iface_available(m_pDevice));
        m_state.extensionAttached = m_state.extensionType != kWiiNoExtension;
        // Replaces the state of an earlier connection, so that no old button stays pressed.
        Publish(m_state);
        m_reader = std::thread([this] { Read(); });
        Raise(kWiiConnected);
        return true;
    }

    // The order matters: the reader uses m_pDevice until it is joined, so the device is released
    // last. The join can wait for the reader's 50 ms poll to run out. Not to be called from an
    // extension callback, which runs on the reader, as a thread cannot join itself. A second call
    // finds nothing to do.
    void Disconnect() override
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_pDevice)
            xwii_iface_unref(m_pDevice);
        m_pDevice = nullptr;
    }

    bool IsConnected() const override { return m_pDevice && !m_lost; }
    bool ConnectionLost() const override { return m_lost; }

    void SetLeds(unsigned mask) override
    {
        // Bit i drives LED i + 1: mask 0x05 lights LEDs 1 and 3 and puts out 2 and 4.
        for (unsigned i = 0; m_pDevice && i < 4; i++)
            xwii_iface_set_led(m_pDevice, XWII_LED(i + 1), (mask >> i & 1) != 0);
    }
    void SetRumble(bool on) override
    {
        if (m_pDevice)
            xwii_iface_rumble(m_pDevice, on);
    }
    void SetReportType(int type, bool) override { m_reportType = type; }
    void MotionPlusOff() override
    {
        if (m_pDevice)
            xwii_iface_close(m_pDevice, XWII_IFACE_MOTION_PLUS);
    }
    bool MotionPlusActive() const override
    {
        return m_pDevice && (xwii_iface_opened(m_pDevice) & XWII_IFACE_MOTION_PLUS) != 0;
    }

private:
    void Read()
    {
        pollfd p { xwii_iface_get_fd(m_pDevice), POLLIN, 0 };
        while (!m_stop)
        {
            // The timeout lets the loop look at m_stop at least every 50 ms while the remote is
            // silent. A timeout and a failed poll both just go round again.
            if (poll(&p, 1, 50) <= 0)
                continue;
            xwii_event event {};
            for (;;)
            {
                // Takes events until the queue is empty, which -EAGAIN tells; the batch is then
                // published as one state.
                const int result = xwii_iface_dispatch(m_pDevice, &event, sizeof event);
                if (result == -EAGAIN)
                    break;
                if (result != 0)
                {
                    // An error other than -EAGAIN counts as a broken link. The last published
                    // state stays, and the ended thread remains to be joined by Disconnect.
                    m_lost = true;
                    return;
                }
                Take(event);
            }
            Publish(m_state);
        }
    }

    void Take(const xwii_event& event)
    {
        switch (event.type)
        {
        case XWII_EVENT_KEY:
        {
            const uint16_t bit = ButtonBit(event.v.key.code);
            // A nonzero key state sets the bit, zero clears it, and the others are kept: with A
            // and B held the word is 0x0C00, and letting go of B leaves 0x0800.
            m_state.buttons = uint16_t(event.v.key.state ? m_state.buttons | bit : m_state.buttons & ~bit);
            break;
        }
        case XWII_EVENT_ACCEL:
        {
            const xwii_event_abs& a = event.v.abs[0];
            m_state.accelX = float(a.x) / kCountsPerG;
            m_state.accelY = float(a.y) / kCountsPerG;
            m_state.accelZ = float(a.z) / kCountsPerG;
            // Angles come from gravity: x 0 and z 100 give roll 0, x 100 and z 100 give 45. Turned
            // over, x 100 and z -100 give 135, which the limit below brings to 90.
            m_state.roll = std::atan2(m_state.accelX, m_state.accelZ) * kDegrees;
            m_state.pitch = std::atan2(m_state.accelY, m_state.accelZ) * kDegrees;
            m_state.roll = std::fmax(-90.0f, std::fmin(90.0f, m_state.roll));
            m_state.pitch = std::fmax(-90.0f, std::fmin(90.0f, m_state.pitch));
            break;
        }
        case XWII_EVENT_IR:
            for (int i = 0; i < 4; i++)
            {
                const xwii_event_abs& a = event.v.abs[i];
                m_state.dots[i].visible = xwii_event_ir_is_valid(&a);
                // Scales the raw position to 0..1: 1023 across and 767 down both become 1. The
                // coordinates are stored for an invalid dot too, so visible has to be checked
                // before they are used.
                m_state.dots[i].x = float(a.x) / 1023.0f;
                m_state.dots[i].y = float(a.y) / 767.0f;
            }
            break;
        case XWII_EVENT_WATCH:
        {
            const int extension = ExtensionOf(xwii_iface_available(m_pDevice));
            // A watch event says only that something about the interfaces changed; without this
            // test the callback would also run when the extension is the same.
            if (extension == m_state.extensionType)
                break;
            m_state.extensionType = extension;
            m_state.extensionAttached = extension != kWiiNoExtension;
            // A newly plugged interface sends no events until it is opened.
            xwii_iface_open(m_pDevice, xwii_iface_available(m_pDevice) | XWII_IFACE_WRITABLE);
            // Published here and not left to the end of the batch, so that the callback raised
            // next already sees the new extension.
            Publish(m_state);
            Raise(extension != kWiiNoExtension ? kWiiExtensionConnected : kWiiExtensionDisconnected);
            break;
        }
        default:
            break;
        }
    }

    xwii_iface* m_pDevice = nullptr;
    std::thread m_reader;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_lost { false };
    WiiState m_state;   // the reader's
    int m_reportType = 0;
};
}

std::unique_ptr<CWiiRemote> CreateXwiimoteRemote()
{
    return std::make_unique<CXwiimoteRemote>();
}
