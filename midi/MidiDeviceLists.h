// The process-wide device lists of the device-list components: names and
// availability of the input devices ("PC Keyboard" first) and of the
// output devices, built once when first asked for and never rebuilt. The
// MIDI In and MIDI Out components update the availability as they open
// ports. Main thread.
#pragma once
#include <string>
#include <vector>

struct CMidiDeviceList
{
    std::vector<std::string> names;
    std::vector<int> available;     // one per name: 1 available, 0 in use or unreadable

    // Entries outside the list are ignored.
    void SetAvailable(int index, int value)
    {
        if (index >= 0 && index < static_cast<int>(available.size()))
            available[index] = value;
    }
};

CMidiDeviceList& MidiInDeviceList();
CMidiDeviceList& MidiOutDeviceList();
