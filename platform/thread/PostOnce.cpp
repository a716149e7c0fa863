// CPostOnce: one waiting post at a time, dropped once its owner is gone.
#include "platform/thread/PostOnce.h"

#include "platform/thread/MainLoop.h"

#include <utility>

CPostOnce::CPostOnce(std::function<void()> work) : m_shared(std::make_shared<CShared>())
{
    m_shared->work = std::move(work);
}

CPostOnce::~CPostOnce()
{
    Cancel();
}

void CPostOnce::Post()
{
    if (m_shared->cancelled.load() || m_shared->posted.exchange(true))
        return;
    std::weak_ptr<CShared> weak = m_shared;
    PostToMainThread([weak]() { Run(weak); });
}

void CPostOnce::Cancel()
{
    m_shared->cancelled.store(true);
}

void CPostOnce::Run(const std::weak_ptr<CShared>& weak)
{
    // Held through the run: work that destroys its owner (and so this
    // object) does not free the function it is running in.
    const std::shared_ptr<CShared> shared = weak.lock();
    if (!shared || shared->cancelled.load())
        return;
    // Cleared before the work takes what was asked for: an ask made
    // meanwhile posts again rather than joining a run that missed it.
    shared->posted.store(false);
    shared->work();
}
