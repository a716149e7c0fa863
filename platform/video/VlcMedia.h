// What the libvlc wrappers share: opening a location as a URL or a path.
// Only platform/video includes this (it names libvlc's types).
#pragma once
#include <vlc/vlc.h>

#include <string>
#include <vector>

// A URL when the text names a scheme ("file://...", "http://..."), else a
// path. Null when libvlc refuses it.
libvlc_media_t* NewVlcMedia(libvlc_instance_t* pInstance, const std::string& location);
// libvlc_new over the texts; null when libvlc makes no instance.
libvlc_instance_t* NewVlcInstance(const std::vector<std::string>& args);
