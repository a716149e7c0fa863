// CModuleContents: the components of one module by array position, and the
// module's links. The walks over the contents and the contents record are
// added by the module's own files.
#pragma once
#include "platform/base/Collections.h"

class CInst;
class CInstCustom;
class CLink;

// Owned by exactly one module; main thread.
class CModuleContents
{
public:
    explicit CModuleContents(CInstCustom* pOwner) : m_owner(pOwner) {}
    // Deletes every component in array order (each takes its links with
    // it), then every link left in the list.
    ~CModuleContents();
    CModuleContents(const CModuleContents&) = delete;
    CModuleContents& operator=(const CModuleContents&) = delete;

    CInstCustom* GetOwner() const { return m_owner; }

    // Appends and gives the component its array position. A null entry
    // (a component that could not be made) keeps its place empty.
    void AddInstance(CInst* pInst);
    bool ContainsInst(const CInst* pInst) const;
    int GetInstCount() const { return m_insts.GetSize(); }
    // Null outside the array.
    CInst* GetInstAt(int position) const;

    void AddLink(CLink* pLink);
    // Takes the link out of the list without deleting it.
    void RemoveLink(CLink* pLink);
    bool ContainsLink(const CLink* pLink) const;
    int GetLinkCount() const { return m_links.GetSize(); }
    CLink* GetLinkAt(int index) const;

private:
    CInstCustom* m_owner;
    CObArray m_links;       // CLink, owned
    CObArray m_insts;       // CInst, owned; entry i has array position i
};
