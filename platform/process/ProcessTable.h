// The system's table of processes, as far as this program needs it: who a
// process's parent is, which group it is in, whether an id is a thread of
// this process.
#pragma once
#include <sys/types.h>
#include <vector>

struct ProcessEntry
{
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = 0;         // 'Z': ended, not yet collected by its parent
};

// False when no such process is (or the table could not be read).
bool ReadProcessEntry(pid_t pid, ProcessEntry* pEntry);
// Every process the table shows now.
std::vector<ProcessEntry> ListProcesses();
// True when the id names a thread of this process (its first thread's id
// is the process's own).
bool IsThreadOfThisProcess(long id);
