// CSynth's component event lists: the After Load triggers, the key
// listeners, and the document folder that relative file names start from.
#include "audio/Synth.h"

#include "core/Inst.h"
#include "core/InstOutput.h"
#include "settings/AppFolders.h"
#include "settings/ProcessFlags.h"

#include <algorithm>

namespace
{
template <class T>
void AddOnce(std::vector<T*>& list, T* p)
{
    if (p != nullptr && std::find(list.begin(), list.end(), p) == list.end())
        list.push_back(p);
}

// A listener may add or remove listeners while it is called: the walk runs
// over a copy and skips whoever left meanwhile.
void CallKeyListeners(const std::vector<CKeyListener*>& list, int keyCode, int repeatCount, int flags)
{
    const std::vector<CKeyListener*> copy = list;
    for (CKeyListener* pListener : copy)
    {
        if (std::find(list.begin(), list.end(), pListener) != list.end())
            pListener->OnKey(keyCode, repeatCount, flags);
    }
}
}

void CSynth::AddAfterLoadTrigger(CInst* pInst)
{
    AddOnce(m_afterLoadTriggers, pInst);
}

void CSynth::RemoveAfterLoadTrigger(CInst* pInst)
{
    std::erase(m_afterLoadTriggers, pInst);
}

bool CSynth::HasAfterLoadTrigger(CInst* pInst) const
{
    return std::find(m_afterLoadTriggers.begin(), m_afterLoadTriggers.end(), pInst) != m_afterLoadTriggers.end();
}

void CSynth::FireAfterLoad()
{
    CGlobalAudioLock lock;
    const std::vector<CInst*> copy = m_afterLoadTriggers;
    for (CInst* pInst : copy)
    {
        // A trigger sent by one may delete another (a module emptied).
        if (!HasAfterLoadTrigger(pInst) || pInst->GetOutputCount() == 0)
            continue;
        pInst->GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }
}

void CSynth::AddKeyDownInst(CKeyListener* pListener)
{
    AddOnce(m_keyDownListeners, pListener);
}

void CSynth::RemoveKeyDownInst(CKeyListener* pListener)
{
    std::erase(m_keyDownListeners, pListener);
}

void CSynth::AddKeyUpInst(CKeyListener* pListener)
{
    AddOnce(m_keyUpListeners, pListener);
}

void CSynth::RemoveKeyUpInst(CKeyListener* pListener)
{
    std::erase(m_keyUpListeners, pListener);
}

void CSynth::OnKeyDown(int keyCode, int repeatCount, int flags)
{
    CGlobalAudioLock lock;
    CallKeyListeners(m_keyDownListeners, keyCode, repeatCount, flags);
}

void CSynth::OnKeyUp(int keyCode, int repeatCount, int flags)
{
    CGlobalAudioLock lock;
    CallKeyListeners(m_keyUpListeners, keyCode, repeatCount, flags);
}

CString CSynth::GetDocumentFolder() const
{
    if (IsApplicationMode() && !GetAppPath().IsEmpty())
        return GetAppFolder();
    if (!m_documentPath.IsEmpty())
        return GetFolderOfPath(m_documentPath);
    return GetInstallFolder();
}

void CSynth::SetDocumentPath(const CString& path)
{
    m_documentPath = path;
}
