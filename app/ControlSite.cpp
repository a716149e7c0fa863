// The host answers of ROleControlSite and the site maker.
#include "app/ControlSite.h"

int32_t ROleControlSite::ShowContextMenu() const
{
    // The flags start at 0, which gives kSiteFalse and leaves the browser its own menu.
    return (m_hostFlags & kNoContextMenuFlag) != 0 ? kSiteOk : kSiteFalse;
}

int32_t ROleControlSite::GetHostInfo(CDocHostInfo& info) const
{
    info.size = 20;
    info.flags = m_hostFlags;
    info.doubleClick = m_doubleClick;
    return kSiteOk;
}

ROccManager& ROccManager::Instance()
{
    static ROccManager s_manager;
    return s_manager;
}

std::unique_ptr<ROleControlSite> ROccManager::CreateSite(void* pContainer)
{
    auto pSite = std::make_unique<ROleControlSite>();
    // Both pointers are only remembered. Destroying the site does not clear them, so they may
    // outlast what they point to.
    m_pLastContainer = pContainer;
    m_pLastSite = pSite.get();
    return pSite;
}
