/*
 * Loads the vision module once per process and looks up its functions by name. The first question
 * about the module, its error or a symbol runs the search; the outcome, good or bad, is kept in a
 * static and the library stays loaded.
 */
#include "platform/vision/VisionModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace vision
{
namespace
{
constexpr const char* kModuleName = "libschematic_vision.so";

struct CModule
{
    void* handle = nullptr;
    std::string error;
};

std::string ProgramFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    const std::string exe(path, size_t(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::vector<std::string> Candidates()
{
    const std::string folder = ProgramFolder();
    std::vector<std::string> paths;
    if (!folder.empty())
    {
        // For a program /opt/app/bin/tool these are /opt/app/bin, /opt/app/lib and
        // /opt/app/bin/lib, in that order.
        paths.push_back(folder + "/" + kModuleName);
        paths.push_back(folder + "/../lib/" + kModuleName);
        paths.push_back(folder + "/lib/" + kModuleName);
    }
    // A name without a slash makes dlopen search the loader's own path.
    paths.push_back(kModuleName);
    return paths;
}

CModule LoadModule()
{
    CModule module;
    for (const std::string& path : Candidates())
    {
        // RTLD_NOW makes unresolved symbols fail here, where the next candidate can be tried, and
        // not at a later call.
        module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module.handle)
            return module;
        const char* error = dlerror();
        // Overwritten at each failure, so the text that remains is about the last candidate.
        module.error = error ? error : path + ": not loaded";
    }
    return module;
}

const CModule& Module()
{
    static const CModule s_module = LoadModule();
    return s_module;
}
}

bool IsVisionModuleLoaded()
{
    return Module().handle != nullptr;
}

std::string VisionModuleError()
{
    // The handle decides, not the text: a load that succeeded at the second candidate still
    // carries the error of the first.
    return IsVisionModuleLoaded() ? std::string() : Module().error;
}

void* detail::VisionSymbol(const char* name)
{
    void* handle = Module().handle;
    return handle ? dlsym(handle, name) : nullptr;
}
}
