// CWirelessSender: what the core needs of a wireless output (the sending end
// of a link without wires). The class itself lives with the data components
// (components/data/InstWirelessOut.*); the core makes hidden senders through
// the factory (type id 401) and reaches them only through this interface.
#pragma once
#include "core/Inst.h"

#include <vector>

class CInstWirelessIn;

// Main thread for structure (linking, relinking, loading); the pushes it
// forwards run wherever their trigger runs.
class CWirelessSender : public CInst
{
public:
    static constexpr int kPlainTypeId = 401;        // "Wireless Output"
    static constexpr int kModuleTypeId = 419;       // "Module Wireless Output"

    using CInst::CInst;

    // r's output 0 has input 0's type and r's caption equals ours.
    virtual bool MatchesReceiver(CInstWirelessIn* pReceiver) = 0;
    // The other sender has the same input 0 type and caption; false for null.
    virtual bool MatchesSender(CWirelessSender* pOther) = 0;
    virtual bool MatchesChannel(int type, const CString& label) = 0;
    // Appends when it matches.
    virtual bool AddReceiver(CInstWirelessIn* pReceiver) = 0;
    // Inserts at position when it matches (negative: 0; past the end: appends).
    // A stopped receiver that starts again returns through it.
    virtual bool InsertReceiver(CInstWirelessIn* pReceiver, int16_t position) = 0;
    // A receiver that stops running leaves the list but still lists this
    // sender: the sender keeps it aside, so that whichever end goes first
    // can still drop the link from both sides.
    virtual void RemoveReceiver(CInstWirelessIn* pReceiver) = 0;
    // Every receiver, running or stopped, drops this sender; both lists are
    // emptied.
    virtual void RemoveAllReceivers() = 0;
    virtual void GetReceivers(CObArray& list) = 0;
    virtual int GetReceiverCount() = 0;
    // Full search below the search root, then every receiver records us.
    virtual void RelinkReceivers() = 0;
    // The receiver paths read from a file become receivers (after a load).
    // Each path that fails appends its message to failures (the caller
    // reports them) and ends in a full relink.
    virtual void ResolveLoadedReceivers(std::vector<CString>& failures) = 0;
    // Restacks one receiver (views drawn later lie on top).
    virtual void MoveReceiver(CInstWirelessIn* pReceiver, int16_t position) = 0;
    virtual void RenumberReceivers() = 0;
    // Type id 419: the module holding it is the transmitter.
    virtual bool IsModuleWirelessOut() = 0;

// Overrides of CInst
    bool IsWirelessOut() override { return true; }
    // The base picture, then the wireless mark, green while a receiver is
    // linked.
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;

    // The module whose subtree the sender reaches: its module, or that
    // module's parent for a module sender; null when there is none.
    CInstCustom* GetSearchRoot();

private:
    friend void UnlinkWireless(CWirelessSender* pSender, CInstWirelessIn* pReceiver);
    // Off the running and the stopped receivers, without telling the
    // receiver: only UnlinkWireless calls it.
    virtual void ForgetReceiver(CInstWirelessIn* pReceiver) = 0;
};

// The one way a wireless link ends: the receiver leaves the sender's lists
// and the sender leaves the receiver's list together, so that neither end
// can call the other after that one is deleted. Null ends do nothing.
void UnlinkWireless(CWirelessSender* pSender, CInstWirelessIn* pReceiver);
