// The layer's private font configuration (fonts.conf, compiled in) and the
// Pango font maps bound to it, one per thread because Pango objects are
// not thread-safe. Internal to platform/graphics.
#pragma once
#include <pango/pango.h>

#include <string>
#include <vector>

namespace gfx::detail
{

// The text of platform/graphics/fonts.conf.
const char* FontsConfText();

// The calling thread's font map; owned here, released when the thread
// ends.
PangoFontMap* ThreadFontMap();

// A new context of the thread's font map; the caller unrefs it.
PangoContext* CreatePangoContext();

// The family names that fonts.conf maps, in file order.
std::vector<std::string> ConfiguredFamilyNames();

// The families installed for the configuration, sorted, each once.
std::vector<std::string> InstalledFamilyNames();

// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(const char* text, int length);

} // namespace gfx::detail
