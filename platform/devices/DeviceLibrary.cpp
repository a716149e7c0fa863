// dlopen behind the device links.
#include "platform/devices/DeviceLibrary.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <set>

// Owns at most one dlopen handle, which Open replaces and the destructor closes, so a pointer got
// from Find can be called only while the object it came from stays loaded.
CDeviceLibrary::~CDeviceLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

bool CDeviceLibrary::Open(const std::string& soname, std::string* pError)
{
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* reason = dlerror();
        *pError = reason ? reason : "cannot load " + soname;
        return false;
    }
    // The earlier object is closed only after the new one has loaded, so a failed Open leaves it
    // usable.
    if (m_handle)
        dlclose(m_handle);
    m_handle = handle;
    return true;
}

void* CDeviceLibrary::Find(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

void SayOnce(const std::string& line)
{
    static std::mutex s_lock;
    static std::set<std::string> s_said;
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_said.insert(line).second)
        std::fprintf(stderr, "%s\n", line.c_str());
}
