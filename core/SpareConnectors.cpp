// CSpareConnectors<T> for inputs (ASIO Out, Array Builder) and outputs (ASIO
// In, Array Splitter): the moves between a component's connectors and its
// spares, and the types and labels that follow a driver's channel count.
#include "core/SpareConnectors.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

namespace
{
const char* const kNotApplicable = "*not applicable";

// The cast is unchecked: the array must hold connectors of type T only.
template <class T>
T* ConnectorAt(const CObArray& connectors, int index)
{
    return static_cast<T*>(connectors[index]);
}

template <class T>
void SetTypeIfChanged(T* pConnector, int type)
{
    if (pConnector->GetType() != type)
        pConnector->SetType(type);
}
}

// Only parked connectors are deleted here; those in a component's array are not this object's to
// free.
template <class T>
CSpareConnectors<T>::~CSpareConnectors()
{
    for (T* pConnector : m_spares)
        delete pConnector;
    m_spares.clear();
}

// Moves the first spare to the end of the array. There must be a spare, and place is told the
// index the connector is about to get, since it runs before the Add.
template <class T>
void CSpareConnectors<T>::RestoreFirst(CObArray& connectors, const FPlace& place)
{
    T* pConnector = m_spares.front();
    m_spares.erase(m_spares.begin());
    place(pConnector, connectors.GetSize());
    connectors.Add(pConnector);
}

template <class T>
void CSpareConnectors<T>::ParkLast(CObArray& connectors)
{
    const int last = connectors.GetSize() - 1;
    T* pConnector = ConnectorAt<T>(connectors, last);
    connectors.RemoveAt(last);
    // Inserting at the front keeps the original order: parking D and then C leaves C, D, and
    // RestoreFirst brings back C before D.
    m_spares.insert(m_spares.begin(), pConnector);
}

template <class T>
int CSpareConnectors<T>::LastLinked() const
{
    int lastLinked = -1;
    for (int i = 0; i < GetCount(); i++)
    {
        if (m_spares[size_t(i)]->GetLinkCount() > 0)
            lastLinked = i;
    }
    return lastLinked;
}

template <class T>
void CSpareConnectors<T>::AddChannelConnectors(CObArray& connectors, int channels, const FPlace& place,
                                               const FAppendNew& appendNew)
{
    // A spare may have been parked with another type, so it is made mono before it is placed.
    const FPlace placeMono = [&place](T* pConnector, int index) {
        SetTypeIfChanged(pConnector, ConnMono);
        place(pConnector, index);
    };
    // Spares up to the last linked one return even beyond the channel count, so no link stays on a
    // parked connector. With a link on spare 2, spares 0 to 2 return, which keeps their order.
    const int lastLinked = LastLinked();
    for (int i = 0; i <= lastLinked; i++)
        RestoreFirst(connectors, placeMono);
    // Unlinked spares are used up before new connectors are made. appendNew must add to this same
    // array, or the loop would not end.
    while (connectors.GetSize() < channels)
    {
        if (!m_spares.empty())
            RestoreFirst(connectors, placeMono);
        else
            appendNew();
    }
}

template <class T>
void CSpareConnectors<T>::RemoveSpareConnectors(CObArray& connectors, int channels)
{
    while (connectors.GetSize() > channels)
    {
        // A linked connector stops the removal and shields those before it. With 8 connectors, 2
        // channels and a link on index 4, indices 7, 6 and 5 are parked and five remain.
        if (ConnectorAt<T>(connectors, connectors.GetSize() - 1)->GetLinkCount() > 0)
            break;
        ParkLast(connectors);
    }
}

// Connectors past the channel count, kept because of a link, become ConnTemplate; with 2 channels
// and five connectors, indices 2 to 4 do.
template <class T>
void CSpareConnectors<T>::SetChannelTypes(const CObArray& connectors, int channels)
{
    for (int i = 0; i < connectors.GetSize(); i++)
        SetTypeIfChanged(ConnectorAt<T>(connectors, i), i < channels ? ConnMono : ConnTemplate);
}

template <class T>
void CSpareConnectors<T>::SetChannelLabels(const CObArray& connectors, int channels, const FChannelName& channelName)
{
    for (int i = 0; i < connectors.GetSize(); i++)
        ConnectorAt<T>(connectors, i)->SetLabel(i < channels ? channelName(i) : CString(kNotApplicable));
}

// The member bodies are defined in this source file, so other sources can link only against these
// two instantiations; a further connector type needs its own line here.
template class CSpareConnectors<CInstInput>;
template class CSpareConnectors<CInstOutput>;
