// The activity log that the network and COM Port components give as an
// output: kept within the "Log Size Limit" setting by dropping its oldest
// lines, which the log says once, at its head.
#pragma once
#include "platform/base/String.h"

#include <cstddef>

// What heads a log once its oldest lines have gone.
extern const char* const kDeviceLogDroppedNote;

// Appends text to log. Past the limit the oldest part goes, down to three
// quarters of the limit (so a busy log is not copied at every entry), cut
// after a line break where one is near; the note heads the log from the
// first such cut until it is emptied.
void AppendToDeviceLog(CString& log, const CString& text, size_t limit);

// The "Log Size Limit" setting. Main thread.
size_t DeviceLogLimit();
