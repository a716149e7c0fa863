// Preset Parameter, Preset Parameter Array and Preset String: per-program
// storage, the value inputs, the manager's pushes, host automation and the
// saved records.
#include "components/data/InstPresetParams.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"

#include <algorithm>

namespace
{

// The most entries an array record may claim; the bytes left bound it too.
constexpr long long kMaxArrayEntries = 1 << 24;

// Sets the process-wide external-change flag for the length of a host's
// change.
class CExternalChangeScope
{
public:
    CExternalChangeScope() { SetExternalChange(true); }
    // Clears the flag on every way out of the scope. It sets false rather than the earlier state,
    // so scopes must not nest: the end of an inner one would clear the flag for the outer one.
    ~CExternalChangeScope() { SetExternalChange(false); }
    CExternalChangeScope(const CExternalChangeScope&) = delete;
    CExternalChangeScope& operator=(const CExternalChangeScope&) = delete;
};

// The record's program count: a damaged count fails the load before
// anything is allocated for it.
int32_t ReadProgramCount(CArchive& ar, int minBytes, CInst* pInst)
{
    int32_t count = 0;
    ar >> count;
    // minBytes is the least one program takes in the record: 4 for a float, 1 for a string.
    CheckCountWithin(ar, count, kMaxPresetPrograms, minBytes, "preset program count", pInst->GetParent());
    return count;
}

}

// ---- CInstPreset ----

CInstPreset::CInstPreset(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPresetBase(pSynth, pParent, pSymbol, x, y)
{
}

CString CInstPreset::GetPresetText(int)
{
    return GetInputConnector(2)->R2L_GetString(NewTriggerId());
}

CString CInstPreset::GetPresetDisplayText(int)
{
    return GetInputConnector(3)->R2L_GetString(NewTriggerId());
}

CString CInstPreset::GetPresetLabelText(int)
{
    return GetInputConnector(4)->R2L_GetString(NewTriggerId());
}

float CInstPreset::R2L_GetFloat(uint32_t, int)
{
    // Without a valid current program the output reads 0, whatever the live value holds.
    return HasCurrentProgram() ? m_value : 0.0f;
}

void CInstPreset::StoreIntoCurrent()
{
    // Under lock only the live value changes; the stored program keeps its value until
    // L2R_SaveCurrentProg writes the live one into it.
    if (!m_locked && HasCurrentProgram())
        m_values[size_t(m_currentProgram)] = m_value;
}

void CInstPreset::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Handled before the id check, so a trigger at input 8 does not use up the id and can still
    // act at input 1.
    if (inIndex == 8)
    {
        m_recordAutomation = GetInputConnector(8)->R2L_GetBoolean(NewTriggerId());
        return;
    }
    // The id is stored before the program is checked, so a trigger that arrives without a current
    // program counts as seen and does nothing if it comes again.
    if (inIndex != 1 || !StoreIfChanged(triggerId, m_lastTriggerId) || !HasCurrentProgram())
        return;
    // Output 1 fires while the old value is still in place; outputs 0 and 2 follow once the new
    // one is stored.
    GetOutputAt(1)->L2R_TriggerId(triggerId);
    m_value = GetInputConnector(1)->R2L_GetFloat(NewTriggerId());
    StoreIntoCurrent();
    // When a host change or a reload is already running, that method fires output 0 itself. A
    // trigger that comes back into input 1 meanwhile still updates the value but does not fire
    // output 0 a second time.
    if (!m_busy)
    {
        m_busy = true;
        GetOutputAt(0)->L2R_TriggerId(triggerId);
        m_busy = false;
    }
    GetOutputAt(2)->L2R_TriggerId(triggerId);
    if (IsAutomatable())
        ReportChange(m_value);
}

void CInstPreset::SetValueFromHost(int, float value)
{
    // Host values are ignored while the parameter is firing, while its record flag is on, and when
    // they change nothing.
    if (m_busy || m_recordAutomation || value == m_value)
        return;
    m_busy = true;
    // Lives to the end of the method, so the three outputs fire with the external-change flag set.
    CExternalChangeScope external;
    // Stored as the last id before anything fires, so the trigger is refused if it loops back into
    // input 1. Nothing is reported upwards here, as the value came from the host.
    m_lastTriggerId = NewTriggerId();
    GetOutputAt(1)->L2R_TriggerId(m_lastTriggerId);
    m_value = value;
    StoreIntoCurrent();
    GetOutputAt(0)->L2R_TriggerId(m_lastTriggerId);
    GetOutputAt(2)->L2R_TriggerId(m_lastTriggerId);
    m_busy = false;
}

int CInstPreset::L2R_SetNProgs(int count, int)
{
    if (count < 0 || !IsStoredInPresets())
        return 0;
    // Storage only grows, with new programs taking the default from input 7. Going from 4 programs
    // to 2 and back to 4 therefore finds the old values of programs 2 and 3. The storage must hold
    // at least m_numPrograms values, as other methods index it by that count.
    if (int(m_values.size()) < count)
        m_values.resize(size_t(count), GetInputConnector(7)->R2L_GetFloat(NewTriggerId()));
    m_numPrograms = count;
    return 0;
}

void CInstPreset::L2R_SetCurrentProg(int program, bool force, int)
{
    // A program already current is skipped unless forced; force is what makes the stored value
    // load again.
    if (!IsStoredInPresets() || program < 0 || program >= m_numPrograms || (!force && program == m_currentProgram))
        return;
    m_currentProgram = program;
    // Replaces the live value, so an edit made under lock and not saved before is lost at this
    // point.
    m_value = m_values[size_t(program)];
    FireUnlessSilent(0);
}

int CInstPreset::L2R_SaveCurrentProg(int)
{
    // Writes regardless of the lock: the manager's save trigger and the release of its lock both
    // need that.
    if (IsStoredInPresets() && HasCurrentProgram())
        m_values[size_t(m_currentProgram)] = m_value;
    return 0;
}

void CInstPreset::AfterDuplicate()
{
    // Set by LoadData for records without a record flag. The flag is then read from input 8 once
    // loading is over, and just once, so that a later call does not override it.
    if (!m_readRecordFlagAfterLoad)
        return;
    m_readRecordFlagAfterLoad = false;
    m_recordAutomation = GetInputConnector(8)->R2L_GetBoolean(NewTriggerId());
}

float CInstPreset::GetProgramFloat(int program, int)
{
    // A parameter that programs do not store has the same value in all of them: the live one.
    return IsStoredInPresets() ? GetProgramValue(program) : m_value;
}

float CInstPreset::GetProgramValue(int program) const
{
    return program >= 0 && program < m_numPrograms ? m_values[size_t(program)] : 0.0f;
}

void CInstPreset::SetProgramValue(int program, float value)
{
    // Changes the stored program only. If it is the current one, the live value stays as it was
    // until ReloadCurrent fetches it.
    if (program >= 0 && program < m_numPrograms)
        m_values[size_t(program)] = value;
}

void CInstPreset::ReloadCurrent()
{
    if (m_busy)
        return;
    // Fires in the same order as an input change. The busy flag keeps a trigger looping back from
    // firing output 0 again, and a host value arriving meanwhile is refused.
    m_busy = true;
    m_lastTriggerId = NewTriggerId();
    GetOutputAt(1)->L2R_TriggerId(m_lastTriggerId);
    if (HasCurrentProgram())
        m_value = m_values[size_t(m_currentProgram)];
    GetOutputAt(0)->L2R_TriggerId(m_lastTriggerId);
    GetOutputAt(2)->L2R_TriggerId(m_lastTriggerId);
    m_busy = false;
}

void CInstPreset::SaveData(CArchive& ar)
{
    ar << m_numPrograms;
    // Only the programs inside the count are saved; values left over from a larger count are
    // dropped.
    for (int i = 0; i < m_numPrograms; i++)
        ar << m_values[size_t(i)];
    ar << m_locked << m_value << m_order << uint8_t(m_recordAutomation ? 1 : 0);
}

void CInstPreset::LoadData(CArchive& ar, int version)
{
    const int32_t count = ReadProgramCount(ar, 4, this);
    std::vector<float> values(size_t(count), 0.0f);
    for (float& value : values)
        ar >> value;
    m_values = std::move(values);
    m_numPrograms = count;
    if (version > 22)
        ar >> m_locked;
    // Records before 72 hold no live value, so it is taken from the current program, or is 0 when
    // there is none.
    if (version >= 72)
        ar >> m_value;
    else
        m_value = HasCurrentProgram() ? m_values[size_t(m_currentProgram)] : 0.0f;
    if (version > 82)
        ar >> m_order;
    if (version >= 101)
    {
        uint8_t record = 0;
        ar >> record;
        m_recordAutomation = record != 0;
    }
    else
    {
        // Input 8 is not asked during the load; AfterDuplicate does it afterwards.
        m_readRecordFlagAfterLoad = true;
        RegisterAfterLoad();
    }
}

// ---- CInstPresetArray ----

CInstPresetArray::CInstPresetArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPresetBase(pSynth, pParent, pSymbol, x, y)
{
    // Starts with one program of no entries. SetEntryCount needs at least one program, since it
    // takes the old width from the first.
    Resize(1, 0);
    RegisterAfterLoad();
}

float CInstPresetArray::DefaultValue()
{
    return GetInputConnector(9)->R2L_GetFloat(NewTriggerId());
}

void CInstPresetArray::Resize(int count, int entries)
{
    // Programs are added but not removed: lowering the count leaves the surplus stored, so
    // m_programs may be longer than m_numPrograms.
    if (int(m_programs.size()) < count)
    {
        const float dflt = DefaultValue();
        m_programs.resize(size_t(count), FloatVector(size_t(entries), dflt));
        m_values.resize(size_t(entries), dflt);
    }
    if (entries != GetEntryCount())
        SetEntryCount(entries);
    m_numPrograms = count;
}

void CInstPresetArray::SetEntryCount(int entries)
{
    if (m_programs.empty())
        return;
    // The programs share one width, so the first one stands for the rest.
    const size_t old = m_programs[0].size();
    const float dflt = DefaultValue();
    auto resize = [&](FloatVector& v)
    {
        v.resize(size_t(entries), dflt);
        // Fills from the old width onwards. Going from 3 entries to 5 sets entries 3 and 4 to the
        // default; going from 5 to 3 leaves nothing to fill, because the start is then the end.
        std::fill(v.begin() + long(std::min(old, v.size())), v.end(), dflt);
    };
    for (FloatVector& program : m_programs)
        resize(program);
    resize(m_values);
}

void CInstPresetArray::ClampIndex()
{
    const int entries = GetEntryCount();
    const int index = GetInputConnector(2)->R2L_GetInt(NewTriggerId());
    // With no entries the upper bound would be -1, below the lower one, which std::clamp does not
    // allow; the index is then 0. With 4 entries, an input of 9 gives 3 and -2 gives 0.
    m_index = entries == 0 ? 0 : std::clamp(index, 0, entries - 1);
}

void CInstPresetArray::FireValueOutputs(uint32_t triggerId)
{
    CSynth* pSynth = GetSynth();
    // Silent changes keep outputs 0 and 1 quiet, but not outputs 3 and 4, which the callers fire
    // themselves.
    if (pSynth == nullptr || pSynth->GetSilentChanges() != 0)
        return;
    GetOutputAt(0)->L2R_TriggerId(triggerId);
    GetOutputAt(1)->L2R_TriggerId(triggerId);
}

float CInstPresetArray::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 1 ? GetCurrentEntry(m_index) : 0.0f;
}

float CInstPresetArray::GetCurrentEntry(int entry) const
{
    return entry >= 0 && entry < int(m_values.size()) ? m_values[size_t(entry)] : 0.0f;
}

float CInstPresetArray::GetPresetFloat(int index)
{
    // Callers pass the manager's automation index, and subtracting the array's first one gives the
    // entry: with a first index of 5, index 7 is entry 2. An entry outside the array reads 0.
    return GetCurrentEntry(index - m_automationIndex);
}

float CInstPresetArray::GetProgramFloat(int program, int index)
{
    return IsStoredInPresets() ? GetProgramEntry(program, index - m_automationIndex) : GetPresetFloat(index);
}

CString CInstPresetArray::EntryText(int index, int inIndex, bool numbered)
{
    if (index == -1)
        return GetInputConnector(inIndex)->R2L_GetString(NewTriggerId());
    // Whatever computes the text follows the entry through output 2.
    const int32_t saved = m_index;
    m_index = index - m_automationIndex;
    // Fired while m_index names the requested entry, so the text pulled next is computed for that
    // entry and not for the one selected before.
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
    CString text = GetInputConnector(inIndex)->R2L_GetString(NewTriggerId());
    // Entries are numbered from 1 in names: with a first automation index of 5, index 7 gives the
    // input's text followed by "-3".
    if (numbered)
        text.AppendFormat("-%d", m_index + 1);
    m_index = saved;
    return text;
}

CString CInstPresetArray::GetPresetText(int index)
{
    return EntryText(index, 4, true);
}

CString CInstPresetArray::GetPresetDisplayText(int index)
{
    return EntryText(index, 5, false);
}

CString CInstPresetArray::GetPresetLabelText(int index)
{
    return EntryText(index, 6, false);
}

// Carries out a change from input 3 (one entry), 10 (a whole array) or 11 (everything to the
// default). Output 3 fires before the change, then the live values are set and, unless locked,
// copied into the current program. The value outputs and output 4 follow, and last the reports to
// the manager.
void CInstPresetArray::ChangeEntries(uint32_t triggerId, int inIndex)
{
    if (!HasCurrentProgram() || GetEntryCount() == 0)
        return;
    GetOutputAt(3)->L2R_TriggerId(triggerId);
    FloatVector& program = m_programs[size_t(m_currentProgram)];
    bool all = true;
    if (inIndex == 3)
    {
        all = false;
        // The index is read again here, so the value goes to the entry input 2 names now, even if
        // no trigger has announced a new index.
        ClampIndex();
        m_values[size_t(m_index)] = GetInputConnector(3)->R2L_GetFloat(NewTriggerId());
        if (!m_locked)
            program[size_t(m_index)] = m_values[size_t(m_index)];
    }
    else if (inIndex == 10)
    {
        FloatVector* pArray = GetInputConnector(10)->R2L_GetFloatArray(NewTriggerId());
        // A missing or empty array changes nothing, and output 4 and the reports are skipped too.
        if (pArray == nullptr || pArray->empty())
            return;
        // A copy, because the array belongs to the component that delivered it and must not be
        // resized. With 4 entries, an array of 2 gets two defaults added and an array of 6 is cut
        // to 4.
        FloatVector values = *pArray;
        values.resize(size_t(GetEntryCount()), DefaultValue());
        m_values = values;
        if (!m_locked)
            program = values;
    }
    else
    {
        std::fill(m_values.begin(), m_values.end(), DefaultValue());
        if (!m_locked)
            program = m_values;
    }
    if (!m_busy)
    {
        m_busy = true;
        FireValueOutputs(triggerId);
        m_busy = false;
    }
    GetOutputAt(4)->L2R_TriggerId(triggerId);
    // A busy array is in the middle of a host change, a reload or its own reports, and reporting
    // from there would send the change round again.
    if (!IsAutomatable() || m_busy)
        return;
    if (!all)
    {
        ReportChange(m_values[size_t(m_index)]);
        return;
    }
    // One report per entry, each with its own index: the manager asks the
    // index and value of the entry m_index names.
    m_busy = true;
    const int32_t saved = m_index;
    // m_index itself is the loop variable, and the manager is called directly because ReportChange
    // does nothing while m_busy is set. The flag stays on for the whole loop, so a host answering
    // with a value is refused by SetValueFromHost.
    for (m_index = 0; m_index < int(m_values.size()); m_index++)
        GetInputConnector(0)->R2L_PresetChange(m_values[size_t(m_index)], this);
    m_index = saved;
    m_busy = false;
}

void CInstPresetArray::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 2)
    {
        // The index input has its own last id, so one trigger reaching both input 2 and input 3
        // moves the index and also sets the value.
        if (!StoreIfChanged(triggerId, m_lastIndexTriggerId))
            return;
        ClampIndex();
        GetOutputAt(2)->L2R_TriggerId(triggerId);
        return;
    }
    if (!StoreIfChanged(triggerId, m_lastTriggerId))
        return;
    if (inIndex == 3 || inIndex == 10 || inIndex == 11)
        ChangeEntries(triggerId, inIndex);
    else if (inIndex == 12)
        m_recordAutomation = GetInputConnector(12)->R2L_GetBoolean(NewTriggerId());
}

void CInstPresetArray::SetValueFromHost(int index, float value)
{
    if (m_busy || m_recordAutomation)
        return;
    m_busy = true;
    CExternalChangeScope external;
    m_lastTriggerId = NewTriggerId();
    GetOutputAt(3)->L2R_TriggerId(m_lastTriggerId);
    const int entry = index - m_automationIndex;
    // The index comes from outside and is checked against the live values before use. Under lock
    // the stored program stays as it is.
    if (entry >= 0 && entry < int(m_values.size()))
    {
        m_values[size_t(entry)] = value;
        if (!m_locked && HasCurrentProgram())
            SetProgramEntry(m_currentProgram, entry, value);
    }
    FireValueOutputs(m_lastTriggerId);
    GetOutputAt(4)->L2R_TriggerId(m_lastTriggerId);
    m_busy = false;
}

int CInstPresetArray::L2R_SetNProgs(int count, int)
{
    // Only the number of programs changes here; the number of entries is passed on as it stands.
    if (count >= 0 && IsStoredInPresets())
        Resize(count, GetEntryCount());
    return 0;
}

void CInstPresetArray::L2R_SetCurrentProg(int program, bool force, int)
{
    if (!IsStoredInPresets() || program < 0 || program >= int(m_programs.size()) ||
        (!force && program == m_currentProgram))
        return;
    m_currentProgram = program;
    // Copies the whole program, so later edits under lock touch the copy and leave the stored
    // entries alone.
    m_values = m_programs[size_t(program)];
    FireValueOutputs(NewTriggerId());
}

int CInstPresetArray::L2R_SaveCurrentProg(int)
{
    // Copies the live values back whole and ignores the lock, as a save has to.
    if (m_numPrograms > 0 && HasCurrentProgram())
        m_programs[size_t(m_currentProgram)] = m_values;
    return 0;
}

void CInstPresetArray::AfterDuplicate()
{
    if (GetSynth() == nullptr)
        return;
    // Record flag and index are not part of the saved record, so both are read from their inputs
    // here. Firing the value outputs then passes the loaded values on.
    m_recordAutomation = GetInputConnector(12)->R2L_GetBoolean(NewTriggerId());
    ClampIndex();
    m_lastTriggerId = NewTriggerId();
    FireValueOutputs(m_lastTriggerId);
}

float CInstPresetArray::GetProgramEntry(int program, int entry) const
{
    if (program < 0 || program >= int(m_programs.size()))
        return 0.0f;
    const FloatVector& values = m_programs[size_t(program)];
    return entry >= 0 && entry < int(values.size()) ? values[size_t(entry)] : 0.0f;
}

bool CInstPresetArray::SetProgramEntry(int program, int entry, float value)
{
    // An index out of range is reported by false and writes nothing. The live values are not
    // touched; ReloadCurrentFromProgram brings the stored entries into use.
    if (program < 0 || program >= int(m_programs.size()))
        return false;
    FloatVector& values = m_programs[size_t(program)];
    if (entry < 0 || entry >= int(values.size()))
        return false;
    values[size_t(entry)] = value;
    return true;
}

void CInstPresetArray::ReloadCurrentFromProgram()
{
    // Without a current program nothing fires at all, unlike CInstPreset's ReloadCurrent, which
    // fires its outputs with the value unchanged.
    if (m_busy || !HasCurrentProgram())
        return;
    m_busy = true;
    m_lastTriggerId = NewTriggerId();
    GetOutputAt(3)->L2R_TriggerId(m_lastTriggerId);
    m_values = m_programs[size_t(m_currentProgram)];
    FireValueOutputs(m_lastTriggerId);
    GetOutputAt(4)->L2R_TriggerId(m_lastTriggerId);
    m_busy = false;
}

void CInstPresetArray::SaveData(CArchive& ar)
{
    const int32_t entries = GetEntryCount();
    // The stored programs are counted, including any beyond the current count, so a reload makes
    // that larger number the program count.
    ar << int32_t(m_programs.size()) << entries;
    for (const FloatVector& program : m_programs)
    {
        for (int j = 0; j < entries; j++)
            ar << program[size_t(j)];
    }
    ar << m_locked;
    for (float value : m_values)
        ar << value;
    ar << m_order;
}

void CInstPresetArray::LoadData(CArchive& ar, int version)
{
    int32_t programs = 0;
    int32_t entries = 0;
    ar >> programs >> entries;
    CheckCountWithin(ar, programs, kMaxPresetPrograms, 0, "preset program count", GetParent());
    // The current entries follow the programs in newer records: each entry
    // then needs its four bytes.
    CheckCountWithin(ar, entries, kMaxArrayEntries, programs > 0 || version > 71 ? 4 : 0, "preset array entry count",
                     GetParent());
    // Two counts that pass on their own can still multiply to far too many values: 9999 programs
    // of 1 << 24 entries. The product is formed as long long because it does not fit in 32 bits.
    CheckCountWithin(ar, (long long)programs * entries, kMaxArrayEntries * 16, 4, "preset array values", GetParent());
    // Must come before the reads, which write straight into the program vectors by index.
    Resize(programs, entries);
    for (int i = 0; i < programs; i++)
    {
        for (int j = 0; j < entries; j++)
            ar >> m_programs[size_t(i)][size_t(j)];
    }
    ar >> m_locked;
    if (version > 71)
    {
        for (float& value : m_values)
            ar >> value;
    }
    else if (!m_programs.empty())
    {
        // Records up to version 71 hold no live values, so the first program supplies them.
        m_values = m_programs[0];
    }
    if (version > 82)
        ar >> m_order;
}

// ---- CInstPresetString ----

CString CInstPresetString::GetPresetText(int)
{
    return GetInputConnector(2)->R2L_GetString(NewTriggerId());
}

CString CInstPresetString::R2L_GetString(uint32_t, int, void*)
{
    return HasCurrentProgram() ? m_value : CString();
}

void CInstPresetString::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // As in CInstPreset, the id is stored even when there is no current program. Changes to a
    // string are not reported to the manager.
    if (inIndex != 1 || !StoreIfChanged(triggerId, m_lastTriggerId) || !HasCurrentProgram())
        return;
    GetOutputAt(1)->L2R_TriggerId(triggerId);
    m_value = GetInputConnector(1)->R2L_GetString(NewTriggerId());
    // Under lock the text changes only in the live value, until a save writes it to the program.
    if (!m_locked)
        m_programs[size_t(m_currentProgram)] = m_value;
    GetOutputAt(0)->L2R_TriggerId(triggerId);
    GetOutputAt(2)->L2R_TriggerId(triggerId);
}

int CInstPresetString::L2R_SetNProgs(int count, int)
{
    if (count < 0)
        return 0;
    // Grows only, with new programs taking their text from input 3; texts beyond a lowered count
    // stay stored and return when it rises again.
    if (int(m_programs.size()) < count)
        m_programs.resize(size_t(count), GetInputConnector(3)->R2L_GetString(NewTriggerId()));
    m_numPrograms = count;
    return 0;
}

void CInstPresetString::L2R_SetCurrentProg(int program, bool force, int)
{
    if (program < 0 || program >= m_numPrograms || (!force && program == m_currentProgram))
        return;
    m_currentProgram = program;
    // The live text is overwritten, so one typed under lock and not saved is lost.
    m_value = m_programs[size_t(program)];
    FireUnlessSilent(0);
}

int CInstPresetString::L2R_SaveCurrentProg(int)
{
    if (HasCurrentProgram())
        m_programs[size_t(m_currentProgram)] = m_value;
    return 0;
}

CString CInstPresetString::GetProgramString(int program) const
{
    return program >= 0 && program < m_numPrograms ? m_programs[size_t(program)] : CString();
}

void CInstPresetString::SetProgramString(int program, const CString& value)
{
    // Writes the stored text only; ReloadCurrent makes it the live one if the program is current.
    if (program >= 0 && program < m_numPrograms)
        m_programs[size_t(program)] = value;
}

void CInstPresetString::ReloadCurrent()
{
    m_lastTriggerId = NewTriggerId();
    GetOutputAt(1)->L2R_TriggerId(m_lastTriggerId);
    if (HasCurrentProgram())
        m_value = m_programs[size_t(m_currentProgram)];
    GetOutputAt(0)->L2R_TriggerId(m_lastTriggerId);
    GetOutputAt(2)->L2R_TriggerId(m_lastTriggerId);
}

void CInstPresetString::SaveData(CArchive& ar)
{
    ar << m_numPrograms;
    for (int i = 0; i < m_numPrograms; i++)
        ar << m_programs[size_t(i)];
    ar << m_locked << m_value << m_order;
}

void CInstPresetString::LoadData(CArchive& ar, int)
{
    const int32_t count = ReadProgramCount(ar, 1, this);
    std::vector<CString> programs(static_cast<size_t>(count));
    for (CString& text : programs)
        ar >> text;
    m_programs = std::move(programs);
    m_numPrograms = count;
    // This record has no version steps: lock, live text and order are read for every version, in
    // the order SaveData writes them.
    ar >> m_locked >> m_value >> m_order;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPreset", &CreateInst<CInstPreset> },             // 189
    { "CInstPresetArray", &CreateInst<CInstPresetArray> },   // 409
    { "CInstPresetString", &CreateInst<CInstPresetString> }, // 536
};
}

void RegisterPresetParamKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
