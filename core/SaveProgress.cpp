// CSaveProgress: attaching to the engine, stepping with optional pumping of
// the main loop, the bar and the count of a module tree.
#include "core/SaveProgress.h"

#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"

#include <algorithm>

CSaveProgress::CSaveProgress(CSynth* pSynth, int total) : m_total(total), m_pSynth(pSynth)
{
    // A caller's total of 1 or more is taken as it is, without walking the tree.
    if (m_total < 1)
    {
        CInstCustom* pRoot = pSynth ? pSynth->GetCurrentModule() : nullptr;
        // The current module may be nested, so climb to the outermost one; counting from the
        // nested one would give too small a total.
        while (pRoot && pRoot->GetParent())
            pRoot = pRoot->GetParent();
        int modules = 0;
        int components = 0;
        CountTree(pRoot, &modules, &components);
        // A root holding three components and one submodule with two more gives 2 + 5 = 7. Without
        // an engine or a current module the total stays 0.
        m_total = modules + components;
    }
    if (m_pSynth)
        m_pSynth->SetSaveProgress(this);
}

CSaveProgress::~CSaveProgress()
{
    // Another tracker may have replaced this one in the meantime; clearing the pointer
    // unconditionally would detach that one.
    if (m_pSynth && m_pSynth->GetSaveProgress() == this)
        m_pSynth->SetSaveProgress(nullptr);
}

void CSaveProgress::Step(bool pump)
{
    m_position = std::min(m_position + 1, m_total);
    // The step is already counted at this point, so a later pumped step moves the bar past the
    // unpumped ones as well.
    if (!pump)
        return;
    // Let the user interface breathe: the cancel button must get through.
    if (IsMainThread())
        RunMainLoopFor(0);
    // m_pBar is read after the main loop has run, so a bar attached or removed by that work is
    // respected.
    if (m_pBar)
        m_pBar->SetPosition(m_position);
}

void CSaveProgress::AttachBar(CProgressBarSink* pBar)
{
    m_pBar = pBar;
    if (m_pBar)
    {
        m_pBar->SetRange(0, m_total);
        m_pBar->SetPosition(0);
    }
}

void CSaveProgress::Complete()
{
    m_position = m_total;
    if (m_pBar)
        m_pBar->SetPosition(m_position);
}

CSynth* CSaveProgress::Detach()
{
    CSynth* pSynth = m_pSynth;
    if (pSynth && pSynth->GetSaveProgress() == this)
        pSynth->SetSaveProgress(nullptr);
    // Forgetting the engine turns the destructor's detaching into a no-op and makes a second
    // Detach answer null.
    m_pSynth = nullptr;
    return pSynth;
}

// Adds to the two counters without resetting them, which the recursion relies on; the first caller
// must set them to zero.
void CSaveProgress::CountTree(CInstCustom* pRoot, int* pModules, int* pComponents)
{
    if (!pRoot)
        return;
    ++*pModules;
    CModuleContents* pContents = pRoot->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (!pInst)
            continue;
        // A submodule is counted by its own call's increment, so it must not be counted here too.
        if (pInst->IsModule())
            CountTree(static_cast<CInstCustom*>(pInst), pModules, pComponents);
        else
            ++*pComponents;
    }
}

CSaveProgress* SaveProgressOf(CSynth* pSynth)
{
    return pSynth ? pSynth->GetSaveProgress() : nullptr;
}
