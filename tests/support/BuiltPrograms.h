// The project's executables as the end-to-end tests start them: found
// beside the running test's build folder (or where a variable says), run
// through the shell with their standard output read to the end.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// The folder of the running test executable.
inline std::string OwnFolder()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::filesystem::path(std::string(buffer, size_t(length))).parent_path().string()
                      : std::string();
}

// The variable's value, else the path relative to the build folder (the
// tests live in <build>/tests).
inline std::string FindExecutable(const char* variable, const char* relative)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
        return value;
    return (std::filesystem::path(OwnFolder()) / ".." / relative).lexically_normal().string();
}

// build_example and the run-time of this build folder (or where
// SCHEMATIC_BUILD_EXAMPLE and SCHEMATIC_RUNTIME say).
struct CBuiltPrograms
{
    std::string buildExample;
    std::string runtime;
    bool found = false;         // both exist
    bool required = false;      // a variable named them: missing is a failure, not a skip
};

inline CBuiltPrograms FindBuiltPrograms()
{
    CBuiltPrograms programs;
    programs.buildExample = FindExecutable("SCHEMATIC_BUILD_EXAMPLE", "examples/build_example");
    programs.runtime = FindExecutable("SCHEMATIC_RUNTIME", "app/runtime");
    programs.found = std::filesystem::exists(programs.buildExample) && std::filesystem::exists(programs.runtime);
    programs.required = std::getenv("SCHEMATIC_RUNTIME") != nullptr;
    return programs;
}

// The text as one word of a shell command.
inline std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CProcessResult
{
    int exitCode = -1;          // -1: ended by a signal or not run
    std::string output;         // standard output
};

inline CProcessResult RunCommand(const std::string& command)
{
    CProcessResult result;
    FILE* pPipe = ::popen(command.c_str(), "r");
    if (pPipe == nullptr)
        return result;
    char buffer[4096];
    for (;;)
    {
        const size_t got = std::fread(buffer, 1, sizeof buffer, pPipe);
        result.output.append(buffer, got);
        if (got == sizeof buffer)
            continue;
        // A signal whose handler does not restart reads (the script
        // interpreter installs such) cuts a read short: the command still
        // runs, and closing the pipe now would kill it with SIGPIPE.
        if (std::ferror(pPipe) && errno == EINTR)
        {
            std::clearerr(pPipe);
            continue;
        }
        break;
    }
    const int status = ::pclose(pPipe);
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

extern char** environ;

// The environment of a program the test starts directly: variables first,
// then the test's own but those that variables set or dropped names.
inline std::vector<std::string> ChildEnvironment(std::vector<std::string> variables,
                                                 const std::vector<std::string>& dropped)
{
    std::vector<std::string> names = dropped;
    for (const std::string& v : variables)
        names.push_back(v.substr(0, v.find('=')));
    for (char** pp = environ; *pp != nullptr; ++pp)
    {
        const std::string variable(*pp);
        const std::string name = variable.substr(0, variable.find('='));
        bool keep = true;
        for (const std::string& n : names)
            keep = keep && n != name;
        if (keep)
            variables.push_back(variable);
    }
    return variables;
}
