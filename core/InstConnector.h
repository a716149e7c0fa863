// CInstConnector: what an input and an output connector object share: the
// ordered link list with its position bookkeeping, the owner, the index,
// the label and the geometry and view-chain operations both classes have.
// The two classes themselves are CInstInput and CInstOutput.
#pragma once
#include "core/LinkList.h"
#include "core/ValueTypes.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/base/BlockPool.h"

#include <cstdint>
#include <memory>

class CInst;
class CInstCustom;
class CLink;

// Main thread for everything that changes the list; traffic (triggers,
// pulls) may also run on the threads that dispatch timed events (pooled).
class CInstConnector : public CObject, public CPooledObject
{
public:
    // A link stores its place in each connector's list in one byte (and the
    // link record does too), so a connector holds at most this many links.
    static constexpr int kMaxLinks = 256;
    // A link record names each of its ends by a one-byte connector index,
    // so a component has at most this many connectors on one side; the
    // places that add connectors refuse one more (CInst::CanAddInput).
    static constexpr int kMaxConnectors = 256;

    CInstConnector(const CInstConnector&) = delete;
    CInstConnector& operator=(const CInstConnector&) = delete;

// ---- Links. A position is the link's input position in an input's list and
// its output position in an output's list.
    int GetLinkCount() const { return m_links.GetSize(); }
    // Null outside the list.
    CLink* GetLink(int index) const;
    bool HasLink(const CLink* pLink) const;
    bool CanTakeLink() const { return GetLinkCount() < kMaxLinks; }
    // Appends and answers the length before the append. With renumber every
    // position becomes its index; else with sort the list is ordered by the
    // stored positions; else the new link gets the old length. A full
    // connector refuses with a message and answers -1.
    int AddLink(CLink* pLink, bool renumber, bool sort);
    // Removes the first occurrence and renumbers; answers the new length.
    int RemoveLink(CLink* pLink);
    // Stable order by stored position; the positions themselves stay.
    void SortLinks();
    // Puts a detached link back at its stored position (appended past the
    // end, left alone when it is there already), then renumbers.
    void ReinsertLink(CLink* pLink);

    virtual int GetType() const = 0;

// ---- Owner and place (shared)
    virtual int GetOwnerX();
    virtual int GetOwnerY();
    virtual bool IsOwner(const CInst* pInst);
    // The owner's array position in its module; -1 without an owner.
    virtual int16_t GetOwnerIndex();
    virtual CInst* GetOwner();

// ---- Geometry: grid units
    // Owner position plus offset (link drawing); see each class without owner.
    virtual int GetX() = 0;
    virtual int GetY() = 0;
    // Owner position plus offset (the editor's connector boxes).
    virtual int GetGridX() = 0;
    virtual int GetGridY() = 0;

// ---- View chain and compile collection
    virtual bool QueryWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH) = 0;
    virtual int  L2R_GetMouseCursor(uint32_t passId, float x, float y) = 0;
    virtual Area* R2L_GetViewArea(uint32_t triggerId) = 0;
    virtual void L2R_ViewAreaChanged(uint32_t triggerId) = 0;
    virtual void CollectCompileInsts(uint32_t passId, CObArray* pList) = 0;

    int GetIndex() const { return m_index; }
    // Kept whole (the width of the connector API's short index): an index
    // past kMaxConnectors that slipped past a caller's check still routes
    // right, and the link record refuses to write it.
    void SetIndex(int index) { m_index = static_cast<int16_t>(index); }
    // Empty unless set: most connectors show their kind's name.
    const CString& GetLabel() const;
    void SetLabel(const CString& label);
    // The type before the last SetType; -1 after construction.
    int GetPreviousType() const { return m_previousType; }

protected:
    explicit CInstConnector(CInst* pOwner) : m_pOwner(pOwner) {}

    // The link's position that this side maintains.
    virtual uint8_t GetPosition(const CLink* pLink) const = 0;
    virtual void SetPosition(CLink* pLink, int position) const = 0;
    virtual const char* ClassName() const = 0;

    void Renumber();
    // A copy of the list, for walks that change it themselves.
    CLinkList CopyLinks() const { return m_links; }
    // Calls f(CLink*) for each link in list order, walking by index without
    // copying (traffic allocates nothing), so a callee that changes the list
    // cannot make the walk read freed memory.
    template <class F>
    void ForEachLink(F&& f) const
    {
        for (int i = 0; i < m_links.GetSize(); i++)
            f(GetLink(i));
    }
    uint32_t FreshTriggerId();

    CLinkList m_links;                  // CLink, in link order; not owned here
    CInst* m_pOwner;                    // not owned
    // Null while the label is empty (nearly always): a connector is made
    // per descriptor entry by the hundred thousand in a load.
    std::unique_ptr<CString> m_pLabel;
    int16_t m_previousType = -1;
    int16_t m_index = 0;
};
