// The description files of an exported plug-in bundle (name.lv2/): the
// manifest, which names the binary, the description file and the presets,
// and the description itself (name, vendor, version, class, ports, one
// preset per program). Turtle text, UTF-8.
#pragma once
#include "app/PluginPorts.h"
#include "platform/base/String.h"

#include <string>

struct CPluginBundleInfo
{
    CString pluginId;           // the four-character id: the URI comes from it
    CString name;
    CString vendor;
    int     version = 0;
    bool    instrument = false;
    std::string binaryFile;     // "name.so", a file name inside the bundle (UTF-8)
    std::string ttlFile;        // "name.ttl"
};

// The plug-in's URI: the same id always gives the same URI, and different
// ids different ones (each byte of the id as two hex digits).
std::string PluginUriFromId(const CString& pluginId);

// The preset URI of program p (0-based).
std::string PluginPresetUri(const CString& pluginId, int program);

std::string BuildManifestTurtle(const CPluginBundleInfo& info, const CPluginPortLayout& layout);
std::string BuildPluginTurtle(const CPluginBundleInfo& info, const CPluginPortLayout& layout);

// A Turtle string literal (quotes included) of Windows-1252 text.
std::string TurtleString(const CString& text);
// A relative IRI reference (angle brackets included) of a file name:
// every byte outside the unreserved characters percent-encoded.
std::string TurtleFileReference(const std::string& fileName);
// A decimal number that Turtle reads back as the same float.
std::string TurtleNumber(float value);
