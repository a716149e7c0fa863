// Preset Manager: triggers, program changes, the status and name outputs,
// the parameter lists, registration with module and engine, the record.
#include "components/data/InstPresetManager.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/RecordChecks.h"
#include "platform/base/TextSplit.h"
#include "platform/file/Archive.h"

#include <algorithm>
#include <unordered_set>

namespace
{

// The Name input's text is cut to this on its own trigger.
constexpr int kMaxNameInput = 24;

// Programs are numbered from 0 inside and from 1 in their default names: program 0 becomes
// "Program 1".
CString DefaultProgramName(int program)
{
    CString name;
    name.Format("Program %d", program + 1);
    return name;
}

// Whether target lies downstream of start's output 0, following output-0
// links through components of start's own module.
bool ReachesOverOutputZero(CInst* pStart, CInst* pTarget)
{
    std::vector<CInst*> pending { pStart };
    // The components already queued are remembered so that a loop of links cannot keep the search
    // running forever.
    std::unordered_set<CInst*> seen { pStart };
    while (!pending.empty())
    {
        CInst* pInst = pending.back();
        pending.pop_back();
        CInstOutput* pOutput = pInst->GetOutputCount() > 0 ? pInst->GetOutputAt(0) : nullptr;
        if (pOutput == nullptr)
            continue;
        for (int i = 0; i < pOutput->GetLinkCount(); i++)
        {
            CInstInput* pInput = pOutput->GetLink(i)->GetInput();
            CInst* pNext = pInput ? pInput->GetOwner() : nullptr;
            if (pNext == nullptr || pNext->GetParent() != pStart->GetParent())
                continue;
            // The target is tested before the seen set, and only after the module check: a target
            // in another module is not found even when it is linked directly.
            if (pNext == pTarget)
                return true;
            if (seen.insert(pNext).second)
                pending.push_back(pNext);
        }
    }
    return false;
}

}

CInstPresetManager::CInstPresetManager(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CPresetManagerBase(pSynth, pParent, pSymbol, x, y)
{
    Register();
    AddToRunningList();
    RegisterAfterLoad();
}

CInstPresetManager::~CInstPresetManager()
{
    // Undoes the constructor's registrations, so that module and engine keep no pointer to a
    // destroyed manager.
    Unregister();
    RemoveFromRunningList();
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveAfterLoad(this);
}

CString CInstPresetManager::GetDescription()
{
    return "Drop this into a module to enable preset handling. You can set the number of presets and give each one "
           "a name.\nUse this component to control a set of Preset Parameter components";
}

void CInstPresetManager::Register()
{
    if (GetParent())
        GetParent()->SetPresetManager(this);
    if (CSynth* pSynth = GetSynth())
        pSynth->AddPresetManager(this);
}

void CInstPresetManager::Unregister()
{
    // The module's pointer is cleared only while it still names this manager. If another one has
    // registered since, that one stays in place.
    if (GetParent() && GetParent()->GetOwnPresetManager() == this)
        GetParent()->SetPresetManager(nullptr);
    if (CSynth* pSynth = GetSynth())
        pSynth->RemovePresetManager(this);
}

void CInstPresetManager::StartRunning()
{
    Register();
}

void CInstPresetManager::StopRunning()
{
    CInst::StopRunning();
    Unregister();
}

void CInstPresetManager::Disable()
{
    // A disabled manager is also taken out of module and engine through StopRunning; Enable puts
    // it back through StartRunning.
    CInst::Disable();
    StopRunning();
}

void CInstPresetManager::Enable()
{
    CInst::Enable();
    StartRunning();
}

bool CInstPresetManager::IsLinked(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    return pInput && pInput->GetLinkCount() > 0;
}

void CInstPresetManager::FireFresh(int outIndex)
{
    GetOutputAt(static_cast<short>(outIndex))->L2R_TriggerId(NewTriggerId());
}

CString CInstPresetManager::CurrentName() const
{
    // The bound is the length of the name list, not the program count: the list can be shorter
    // than the count after a load, or longer after the count was lowered.
    return m_currentProgram >= 0 && m_currentProgram < int(m_programNames.size())
               ? m_programNames[size_t(m_currentProgram)]
               : CString();
}

bool CInstPresetManager::StoreCurrentName(const CString& name)
{
    // The current program must not be negative here, since the conversion would turn -1 into a
    // huge index. Callers check HasCurrentProgram first.
    const size_t at = size_t(m_currentProgram);
    // A slot that the list has yet to grow to does not count as changed: with 3 names and current
    // program 5 the list grows to 6, the name is stored and the result is false.
    const bool changed = at < m_programNames.size() && m_programNames[at].Std() != name.Std();
    if (at >= m_programNames.size())
        m_programNames.resize(at + 1);
    m_programNames[at] = name;
    return changed;
}

// ---- Pulls

int CInstPresetManager::R2L_GetInt(uint32_t, int outIndex)
{
    return outIndex == 0 || outIndex == 1 ? m_currentProgram : 0;
}

CString CInstPresetManager::R2L_GetString(uint32_t, int outIndex, void*)
{
    CString text;
    if (outIndex == 0)
    {
        // With 8 programs and program 2 current the text is "PRESET prog=2/7 total=8": the first
        // two numbers are zero-based, the total is not.
        if (m_numPrograms < 1)
            text = "PRESET no programs";
        else
            text.Format("PRESET prog=%d/%d total=%d", m_currentProgram, m_numPrograms - 1, m_numPrograms);
    }
    else if (outIndex == 2)
    {
        text = CurrentName();
    }
    else if (outIndex == 3)
    {
        // The loop runs over the program count, so surplus names are left out and missing or empty
        // ones appear under their default name. The line break goes before every name but the
        // first, which leaves none at the end.
        for (int i = 0; i < m_numPrograms; i++)
        {
            const CString name = i < int(m_programNames.size()) ? m_programNames[size_t(i)] : CString();
            if (i > 0)
                text += "\r\n";
            text += name.IsEmpty() ? DefaultProgramName(i) : name;
        }
    }
    return text;
}

// ---- Triggers

void CInstPresetManager::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // The save input keeps its own last id, so one trigger that reaches input 4 and another input
    // is handled at both. The other inputs share an id: a trigger that reaches inputs 1 and 2 acts
    // at whichever it meets first.
    if (!StoreIfChanged(triggerId, inIndex == 4 ? m_lastSaveTriggerId : m_lastTriggerId))
        return;
    switch (inIndex)
    {
    case 0:
        if (IsLinked(0))
            SetProgramCount();
        break;
    case 1:
        if (IsLinked(1))
        {
            const int program = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
            // A program outside the count, or the one already current, is ignored. This also keeps
            // out -1, which ChangeProgram would take as a request to apply the current program
            // again.
            if (program >= 0 && program < m_numPrograms && program != m_currentProgram)
                ChangeProgram(program, true, true);
        }
        break;
    case 2:
        // Only a program inside the count is named: a current program
        // outside it would index past the list.
        if (IsLinked(2) && HasCurrentProgram())
        {
            const CString name = GetInputConnector(2)->R2L_GetString(NewTriggerId()).Left(kMaxNameInput);
            if (StoreCurrentName(name))
                FireNames();
        }
        break;
    case 3:
    {
        const bool lock = GetInputConnector(3)->R2L_GetBoolean(NewTriggerId());
        // While locked, the parameters change their live value but not their stored program. On
        // the step from locked to unlocked those live values are written into the current program,
        // and the Name input's text is stored with them.
        if (!lock && m_locked)
        {
            GetOutputAt(0)->L2R_SaveCurrentProg();
            if (IsLinked(2) && HasCurrentProgram())
            {
                StoreCurrentName(GetInputConnector(2)->R2L_GetString(NewTriggerId()));
                FireNames();
            }
        }
        // The lock is pushed even when it has not changed, so the parameters behind output 0 end
        // up with the manager's state.
        GetOutputAt(0)->L2R_SetLock(lock);
        m_locked = lock;
        break;
    }
    case 4:
        // An explicit save works under lock too: the parameters' L2R_SaveCurrentProg does not look
        // at the lock.
        GetOutputAt(0)->L2R_SaveCurrentProg();
        if (IsLinked(2) && HasCurrentProgram())
        {
            const CString name = GetInputConnector(2)->R2L_GetString(NewTriggerId());
            // Comparing with CurrentName, which is empty past the end of the list, makes a
            // non-empty name stored there count as a change. StoreCurrentName returns false in
            // that case.
            if (name.Std() != CurrentName().Std())
            {
                StoreCurrentName(name);
                FireNames();
            }
        }
        break;
    case 5:
        if (IsLinked(5))
            SetNames();
        break;
    default:
        break;
    }
}

void CInstPresetManager::SetProgramCount()
{
    const int old = m_numPrograms;
    const int count = GetInputConnector(0)->R2L_GetInt(NewTriggerId());
    // A count outside 1..9999 is refused whole: the previous one stays.
    if (count < 1 || count > kMaxPresetPrograms || count == old)
        return;
    m_numPrograms = count;
    // The name list grows but is not cut when the count drops, so going from 8 programs to 4 and
    // back to 8 brings the old names back.
    if (int(m_programNames.size()) < count)
        m_programNames.resize(size_t(count));
    for (int i = 0; i < count; i++)
    {
        if (m_programNames[size_t(i)].IsEmpty())
            m_programNames[size_t(i)] = DefaultProgramName(i);
    }
    const int before = m_currentProgram;
    // Keeps the current program inside the new count. Lowering the count from 8 to 4 with program
    // 6 current gives program 3, and the change below then makes the parameters load that program.
    m_currentProgram = std::clamp(m_currentProgram, 0, count - 1);
    GetOutputAt(0)->L2R_SetNProgs(count);
    if (m_currentProgram != before)
        ChangeProgram(m_currentProgram, true, true);
    FireFresh(1);
    FireNames();
}

void CInstPresetManager::SetNames()
{
    std::vector<CString> pieces;
    SplitString(GetInputConnector(5)->R2L_GetString(NewTriggerId()), pieces, ",", true, true);
    if (m_programNames.size() < pieces.size())
        m_programNames.resize(pieces.size());
    // Only as many names as there are pieces are replaced: "A,B" on a list of 8 renames the first
    // two and leaves the other six. The program count is not touched, even if the list grows
    // beyond it.
    std::copy(pieces.begin(), pieces.end(), m_programNames.begin());
    FireNames();
}

// Runs the whole switch in a fixed order: suspend, fire output 4, push the program to the
// parameters, fire outputs 1 and 2, fire output 5, resume. Without fire the parameters are still
// switched, but the manager's own triggers are left out. There must be no early return between
// suspend and resume, or the audio would stay suspended.
void CInstPresetManager::ChangeProgram(int program, bool fire, bool redraw)
{
    if (program == -1)
        program = m_currentProgram;
    SuspendForPresets(this, fire);
    // Set before the first trigger, so whatever pulls the program number or name in response
    // already gets the new one.
    m_currentProgram = program;
    // The ids of our own triggers count as seen, so one that loops back
    // into an input changes nothing.
    auto fireOwn = [&](int outIndex)
    {
        // The id is stored before it is sent, because a loop back into an input happens during the
        // call itself.
        m_lastTriggerId = NewTriggerId();
        GetOutputAt(static_cast<short>(outIndex))->L2R_TriggerId(m_lastTriggerId);
    };
    if (fire)
        fireOwn(4);
    // Forced, so the parameters reload their stored values even when the program is the one they
    // already have. A call with -1 depends on this.
    GetOutputAt(0)->L2R_SetCurrentProg(program, true);
    if (fire)
    {
        fireOwn(1);
        fireOwn(2);
        m_lastTriggerId = NewTriggerId();
        FireAfterPresets(this, 5, m_lastTriggerId);
    }
    ResumeAfterPresets(this, fire, redraw);
}

void CInstPresetManager::ApplyInputs()
{
    if (GetSynth() == nullptr)
        return;
    // A count of 1 is the starting value, and also what a record without a stored count leaves in
    // place, so only then is the Count input asked. An input of 8 gives 8; 0 or 10000 leaves 1. A
    // loaded count above 1 takes precedence over the input.
    if (m_numPrograms == 1)
    {
        const int count = GetInputConnector(0)->R2L_GetInt(NewTriggerId());
        m_numPrograms = count > 1 && count <= kMaxPresetPrograms ? count : 1;
    }
    if (m_numPrograms < 1 || m_numPrograms > kMaxPresetPrograms)
        return;
    // The count goes out before the program because a parameter refuses a program beyond what it
    // has storage for.
    GetOutputAt(0)->L2R_SetNProgs(m_numPrograms);
    // A program outside the count is not taken: it would name no program.
    const int program = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    if (program < 0 || program >= m_numPrograms)
        return;
    m_currentProgram = program;
    // Not forced: a parameter already on this program keeps its live value, such as one read from
    // its record, instead of reloading the stored one.
    GetOutputAt(0)->L2R_SetCurrentProg(program, false);
}

void CInstPresetManager::OnOutputLinkChanged(int outIndex)
{
    CInst::OnOutputLinkChanged(outIndex);
    CInstOutput* pOutput = GetOutputAt(0);
    // Only a change at output 0 that leaves at least one link matters: parameters newly linked
    // there have not had the count and the lock yet.
    if (outIndex != 0 || pOutput->GetLinkCount() == 0)
        return;
    pOutput->L2R_SetNProgs(m_numPrograms);
    pOutput->L2R_SetLock(m_locked);
}

int CInstPresetManager::R2L_PresetChange(float, CInst* pSource, int)
{
    auto* pParam = dynamic_cast<CInstPresetBase*>(pSource);
    CSynth* pSynth = GetSynth();
    if (pParam == nullptr || pSynth == nullptr)
        return 0;
    // The value passed in is ignored. Index and value are both asked from the parameter, so they
    // belong to the same entry; a negative index means there is nothing to tell the host.
    const int index = pParam->GetPresetIndex();
    if (index >= 0)
        pSynth->NotifyHostParameter(index, pParam->GetPresetFloat(index));
    return 0;
}

// ---- Lists

std::vector<CInstPresetBase*> CInstPresetManager::Collect()
{
    return CollectPresetParams(GetOutputAt(0));
}

void CInstPresetManager::RebuildLists()
{
    m_stringParams.clear();
    m_presetEntries.clear();
    m_automationEntries.clear();
    std::vector<CInstPresetBase*> sorted;
    // String parameters go into a list of their own and get no indexes, so they do not shift the
    // numbering of the others.
    for (CInstPresetBase* pParam : Collect())
        (pParam->IsStringParameter() ? m_stringParams : sorted).push_back(pParam);
    // The name of each once: an array's name is computed by its inputs.
    std::vector<std::pair<CInstPresetBase*, std::string>> keyed;
    for (CInstPresetBase* pParam : sorted)
        keyed.emplace_back(pParam, pParam->GetPresetText(-1).Std());
    // Sorted by order number first and by name where the numbers are equal, so parameters that
    // share a number, such as the initial -1, still come out by name rather than by link order.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b)
    {
        if (a.first->GetOrder() != b.first->GetOrder())
            return a.first->GetOrder() < b.first->GetOrder();
        return a.second < b.second;
    });
    int presetIndex = 0;
    int automationIndex = 0;
    for (const auto& entry : keyed)
    {
        CInstPresetBase* pParam = entry.first;
        const bool automatable = pParam->IsAutomatable();
        if (!automatable && !pParam->IsStoredInPresets())
            continue;
        const int count = pParam->GetValueCount();
        // The preset index counts the values of every listed parameter, the automation index those
        // of automatable ones only. A stored-only parameter, an automatable array of 4 and an
        // automatable single get preset indexes 0, 1 and 5, and automation indexes -1, 0 and 4.
        pParam->SetIndexes(presetIndex, automatable ? automationIndex : -1);
        // The component is entered once per value, so an index leads straight to its owner;
        // subtracting the owner's first index then gives the entry within it.
        m_presetEntries.insert(m_presetEntries.end(), size_t(count), pParam);
        presetIndex += count;
        if (automatable)
        {
            m_automationEntries.insert(m_automationEntries.end(), size_t(count), pParam);
            automationIndex += count;
        }
    }
}

int CInstPresetManager::CountAutomatableParameters()
{
    int count = 0;
    for (CInstPresetBase* pParam : Collect())
    {
        if (!pParam->IsAutomatable())
            continue;
        const int kind = pParam->GetSymbol() ? pParam->GetSymbol()->m_kindId : 0;
        // An array (409) counts with its entries, a single parameter (189) as one. Other kinds, or
        // a component without a symbol, add nothing.
        if (kind == 409)
            count += pParam->GetValueCount();
        else if (kind == 189)
            count++;
    }
    return count;
}

CInst* CInstPresetManager::FindChildTarget()
{
    CInst* pChildren = GetParent() ? GetParent()->GetPresetChildren() : nullptr;
    // The module's children component is returned only if this manager's output 0 leads to it;
    // otherwise the result is null.
    return pChildren && ReachesOverOutputZero(this, pChildren) ? pChildren : nullptr;
}

// ---- Record

void CInstPresetManager::SaveData(CArchive& ar)
{
    // Names beyond the program count are not saved, and a list shorter than the count is saved at
    // its own length, so the name count in the record may differ from the program count written
    // last.
    const int32_t count = std::min<int32_t>(int32_t(m_programNames.size()), m_numPrograms);
    ar << std::max<int32_t>(count, 0);
    for (int i = 0; i < count; i++)
        ar << m_programNames[size_t(i)];
    ar << m_locked << m_numPrograms;
}

void CInstPresetManager::LoadData(CArchive& ar, int version)
{
    int32_t count = 0;
    ar >> count;
    // Checked before the vector is allocated, so a damaged count cannot ask for a huge list.
    CheckCountWithin(ar, count, kMaxPresetPrograms, 1, "preset program names", GetParent());
    std::vector<CString> names(static_cast<size_t>(count));
    for (CString& name : names)
        ar >> name;
    // The names replace the old list only once they have been read in full.
    m_programNames = std::move(names);
    // Fields were appended as the record version rose, so an older record ends early and the
    // members keep their present values. The reading order must match SaveData.
    if (version > 23)
        ar >> m_locked;
    if (version > 63)
    {
        int32_t programs = 0;
        ar >> programs;
        // A count the manager would never take (a huge one would make the
        // name list output endless) fails the record.
        CheckCountWithin(ar, programs, kMaxPresetPrograms, 0, "preset program count", GetParent());
        m_numPrograms = programs;
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPresetManager", &CreateInst<CInstPresetManager> },   // 190
};
}

void RegisterPresetManagerKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
