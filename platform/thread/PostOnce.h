// CPostOnce: work for the main thread that any thread may ask for as often
// as it likes, with at most one post of it waiting at a time, and none
// running once its owner is gone. Posting itself is PostToMainThread's.
#pragma once
#include <atomic>
#include <functional>
#include <memory>

// The owner keeps one as a member and names the work at construction, a
// call on itself that takes whatever the askers left (the latest size, the
// queued changes). Asks made while a post waits join it; an ask made while
// the work runs posts again, since the work may already have taken what it
// found. The work runs like any posted work: if it serves a nested loop (a
// message box), a post made meanwhile may run inside it.
//
// Cancel, or destruction, on the main thread: a post still queued then
// does nothing, and so do later asks. Destroyed elsewhere, the owner sees
// to it that no post of it can run meanwhile, as with any posted work.
class CPostOnce
{
public:
    explicit CPostOnce(std::function<void()> work);
    ~CPostOnce();
    CPostOnce(const CPostOnce&) = delete;
    CPostOnce& operator=(const CPostOnce&) = delete;

    // Any thread; posts the work unless a post of it already waits.
    void Post();
    // The owner's destructor calls it first, before it takes apart what
    // the work uses: asks that arrive meanwhile (from a plug-in's threads,
    // say) then post nothing.
    void Cancel();

private:
    struct CShared
    {
        std::function<void()> work;
        std::atomic<bool> posted{ false };
        std::atomic<bool> cancelled{ false };
    };
    static void Run(const std::weak_ptr<CShared>& weak);

    // Never replaced while the owner lives, so that asks from other
    // threads read it safely; posted work holds it weakly.
    std::shared_ptr<CShared> m_shared;
};
