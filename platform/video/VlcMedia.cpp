// Opening media and instances for both players.
#include "platform/video/VlcMedia.h"

libvlc_media_t* NewVlcMedia(libvlc_instance_t* pInstance, const std::string& location)
{
    if (!pInstance || location.empty())
        return nullptr;
    const size_t scheme = location.find("://");
    if (scheme != std::string::npos && scheme > 0)
        return libvlc_media_new_location(pInstance, location.c_str());
    return libvlc_media_new_path(pInstance, location.c_str());
}

libvlc_instance_t* NewVlcInstance(const std::vector<std::string>& args)
{
    std::vector<const char*> argv;
    // Borrowed pointers: args must outlive the libvlc_new call.
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return libvlc_new(int(argv.size()), argv.empty() ? nullptr : argv.data());
}
