// A process-wide list of open devices, each at most once, that hands out
// numbers: a device's number is its position plus one when it was added,
// and numbers are not renumbered when an earlier device leaves (so a
// number may come to select another device or none). Main thread only.
#pragma once
#include <algorithm>
#include <vector>

template <class TDevice>
class CNumberedList
{
public:
    static CNumberedList& Instance()
    {
        static CNumberedList s_list;
        return s_list;
    }

    // The device's number (appended when it was not listed).
    int Add(TDevice* pDevice)
    {
        auto it = std::find(m_devices.begin(), m_devices.end(), pDevice);
        if (it != m_devices.end())
            return int(it - m_devices.begin()) + 1;
        m_devices.push_back(pDevice);
        return int(m_devices.size());
    }
    void Remove(TDevice* pDevice)
    {
        m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), pDevice), m_devices.end());
    }
    // Null for a number below 1 or beyond the list.
    TDevice* Find(int number) const
    {
        return number >= 1 && number <= int(m_devices.size()) ? m_devices[size_t(number - 1)] : nullptr;
    }
    int Count() const { return int(m_devices.size()); }

private:
    std::vector<TDevice*> m_devices;
};
