// A device's optional shared object: opened by name with dlopen and asked
// for the functions the device's link calls. Any thread.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

class CDeviceLibrary
{
public:
    CDeviceLibrary() = default;
    CDeviceLibrary(const CDeviceLibrary&) = delete;
    CDeviceLibrary& operator=(const CDeviceLibrary&) = delete;
    ~CDeviceLibrary();

    // False with the loader's reason when the object does not load.
    bool Open(const std::string& soname, std::string* pError);
    // The function of that name, or null; null also before Open.
    void* Find(const char* name) const;

    // Finds each name into its pointer; false (naming the first missing one
    // in *pError) unless all are there.
    template <class... TFunctions>
    bool FindAll(std::string* pError, std::pair<const char*, TFunctions*>... functions)
    {
        bool all = true;
        auto one = [&](const char* name, auto* pPointer) {
            void* p = Find(name);
            *pPointer = reinterpret_cast<std::remove_pointer_t<decltype(pPointer)>>(p);
            if (!p && all)
            {
                all = false;
                *pError = std::string("missing function ") + name;
            }
        };
        (one(functions.first, functions.second), ...);
        return all;
    }

private:
    void* m_handle = nullptr;
};

// Writes line to stderr the first time it is asked for in this run: a
// family's simulated back end says so once, so a log shows why no real
// device answered. Any thread.
void SayOnce(const std::string& line);

// A device's link: the simulated device for an empty soname, else the link
// over the shared object; null, with the reason in *pError, when the object
// does not load or lacks a call. Both link classes take args after soname.
template <class TLink, class TSimulated, class TLibrary, class... TArgs>
std::unique_ptr<TLink> OpenDeviceLink(const std::string& soname, std::string* pError, TArgs&&... args)
{
    if (soname.empty())
        return std::make_unique<TSimulated>(std::forward<TArgs>(args)...);
    auto link = std::make_unique<TLibrary>(soname, std::forward<TArgs>(args)...);
    if (!link->Open(pError))
        return nullptr;
    return link;
}
