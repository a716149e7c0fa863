/*
 * Answers questions about processes and threads from the text and folders the kernel shows under
 * /proc. Listing walks the numeric folder names and reads each one through the single-process
 * reader, so both give the same fields. Nothing is cached: an answer describes the moment of the
 * call.
 */
#include "platform/process/ProcessTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

bool ReadProcessEntry(pid_t pid, ProcessEntry* pEntry)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
    FILE* pFile = std::fopen(path, "r");
    if (!pFile)
        return false;
    char line[512] = {};
    const size_t got = std::fread(line, 1, sizeof(line) - 1, pFile);
    std::fclose(pFile);
    line[got] = 0;
    // The program's name, in parentheses, may hold anything: read after
    // its last ')'.
    const char* pAfter = std::strrchr(line, ')');
    char state = 0;
    int parent = 0;
    int group = 0;
    if (!pAfter || std::sscanf(pAfter + 1, " %c %d %d", &state, &parent, &group) != 3)
        return false;
    *pEntry = { pid, pid_t(parent), pid_t(group), state };
    return true;
}

std::vector<ProcessEntry> ListProcesses()
{
    std::vector<ProcessEntry> entries;
    DIR* pDir = opendir("/proc");
    if (!pDir)
        return entries;
    while (const dirent* pName = readdir(pDir))
    {
        // Names that are not numbers, such as "self", give 0 and are passed over. A process that
        // ends between readdir and the read fails to open and is left out.
        const int pid = std::atoi(pName->d_name);
        ProcessEntry entry;
        if (pid > 0 && ReadProcessEntry(pid_t(pid), &entry))
            entries.push_back(entry);
    }
    closedir(pDir);
    return entries;
}

bool IsThreadOfThisProcess(long id)
{
    if (id <= 0)
        return false;
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%ld", id);
    return access(path, F_OK) == 0;
}
