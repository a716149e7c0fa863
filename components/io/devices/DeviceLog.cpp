// The bounded activity log of the network and COM Port components.
#include "components/io/devices/DeviceLog.h"

#include "settings/AppSettings.h"

#include <algorithm>
#include <cstring>
#include <string>

const char* const kDeviceLogDroppedNote = "(Older log lines were dropped: the log keeps its newest lines, up to "
                                          "the \"Log Size Limit\" setting)\r\n";

void AppendToDeviceLog(CString& log, const CString& text, size_t limit)
{
    if (static_cast<size_t>(log.GetLength() + text.GetLength()) <= limit)
    {
        log += text;
        return;
    }
    const std::string note = kDeviceLogDroppedNote;
    std::string all = log.Std();
    if (all.compare(0, note.size(), note) == 0)
        all.erase(0, note.size());
    all += text.Std();
    const size_t room = limit > note.size() ? limit - note.size() : 0;
    const size_t keep = std::min(all.size(), room - room / 4);
    size_t start = all.size() - keep;
    // Whole lines where a break is near the cut (within a quarter of what
    // is kept); else the cut falls inside a line.
    const size_t lineEnd = all.find('\n', start > 0 ? start - 1 : 0);
    if (start > 0 && lineEnd != std::string::npos && lineEnd + 1 - start <= keep / 4)
        start = lineEnd + 1;
    log = CString(note + all.substr(start));
}

size_t DeviceLogLimit()
{
    return static_cast<size_t>(std::max(1, CAppSettings::Instance().m_deviceLogMaxBytes));
}
