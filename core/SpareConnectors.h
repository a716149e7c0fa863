// CSpareConnectors<T>: connectors (inputs or outputs) that a component takes
// off the end of its array (a device component while its driver has fewer
// channels, the Array Builder and Splitter when their trailing links go),
// kept with their links for reuse, and the moves between them and the
// component's own array. What a connector is typed, numbered and labelled as
// stays the component's.
#pragma once
#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <functional>
#include <vector>

class CInstInput;
class CInstOutput;

// Main thread. T is CInstInput or CInstOutput; the owner's array is its
// m_inputs or m_outputs (CObArray of T*). The spares are owned here.
template <class T>
class CSpareConnectors
{
public:
    // Gives a connector that joins the owner's array at index its number
    // (and its place, where the owner keeps one).
    using FPlace = std::function<void(T* pConnector, int index)>;
    // Creates a new connector at the end of the owner's array.
    using FAppendNew = std::function<void()>;
    // The driver's name of channel index.
    using FChannelName = std::function<CString(int index)>;

    CSpareConnectors() = default;
    ~CSpareConnectors();
    CSpareConnectors(const CSpareConnectors&) = delete;
    CSpareConnectors& operator=(const CSpareConnectors&) = delete;

    int GetCount() const { return int(m_spares.size()); }
    T* Get(int index) const { return m_spares[size_t(index)]; }

// ---- General moves
    // Moves the first spare to the end of the array; place numbers (and
    // types) it. There must be a spare.
    void RestoreFirst(CObArray& connectors, const FPlace& place);
    // Moves the array's last connector to the front of the spares.
    void ParkLast(CObArray& connectors);
    // The highest spare position that has links; -1 when none has.
    int LastLinked() const;

// ---- Device channels
    // Every spare up to the last linked one comes back first, in order (a
    // linked spare never stays behind unlinked ones); then spares, or new
    // connectors when none are left, until the array holds channels. Spares
    // come back typed Mono.
    void AddChannelConnectors(CObArray& connectors, int channels, const FPlace& place, const FAppendNew& appendNew);
    // From the last connector back while the array holds more than
    // channels: an unlinked one goes to the front of the spares, a linked
    // one stops the walk (its links and those before it stay).
    void RemoveSpareConnectors(CObArray& connectors, int channels);

    // Mono below channels, Template from it on (set only where it changes).
    static void SetChannelTypes(const CObArray& connectors, int channels);
    // The driver's channel names below channels, "*not applicable" beyond.
    static void SetChannelLabels(const CObArray& connectors, int channels, const FChannelName& channelName);

private:
    std::vector<T*> m_spares;
};

extern template class CSpareConnectors<CInstInput>;
extern template class CSpareConnectors<CInstOutput>;
