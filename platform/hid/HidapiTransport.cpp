// The hidapi back end. hidapi strips report id 0 from writes and returns
// unnumbered input reports without it; the id byte is put back on reads so
// that both back ends give the same reports.
#include "platform/hid/HidTransport.h"

#include <hidapi/hidapi.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
class CHidapiTransport : public CHidTransport
{
public:
    explicit CHidapiTransport(hid_device* pDevice) : m_pDevice(pDevice) {}
    ~CHidapiTransport() override { hid_close(m_pDevice); }

    bool Write(const uint8_t* pReport, size_t size) override
    {
        return size > 0 && hid_write(m_pDevice, pReport, size) >= 0;
    }

    int Read(uint8_t* pReport, size_t size, int timeoutMs) override
    {
        if (size < 2)
            return -1;
        std::vector<uint8_t> data(size - 1);
        const int count = hid_read_timeout(m_pDevice, data.data(), data.size(), timeoutMs);
        if (count <= 0)
            return count;
        pReport[0] = 0;
        std::memcpy(pReport + 1, data.data(), size_t(count));
        return count + 1;
    }

    std::string BackEndName() const override { return "hidapi"; }

private:
    hid_device* m_pDevice;
};

std::string Text(const wchar_t* pText)
{
    std::string text;
    for (; pText && *pText; pText++)
        text += *pText < 0x80 ? char(*pText) : '?';
    return text;
}
}

std::unique_ptr<CHidTransport> OpenHidDevice(const HidDeviceId& id, std::string* pError)
{
    static std::once_flag s_init;
    static int s_initResult = 0;
    std::call_once(s_init, [] { s_initResult = hid_init(); });
    if (s_initResult != 0)
    {
        *pError = "the HID library did not start";
        return nullptr;
    }
    hid_device_info* pList = hid_enumerate(id.vendor, id.product);
    std::string path;
    for (hid_device_info* p = pList; p; p = p->next)
        // A virtual device (uhid) has no USB descriptor and reports no
        // release number: its ids alone choose it.
        if ((p->release_number == id.release || p->release_number == 0) && p->path)
        {
            path = p->path;
            break;
        }
    hid_free_enumeration(pList);
    if (path.empty())
    {
        *pError = "no such device";
        return nullptr;
    }
    hid_device* pDevice = hid_open_path(path.c_str());
    if (!pDevice)
    {
        *pError = "cannot open " + path + ": " + Text(hid_error(nullptr));
        return nullptr;
    }
    return std::make_unique<CHidapiTransport>(pDevice);
}
