// The Turtle text of an exported plug-in bundle's manifest and description.
#include "app/PluginBundle.h"

#include "platform/base/CodePage.h"

#include <charconv>
#include <cstdio>

namespace
{
// Composes the two Turtle documents of an LV2 bundle as strings, without touching files.
// BuildManifestTurtle names the plug-in, its binary and its presets and points to the description;
// BuildPluginTurtle writes that description with ports and preset values. Both derive their
// identifiers from the plug-in id through PluginUriFromId and PluginPresetUri, which is what ties
// the documents together. Text, file names and numbers pass through the Turtle helpers, so that
// quotes, spaces and whole numbers come out in valid form.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string Iri(const std::string& uri)
{
    return "<" + uri + ">";
}

// These are the characters a URI may hold without percent-encoding. The ranges are spelled out so
// that the result does not depend on the locale.
bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

const char* PortClasses(PluginPortKind kind)
{
    switch (kind)
    {
    case PluginPortKind::audioIn: return "lv2:AudioPort , lv2:InputPort";
    case PluginPortKind::audioOut: return "lv2:AudioPort , lv2:OutputPort";
    case PluginPortKind::midiIn: return "atom:AtomPort , lv2:InputPort";
    case PluginPortKind::midiOut: return "atom:AtomPort , lv2:OutputPort";
    case PluginPortKind::latency: return "lv2:ControlPort , lv2:OutputPort";
    // Parameter and program ports both land here: each is a control input.
    default: return "lv2:ControlPort , lv2:InputPort";
    }
}

std::string PortTurtle(const CPluginPort& port, int index, const CPluginPortLayout& layout)
{
    std::string text = "    [\n        a " + std::string(PortClasses(port.kind)) + " ;\n";
    text += "        lv2:index " + std::to_string(index) + " ;\n";
    text += "        lv2:symbol " + TurtleString(port.symbol) + " ;\n";
    // The line is left open on purpose: each case below starts with its own " ;", and a kind that
    // adds nothing goes straight to the closing bracket.
    text += "        lv2:name " + TurtleString(port.name);
    switch (port.kind)
    {
    case PluginPortKind::midiIn:
        text += " ;\n        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent ;\n"
                "        lv2:designation lv2:control";
        break;
    case PluginPortKind::midiOut:
        text += " ;\n        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent";
        break;
    case PluginPortKind::program:
        text += " ;\n        lv2:portProperty lv2:integer , lv2:enumeration ;\n";
        // Default and maximum are cut to whole numbers, since this port is declared as an integer
        // that selects a program.
        text += "        lv2:default " + std::to_string(int(port.deflt)) + " ;\n";
        text += "        lv2:minimum 0 ;\n        lv2:maximum " + std::to_string(int(port.maximum));
        for (size_t p = 0; p < layout.programNames.size(); p++)
        {
            // The value of a scale point is the program's zero-based index, the same number the
            // presets set on the program port.
            text += " ;\n        lv2:scalePoint [ rdfs:label " + TurtleString(layout.programNames[p]) +
                    " ; rdf:value " + std::to_string(p) + " ]";
        }
        break;
    case PluginPortKind::parameter:
        text += " ;\n        lv2:default " + TurtleNumber(port.deflt) + " ;\n";
        text += "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0";
        break;
    case PluginPortKind::latency:
        text += " ;\n        lv2:designation lv2:latency ;\n"
                "        lv2:portProperty lv2:reportsLatency , lv2:integer";
        break;
    default:
        break;
    }
    return text + "\n    ]";
}
}

std::string PluginUriFromId(const CString& pluginId)
{
    std::string uri = "urn:schematic:lv2:";
    char hex[3];
    for (int i = 0; i < pluginId.GetLength(); i++)
    {
        // Each byte becomes two hex digits, so any character in the id gives a valid URI: "Ab1"
        // ends in "416231". The cast to unsigned char keeps bytes from 0x80 up from being
        // sign-extended into eight digits.
        std::snprintf(hex, sizeof(hex), "%02x", unsigned(static_cast<unsigned char>(pluginId[i])));
        uri += hex;
    }
    return uri;
}

std::string PluginPresetUri(const CString& pluginId, int program)
{
    // Presets are numbered from 1 in the URI while program counts from 0, so program 0 becomes
    // "#preset1". Manifest and description must both use this form to mean the same preset.
    return PluginUriFromId(pluginId) + "#preset" + std::to_string(program + 1);
}

std::string TurtleString(const CString& text)
{
    // The length is passed along, so a NUL inside the text does not end it early; it comes out as
    // an escape below.
    const std::string utf8 = Windows1252ToUtf8(std::string_view(text.GetString(), size_t(text.GetLength())));
    std::string out = "\"";
    for (char c : utf8)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\u%04X", unsigned(c));
                out += escape;
            }
            else
                out += c;
        }
    }
    return out + "\"";
}

std::string TurtleFileReference(const std::string& fileName)
{
    std::string out = "<";
    char hex[4];
    for (unsigned char c : fileName)
    {
        if (IsUnreserved(c))
            out += char(c);
        else
        {
            // Encoding goes byte by byte, so "My Synth.so" gives <My%20Synth.so>. A slash is
            // encoded too, which keeps the reference a single file name beside the document.
            std::snprintf(hex, sizeof(hex), "%%%02X", unsigned(c));
            out += hex;
        }
    }
    return out + ">";
}

std::string TurtleNumber(float value)
{
    char buffer[32];
    // The shortest text that reads back as the same float is written, with a point whatever the
    // locale: 0.1f gives "0.1", and 1 gives "1", which gets its ".0" below.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // No terminating NUL is written, so the end comes from the returned pointer.
    std::string text(buffer, result.ptr);
    // A Turtle integer literal would be no decimal: the point makes it one.
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

std::string BuildManifestTurtle(const CPluginBundleInfo& info, const CPluginPortLayout& layout)
{
    const std::string uri = Iri(PluginUriFromId(info.pluginId));
    const std::string ttl = TurtleFileReference(info.ttlFile);
    std::string text = kPrefixes;
    // Hosts read the manifest first to discover plug-ins; rdfs:seeAlso leads them to the
    // description for the rest.
    text += uri + "\n    a lv2:Plugin ;\n    lv2:binary " + TurtleFileReference(info.binaryFile) +
            " ;\n    rdfs:seeAlso " + ttl + " .\n";
    for (size_t p = 0; p < layout.programNames.size(); p++)
    {
        text += "\n" + Iri(PluginPresetUri(info.pluginId, int(p))) + "\n    a pset:Preset ;\n    lv2:appliesTo " +
                uri + " ;\n    rdfs:seeAlso " + ttl + " .\n";
    }
    return text;
}

std::string BuildPluginTurtle(const CPluginBundleInfo& info, const CPluginPortLayout& layout)
{
    const std::string uri = Iri(PluginUriFromId(info.pluginId));
    std::string text = kPrefixes;
    text += uri + "\n    a lv2:Plugin";
    if (info.instrument)
        text += " , lv2:InstrumentPlugin";
    text += " ;\n    doap:name " + TurtleString(info.name) + " ;\n";
    if (!info.vendor.IsEmpty())
        text += "    doap:maintainer [ foaf:name " + TurtleString(info.vendor) + " ] ;\n";
    text += "    doap:release [ doap:revision \"" + std::to_string(info.version) + "\" ] ;\n";
    text += "    lv2:optionalFeature log:log , urid:map";
    // A predicate with no object would be a syntax error, so lv2:port is written only when a port
    // follows. The full stop after the loop ends the plug-in's statement in either case.
    if (!layout.ports.empty())
        text += " ;\n    lv2:port\n";
    // The position in layout.ports becomes lv2:index, so reordering the ports changes the numbers
    // hosts connect by. The comma goes between ports and not after the last one.
    for (size_t i = 0; i < layout.ports.size(); i++)
        text += PortTurtle(layout.ports[i], int(i), layout) + (i + 1 < layout.ports.size() ? " ,\n" : "");
    text += " .\n";
    const int programPort = layout.FindFirst(PluginPortKind::program);
    // A preset works by setting the program port, so none is described when the layout has no such
    // port and FindFirst answers a negative index.
    for (size_t p = 0; p < layout.programNames.size() && programPort >= 0; p++)
    {
        text += "\n" + Iri(PluginPresetUri(info.pluginId, int(p))) + "\n    a pset:Preset ;\n    lv2:appliesTo " +
                uri + " ;\n    rdfs:label " + TurtleString(layout.programNames[p]) +
                " ;\n    lv2:port [ lv2:symbol \"program\" ; pset:value " + std::to_string(p) + " ]";
        // Every parameter's value in the program beside it: a host that
        // applies the preset shows and saves what the program plays.
        for (const CPluginPort& port : layout.ports)
        {
            if (port.kind != PluginPortKind::parameter)
                continue;
            // A port may hold fewer values than there are programs: with two values, the third
            // program (p = 2) takes the port's default.
            const float value = p < port.programValues.size() ? port.programValues[p] : port.deflt;
            text += " ,\n        [ lv2:symbol " + TurtleString(port.symbol) + " ; pset:value " + TurtleNumber(value) + " ]";
        }
        text += " .\n";
    }
    return text;
}
