// The hidden panel parts a module gives itself when the author placed no
// start component: ModuleGuiPart (a front-panel start fed by a hidden
// wireless input, sending its View out through a hidden wireless output)
// and ModulePropertiesPart (a properties start and its "Properties"
// sender). The hidden components and links belong to the part, never to the
// module's contents; they are saved only through the part's record.
#pragma once
#include <cstdint>

class CArchive;
class CInstCustom;
class CInstModStart;
class CInstModStartProps;
class CInstWirelessIn;
class CLink;
class CWirelessSender;

// Owned by its module (at most one of each); main thread only.
class ModuleGuiPart
{
public:
    // Builds the hidden components and links, enabled. Throws
    // CInvalidArgException when a kind or the wireless output class is
    // missing (nothing is left behind).
    explicit ModuleGuiPart(CInstCustom* pModule);
    ~ModuleGuiPart();
    ModuleGuiPart(const ModuleGuiPart&) = delete;
    ModuleGuiPart& operator=(const ModuleGuiPart&) = delete;

    // Always clears the suspended mark.
    void SetEnabled(bool on);
    // Off because the author placed a start of their own.
    void Suspend();
    bool IsEnabled() const { return m_enabled; }
    bool IsSuspended() const { return m_suspended; }

    // Start data; from 61 the receiver position; from 101 the sender's data.
    void Load(CArchive& ar, int version);
    void Save(CArchive& ar);

    CInstModStart* GetStart() const { return m_start; }
    CInstWirelessIn* GetWirelessIn() const { return m_wirelessIn; }
    CWirelessSender* GetWirelessOut() const { return m_wirelessOut; }

private:
    void SwitchOff();
    void Destroy();

    bool m_enabled = true;
    bool m_suspended = false;
    CInstModStart* m_start = nullptr;           // owned
    CInstWirelessIn* m_wirelessIn = nullptr;    // owned
    CWirelessSender* m_wirelessOut = nullptr;   // owned
    CLink* m_inLink = nullptr;                  // owned: wireless in -> start
    CLink* m_outLink = nullptr;                 // owned: start -> wireless out
};

class ModulePropertiesPart
{
public:
    explicit ModulePropertiesPart(CInstCustom* pModule);
    ~ModulePropertiesPart();
    ModulePropertiesPart(const ModulePropertiesPart&) = delete;
    ModulePropertiesPart& operator=(const ModulePropertiesPart&) = delete;

    void SetEnabled(bool on);
    void Suspend();
    bool IsEnabled() const { return m_enabled; }
    bool IsSuspended() const { return m_suspended; }

    // Start data; from 101 the sender's data.
    void Load(CArchive& ar, int version);
    void Save(CArchive& ar);

    CInstModStartProps* GetStart() const { return m_start; }
    CWirelessSender* GetWirelessOut() const { return m_wirelessOut; }

private:
    void SwitchOff();
    void Destroy();

    bool m_enabled = true;
    bool m_suspended = false;
    CInstModStartProps* m_start = nullptr;      // owned
    CWirelessSender* m_wirelessOut = nullptr;   // owned, captioned "Properties"
    CLink* m_link = nullptr;                    // owned: start -> wireless out
};
