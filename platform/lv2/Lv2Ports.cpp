// Reading and checking an LV2 plug-in's port descriptions.
#include "platform/lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// Builds an Lv2PortLayout from a plug-in's description and maps control values between 0 to 1 and
// the port's own units. ReadPortLayout first has CheckIndexes prove the numbering, then takes the
// ports in index order through ClassifyPort and AddToLists, and last makes one CLv2ControlScale
// for each control input. The first failure stops the reading and leaves its reason in error. In a
// scale, PortValue picks the allowed value, and Step and Stops convert such values back with
// Normalised.
std::string NodeText(const LilvNode* pNode)
{
    return pNode ? std::string(lilv_node_as_string(pNode)) : std::string();
}

// Takes float and integer nodes; a missing node or one of another type gives the fallback.
float NodeFloat(const LilvNode* pNode, float fallback)
{
    return (pNode && (lilv_node_is_float(pNode) || lilv_node_is_int(pNode))) ? lilv_node_as_float(pNode) : fallback;
}

// The index statement's own text as a number below count, or -1. The text
// is read here, not through lilv's int: that one wraps values past 2^31.
long long IndexBelow(const LilvNode* pIndex, size_t count)
{
    if (!pIndex || !lilv_node_is_int(pIndex))
        return -1;
    const std::string text = lilv_node_as_string(pIndex);
    // At most nine digits keeps std::stoll from throwing on overflow, and the digit test refuses
    // signs, so "-1" and "+3" both fail.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const long long value = std::stoll(text);
    return value < (long long)count ? value : -1;
}

// Every lv2:port of the description must carry one index no other port has,
// below the number of ports: then the indexes are 0 to count - 1. lilv sizes
// its port table by the largest index it meets (a lying index of 4e9 makes
// it write through a failed allocation) and drops the ports of a description
// with gaps, so all of it is checked on the statements before lilv is asked
// for a port.
bool CheckIndexes(CLv2World& world, const LilvPlugin* pPlugin, std::string& error)
{
    // Asking for a value makes lilv read the plug-in's own description, but
    // not its ports.
    LilvNodes* pPorts = lilv_plugin_get_value(pPlugin, world.Node(LV2_CORE__port));
    const size_t count = pPorts ? lilv_nodes_size(pPorts) : 0;
    // The indexes met so far; a failed insert reveals a duplicate.
    std::set<long long> seen;
    bool ok = true;
    LILV_FOREACH(nodes, it, pPorts)
    {
        const LilvNode* pPort = lilv_nodes_get(pPorts, it);
        LilvNodes* pIndexes = lilv_world_find_nodes(world.GetWorld(), pPort, world.Node(LV2_CORE__index), nullptr);
        const size_t statements = pIndexes ? lilv_nodes_size(pIndexes) : 0;
        const LilvNode* pIndex = statements ? lilv_nodes_get_first(pIndexes) : nullptr;
        const long long index = IndexBelow(pIndex, count);
        // No index statement and several are both refused here, so the next branch can read pIndex
        // without a null test.
        if (statements != 1 || (pIndex && !lilv_node_is_int(pIndex)))
        {
            error = "a port has no valid index";
            ok = false;
        }
        else if (index < 0)
        {
            // With 3 ports the indexes 0, 1 and 3 end here, because 3 is not below 3.
            error = std::string("the port index ") + lilv_node_as_string(pIndex) + " does not fit the plug-in's " +
                    std::to_string(count) + " ports";
            ok = false;
        }
        else if (!seen.insert(index).second)
        {
            error = "two ports share the index " + std::to_string(index);
            ok = false;
        }
        // Freed only now because pIndex points into this collection and the error text above still
        // reads it.
        lilv_nodes_free(pIndexes);
        if (!ok)
            break;
    }
    lilv_nodes_free(pPorts);
    // Distinct indexes, each below the count, are 0 to count - 1 when there
    // are count of them; lilv still drops ports it cannot read (a bad symbol).
    if (ok && lilv_plugin_get_num_ports(pPlugin) != count)
    {
        error = "the plug-in's ports cannot be read";
        ok = false;
    }
    return ok;
}

std::string UnitSymbol(CLv2World& world, const LilvPlugin* pPlugin, const LilvPort* pPort)
{
    LilvNodes* pUnits = lilv_port_get_value(pPlugin, pPort, world.Node(LV2_UNITS__unit));
    std::string symbol;
    if (pUnits && lilv_nodes_size(pUnits) > 0)
    {
        const LilvNode* pUnit = lilv_nodes_get_first(pUnits);
        // The unit is itself a node with a symbol of its own, so this is a second lookup. A unit
        // without a symbol leaves the text empty.
        if (LilvNode* pSymbol = lilv_world_get(world.GetWorld(), pUnit, world.Node(LV2_UNITS__symbol), nullptr))
        {
            symbol = lilv_node_as_string(pSymbol);
            lilv_node_free(pSymbol);
        }
    }
    lilv_nodes_free(pUnits);
    return symbol;
}

void ReadControl(CLv2World& world, const LilvPlugin* pPlugin, const LilvPort* pPort, Lv2Port& port)
{
    LilvNode* pDef = nullptr;
    LilvNode* pMin = nullptr;
    LilvNode* pMax = nullptr;
    lilv_port_get_range(pPlugin, pPort, &pDef, &pMin, &pMax);
    port.m_min = NodeFloat(pMin, 0.0f);
    port.m_max = NodeFloat(pMax, 1.0f);
    // Without a stated default the port starts at its minimum, so m_min must be set first.
    port.m_default = NodeFloat(pDef, port.m_min);
    // One endpoint that is not finite replaces both: a minimum of 5 with an infinite maximum
    // becomes 0 to 1. The scale's arithmetic needs finite ends.
    if (!std::isfinite(port.m_min) || !std::isfinite(port.m_max))
        port.m_min = 0.0f, port.m_max = 1.0f;
    if (!std::isfinite(port.m_default))
        port.m_default = port.m_min;
    lilv_node_free(pDef);
    lilv_node_free(pMin);
    lilv_node_free(pMax);
    port.m_unit = UnitSymbol(world, pPlugin, pPort);
    port.m_toggled = lilv_port_has_property(pPlugin, pPort, world.Node(LV2_CORE__toggled));
    port.m_integer = lilv_port_has_property(pPlugin, pPort, world.Node(LV2_CORE__integer));
    port.m_enumeration = lilv_port_has_property(pPlugin, pPort, world.Node(LV2_CORE__enumeration));
    if (LilvScalePoints* pPoints = lilv_port_get_scale_points(pPlugin, pPort))
    {
        LILV_FOREACH(scale_points, it, pPoints)
        {
            const LilvScalePoint* pPoint = lilv_scale_points_get(pPoints, it);
            port.m_scalePoints.emplace_back(NodeFloat(lilv_scale_point_get_value(pPoint), 0.0f),
                                            NodeText(lilv_scale_point_get_label(pPoint)));
        }
        lilv_scale_points_free(pPoints);
    }
}

// True means the port can be kept, not that it is served: an optional port of an unknown type
// passes with m_kind still Unconnected. The symbol must be set beforehand, as the error text names
// it.
bool ClassifyPort(CLv2World& world, const LilvPlugin* pPlugin, const LilvPort* pPort, Lv2Port& port,
                  std::string& error)
{
    const bool input = lilv_port_is_a(pPlugin, pPort, world.Node(LV2_CORE__InputPort));
    const bool output = lilv_port_is_a(pPlugin, pPort, world.Node(LV2_CORE__OutputPort));
    const bool optional = lilv_port_has_property(pPlugin, pPort, world.Node(LV2_CORE__connectionOptional));
    // A port must have exactly one direction; one with neither or both is treated like an unknown
    // type.
    if (input != output)
    {
        if (lilv_port_is_a(pPlugin, pPort, world.Node(LV2_CORE__AudioPort)))
            port.m_kind = input ? Lv2PortKind::AudioIn : Lv2PortKind::AudioOut;
        else if (lilv_port_is_a(pPlugin, pPort, world.Node(LV2_CORE__ControlPort)))
        {
            port.m_kind = input ? Lv2PortKind::ControlIn : Lv2PortKind::ControlOut;
            ReadControl(world, pPlugin, pPort, port);
        }
        else if (lilv_port_is_a(pPlugin, pPort, world.Node(LV2_ATOM__AtomPort)))
        {
            port.m_kind = input ? Lv2PortKind::AtomIn : Lv2PortKind::AtomOut;
            port.m_midi = lilv_port_supports_event(pPlugin, pPort, world.Node(LV2_MIDI__MidiEvent));
            port.m_timePosition = input && lilv_port_supports_event(pPlugin, pPort, world.Node(LV2_TIME__Position));
        }
        // The kind starts as Unconnected, so any other value shows that a branch above matched.
        if (port.m_kind != Lv2PortKind::Unconnected)
            return true;
    }
    if (optional)
        return true;
    error = "the port \"" + port.m_symbol + "\" has a type this host cannot serve";
    return false;
}

// Files the port's index under its kind. Since ports arrive in index order, "first" means lowest
// index: with atom inputs 2 (no MIDI), 5 and 7 (both MIDI), m_midiIn becomes 2, then 5, and 7
// changes nothing.
void AddToLists(Lv2PortLayout& layout, const Lv2Port& port)
{
    switch (port.m_kind)
    {
    case Lv2PortKind::AudioIn: layout.m_audioIns.push_back(port.m_index); break;
    case Lv2PortKind::AudioOut: layout.m_audioOuts.push_back(port.m_index); break;
    case Lv2PortKind::ControlIn: layout.m_controlIns.push_back(port.m_index); break;
    case Lv2PortKind::ControlOut: layout.m_controlOuts.push_back(port.m_index); break;
    case Lv2PortKind::AtomIn:
        // The first atom input that takes MIDI is fed; else the first one.
        if (layout.m_midiIn < 0 || (port.m_midi && !layout.m_midiInTakesMidi))
        {
            layout.m_midiIn = int(port.m_index);
            layout.m_midiInTakesMidi = port.m_midi;
        }
        break;
    case Lv2PortKind::AtomOut:
        if (port.m_midi && layout.m_midiOut < 0)
            layout.m_midiOut = int(port.m_index);
        break;
    case Lv2PortKind::Unconnected: break;
    }
}
}

bool ReadPortLayout(CLv2World& world, const LilvPlugin* pPlugin, Lv2PortLayout& layout, std::string& error)
{
    // Clears results of an earlier call. After a failure further down, layout may hold the ports
    // read so far, so use it only when the result is true.
    layout = Lv2PortLayout();
    // Must come before the port calls below, which make lilv build its port table.
    if (!CheckIndexes(world, pPlugin, error))
        return false;
    const uint32_t count = lilv_plugin_get_num_ports(pPlugin);
    for (uint32_t i = 0; i < count; i++)
    {
        const LilvPort* pPort = lilv_plugin_get_port_by_index(pPlugin, i);
        if (!pPort)
        {
            error = "the port " + std::to_string(i) + " is missing";
            return false;
        }
        Lv2Port port;
        port.m_index = i;
        port.m_symbol = NodeText(lilv_port_get_symbol(pPlugin, pPort));
        if (LilvNode* pName = lilv_port_get_name(pPlugin, pPort))
        {
            port.m_name = lilv_node_as_string(pName);
            lilv_node_free(pName);
        }
        if (!ClassifyPort(world, pPlugin, pPort, port, error))
            return false;
        // Has to run before the move on the next line, which takes the port's contents.
        AddToLists(layout, port);
        layout.m_ports.push_back(std::move(port));
    }
    // An index serves directly as a position in m_ports because the loop pushed exactly one port
    // for each index. The scales follow m_controlIns in order, so both share positions.
    for (uint32_t index : layout.m_controlIns)
        layout.m_controlScales.emplace_back(layout.m_ports[index]);
    return true;
}

// ---- CLv2ControlScale

CLv2ControlScale::CLv2ControlScale(const Lv2Port& port) : m_min(port.m_min), m_max(port.m_max)
{
    // Tested first, so a toggled port stays a toggle even if it is also marked integer or
    // enumeration.
    if (port.m_toggled)
    {
        m_kind = Kind::toggle;
        m_points = { std::min(m_min, m_max), std::max(m_min, m_max) };
        return;
    }
    if (port.m_enumeration)
    {
        for (const auto& point : port.m_scalePoints)
        {
            // Points outside the range are dropped: for 0 to 2, the points 0, 1, 2 and 5 leave 0,
            // 1 and 2.
            if (std::isfinite(point.first) && point.first >= std::min(m_min, m_max) &&
                point.first <= std::max(m_min, m_max))
                m_points.push_back(point.first);
        }
        // std::unique removes only neighbouring equals, so the sort must come first. Step also
        // relies on this order to find the next point.
        std::sort(m_points.begin(), m_points.end());
        m_points.erase(std::unique(m_points.begin(), m_points.end()), m_points.end());
        // An enumeration with no usable point falls through to the integer test. Steps with an
        // empty m_points therefore stands for whole numbers, which the other methods check.
        if (!m_points.empty())
        {
            m_kind = Kind::steps;
            return;
        }
    }
    // An integer range with no whole number in it stays continuous.
    if (port.m_integer && std::ceil(std::min(m_min, m_max)) <= std::floor(std::max(m_min, m_max)))
        m_kind = Kind::steps;
}

float CLv2ControlScale::PortValue(double value) const
{
    // A value that is not finite counts as 0, as std::clamp would let NaN through.
    const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    // Widening to double keeps the subtraction from overflowing on very wide float ranges.
    const float raw = float(m_min + v * (double(m_max) - m_min));
    const float low = std::min(m_min, m_max), high = std::max(m_min, m_max);
    if (m_kind == Kind::toggle)
        return v >= 0.5 ? m_max : m_min;
    // Clamping after rounding keeps the result whole and in range: for 0.2 to 3, the value 0 gives
    // raw 0.2, which rounds to 0 and is lifted to 1. The constructor made sure that the range
    // holds a whole number.
    if (m_kind == Kind::steps && m_points.empty())
        return std::clamp(std::round(raw), std::ceil(low), std::floor(high));
    if (m_kind == Kind::steps)
    {
        float nearest = m_points.front();
        for (float point : m_points)
        {
            // The strict comparison keeps the lower point on a tie: raw 5 between 0 and 10 gives
            // 0.
            if (std::fabs(point - raw) < std::fabs(nearest - raw))
                nearest = point;
        }
        return nearest;
    }
    return std::clamp(raw, low, high);
}

double CLv2ControlScale::Normalised(float portValue) const
{
    const double span = double(m_max) - m_min;
    // In a range of 20 to 220, the port value 70 gives 50 / 200 = 0.25. The span test also
    // prevents a division by zero.
    return span > 0.0 && std::isfinite(portValue) ? std::clamp((portValue - m_min) / span, 0.0, 1.0) : 0.0;
}

double CLv2ControlScale::Step(double value, int direction) const
{
    if (m_kind == Kind::continuous)
        return CParamScale::Step(value, direction);
    // Goes to the end that direction names, whatever the current value is; here and below, a
    // direction of 0 counts as down.
    if (m_kind == Kind::toggle)
        return direction > 0 ? Normalised(m_max) : Normalised(m_min);
    const float now = PortValue(value);
    if (m_points.empty())
    {
        const float low = std::ceil(std::min(m_min, m_max)), high = std::floor(std::max(m_min, m_max));
        // On a range of 0 to 4, the value 0.5 is 2, and one step up gives 3, returned as 0.75. At
        // either end the value stays put.
        return Normalised(std::clamp(now + (direction > 0 ? 1.0f : -1.0f), low, high));
    }
    // Exact float comparison works because PortValue returns an element of m_points unchanged, so
    // the search finds it. With points 0, 1 and 4, stepping up from 1 gives 4 and stepping down
    // gives 0.
    const auto at = std::find(m_points.begin(), m_points.end(), now);
    if (direction > 0)
        return Normalised(std::next(at) != m_points.end() ? *std::next(at) : *at);
    return Normalised(at != m_points.begin() ? *std::prev(at) : *at);
}

std::vector<double> CLv2ControlScale::Stops() const
{
    std::vector<double> stops;
    if (m_kind == Kind::continuous)
        return stops;
    if (!m_points.empty())
    {
        for (float point : m_points)
            stops.push_back(Normalised(point));
    }
    else
    {
        const float low = std::ceil(std::min(m_min, m_max)), high = std::floor(std::max(m_min, m_max));
        // A range of 0 to 255 has a difference of 255 and gets its 256 stops; 0 to 256 gets none.
        // The kind remains steps, so Snap and Step still use whole numbers.
        if (high - low >= kMostStops)
            return stops;
        for (float whole = low; whole <= high; whole += 1.0f)
            stops.push_back(Normalised(whole));
    }
    return stops;
}
