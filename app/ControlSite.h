// ROccManager and ROleControlSite: the answers this program gives a hosted
// browser control about its host (the HTML view of the dialog components):
// the host flags, leaving the browser's own context menu alone, and no
// message boxes or help windows of the browser's own. A policy object: the
// HTML view asks it; nothing here hosts a control.
#pragma once
#include <cstdint>
#include <memory>

// The answers, as the host interface's result codes.
constexpr int32_t kSiteOk = 0;           // handled
constexpr int32_t kSiteFalse = 1;        // not handled: the browser does its own
constexpr int32_t kSiteNotImplemented = int32_t(0x80004001u);

// The host information the browser asks for.
struct CDocHostInfo
{
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t doubleClick = 0;
};

// Main thread.
class ROleControlSite
{
public:
    // Bit 1 (value 2) of the flags also swallows the context menu.
    static constexpr uint32_t kNoContextMenuFlag = 2;

    // kSiteOk (menu handled, none shown) with the flag, else kSiteFalse.
    int32_t ShowContextMenu() const;
    // Size 20, the flags and the double-click action; kSiteOk.
    int32_t GetHostInfo(CDocHostInfo& info) const;
    // The browser's own message boxes and help: swallowed (kSiteOk).
    int32_t ShowMessage() const { return kSiteOk; }
    int32_t ShowHelp() const { return kSiteOk; }
    // Show, hide and update of the browser's UI: nothing to do (kSiteOk);
    // every other host question: kSiteNotImplemented.
    int32_t ShowUI() const { return kSiteOk; }
    int32_t HideUI() const { return kSiteOk; }
    int32_t UpdateUI() const { return kSiteOk; }
    int32_t Unanswered() const { return kSiteNotImplemented; }

    // No part of the program changes them: both stay 0.
    uint32_t GetHostFlags() const { return m_hostFlags; }
    uint32_t GetDoubleClick() const { return m_doubleClick; }

private:
    uint32_t m_hostFlags = 0;
    uint32_t m_doubleClick = 0;
};

// One per process: every hosted control gets a site from it.
class ROccManager
{
public:
    static ROccManager& Instance();
    // A new site for the container; the manager remembers the last one.
    // The container owns the site.
    std::unique_ptr<ROleControlSite> CreateSite(void* pContainer);
    ROleControlSite* GetLastSite() const { return m_pLastSite; }
    void* GetLastContainer() const { return m_pLastContainer; }

private:
    ROleControlSite* m_pLastSite = nullptr;     // not owned
    void* m_pLastContainer = nullptr;           // not owned
};
