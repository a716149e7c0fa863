// Building the two device lists from the device service.
#include "midi/MidiDeviceLists.h"

#include "midi/MidiDevices.h"
#include "platform/midi/MidiDevice.h"

// Each list is filled by a lambda that initialises a function-local static, so the ports are
// walked on the first call and later callers share the same object by reference. In the input list
// "PC Keyboard" takes index 0, so port 0 sits at index 1; in the output list index and port are
// equal.
CMidiDeviceList& MidiInDeviceList()
{
    static CMidiDeviceList s_list = []
    {
        CMidiDeviceList list;
        list.names.push_back("PC Keyboard");
        list.available.push_back(1);
        for (int port = 0; port < MidiInDeviceCount(); ++port)
        {
            try
            {
                list.names.push_back(midi::GetInDeviceName(port));
                list.available.push_back(1);
            }
            catch (const midi::CMIDIInException& e)
            {
                // The exception's text takes the name's place, so an unreadable port still fills
                // its index.
                list.names.push_back(e.what());
                list.available.push_back(0);
            }
        }
        return list;
    }();
    return s_list;
}

CMidiDeviceList& MidiOutDeviceList()
{
    static CMidiDeviceList s_list = []
    {
        CMidiDeviceList list;
        for (int port = 0; port < MidiOutDeviceCount(); ++port)
        {
            try
            {
                list.names.push_back(midi::GetOutDeviceName(port));
                list.available.push_back(1);
            }
            catch (const midi::CMIDIOutException& e)
            {
                list.names.push_back(e.what());
                list.available.push_back(0);
            }
        }
        return list;
    }();
    return s_list;
}
