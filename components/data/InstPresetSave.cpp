// Preset Text File: Save makes sure the target can be written before it
// fires, composes the whole table and writes it beside the target before
// renaming it over; Load reads and checks the whole file before it changes a
// value.
#include "components/data/InstPresetSave.h"
#include "settings/AppFolders.h"

#include "audio/Synth.h"
#include "components/data/FileReplacement.h"
#include "components/data/InstPresetParams.h"
#include "components/data/InstTextFile.h"
#include "components/data/PresetTextFile.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/TextSplit.h"
#include "platform/file/File.h"
#include "platform/ui/MessageService.h"

namespace
{

// Saves preset parameters to a tab-separated text file and loads them back. Input 1 starts a save
// and input 2 a load; both take the path from input 0 and the parameters from whatever hangs on
// output 0. Saving builds a header and one row or group of rows per parameter, while loading
// parses the text and then matches rows or blocks to parameters by name. The helpers take their
// options from member flags, so Save and Load must set these before composing or applying. Output
// 2 fires before the values are read or changed, output 3 afterwards.
CString Number(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

// Values joined by tabs.
template <class F>
CString Joined(int count, F value)
{
    CString text;
    for (int i = 0; i < count; i++)
    {
        // The tab precedes each value but the first: three values give two tabs and none at the
        // end. A count of 0 gives an empty text.
        if (i > 0)
            text += "\t";
        text += value(i);
    }
    return text;
}

// An order text that reads as a number >= 0; -1 otherwise.
int OrderFrom(const CString& text)
{
    // An empty column gives -1 whatever the number reader makes of it. ApplyRow takes -1 as "leave
    // the order alone".
    int value = -1;
    return ReadIntAfterEquals(text.Std(), &value) && value >= 0 && !text.IsEmpty() ? value : -1;
}

}

CString CInstPresetSave::Path()
{
    return ResolveDocumentPath(this, GetInputConnector(0)->R2L_GetString(NewTriggerId()));
}

CString CInstPresetSave::R2L_GetString(uint32_t, int outIndex, void*)
{
    // The names come from the last table file loaded; a later file in the block layout leaves them
    // standing.
    return outIndex == 1 ? m_loadedProgramNames : CString();
}

void CInstPresetSave::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Only Load needs the incoming id, which it passes on with output 1. Save makes new ids
    // throughout.
    if (inIndex == 1)
        Save();
    else if (inIndex == 2)
        Load(triggerId);
}

std::vector<CInstPresetBase*> CInstPresetSave::Collect()
{
    return CollectPresetParams(GetOutputAt(0));
}

// ---- Save

CString CInstPresetSave::Header(const std::vector<CInstPresetBase*>& params, bool* pChanged)
{
    // The list must not be empty; Save returns before this when it is. The first parameter alone
    // supplies the program count and current program for the header, while each row later uses its
    // own parameter's count.
    const CInstPresetBase* pFirst = params.front();
    const int programs = pFirst->GetProgramCount();
    const int current = pFirst->GetCurrentProgram();
    CString text = m_orderWanted ? kPresetTableOrderingHeader : kPresetTableHeader;
    text += "\r\nNumber of programs = " + Number(m_currentOnly ? 1 : programs);
    text += "\r\nNumber of parameters = " + Number(int(params.size())) + "\r\n\r\n";
    text += "Parameter\tType\t";
    if (m_orderWanted)
        text += "Order\t";
    const int names = int(m_saveNames.size());
    if (m_currentOnly)
    {
        // A single name is used whatever the current program is. With names A, B, C, program 1 is
        // headed B, and program 5, having no name, is headed 1.
        if (names == 1)
            text += PresetField(m_saveNames[0], pChanged);
        else if (current >= 0 && current < names)
            text += PresetField(m_saveNames[size_t(current)], pChanged);
        else
            text += "1";
    }
    else
    {
        // Names are used only when there are enough for all programs: 4 programs with 3 names are
        // headed 1 to 4, and with 5 names the last is ignored.
        for (int i = 0; i < programs; i++)
            text += (names >= programs && names > 0 ? PresetField(m_saveNames[size_t(i)], pChanged) : Number(i + 1)) + "\t";
    }
    return text + "\r\n";
}

CString CInstPresetSave::ComposeTable(const std::vector<CInstPresetBase*>& params, bool* pChanged)
{
    CString text = Header(params, pChanged);
    // Blank filler for the Order column on array entry lines, which keeps their values under the
    // same headings as the other rows.
    const CString order = m_orderWanted ? "\t" : "";
    for (CInstPresetBase* pParam : params)
    {
        const CString name = PresetField(pParam->GetPresetText(-1), pChanged);
        // Carries its own leading tab, so a row with order 7 reads name, Float, 7, values, and
        // without the column name, Float, values.
        const CString orderColumn = m_orderWanted ? "\t" + Number(pParam->GetOrder()) : CString();
        const int programs = pParam->GetProgramCount();
        if (auto* pArray = dynamic_cast<CInstPresetArray*>(pParam))
        {
            // An array takes one heading row with its type and length, then one line per entry,
            // numbered from 1, with the programs across. ApplyRow recognises the type text by its
            // first 11 characters, so the two must change together.
            const int entries = pArray->GetEntryCount();
            CString type;
            type.Format("Float Array (%d)", entries);
            text += name + "\t" + type + (m_orderWanted ? orderColumn + "\t" : CString()) + "\r\n";
            for (int i = 0; i < entries; i++)
            {
                text += Number(i + 1) + "\t\t" + order;
                // Current-only writes the live entries rather than the stored program; the two can
                // differ when a change was not stored because of a lock.
                text += m_currentOnly ? FormatPresetFloat(pArray->GetCurrentEntry(i))
                                      : Joined(programs, [&](int p) { return FormatPresetFloat(pArray->GetProgramEntry(p, i)); });
                text += "\r\n";
            }
            continue;
        }
        CString values;
        CString type = "Float";
        if (auto* pString = dynamic_cast<CInstPresetString*>(pParam))
        {
            type = "String";
            values = m_currentOnly ? PresetField(pString->GetValue(), pChanged)
                                   : Joined(programs, [&](int p) { return PresetField(pString->GetProgramString(p), pChanged); });
        }
        else if (auto* pPreset = dynamic_cast<CInstPreset*>(pParam))
        {
            values = m_currentOnly ? FormatPresetFloat(pPreset->GetValue())
                                   : Joined(programs, [&](int p) { return FormatPresetFloat(pPreset->GetProgramValue(p)); });
        }
        text += name + "\t" + type + orderColumn + "\t" + values + "\r\n";
    }
    return text;
}

void CInstPresetSave::Save()
{
    const CString path = Path();
    std::vector<CInstPresetBase*> params = Collect();
    // Cleared first, so that with input 5 unlinked the header falls back to numbers instead of
    // names from an earlier save.
    m_saveNames.clear();
    if (GetInputConnector(5)->GetLinkCount() > 0)
        SplitString(GetInputConnector(5)->R2L_GetString(NewTriggerId()), m_saveNames, ",", true, true);
    m_orderWanted = GetInputConnector(4)->R2L_GetBoolean(NewTriggerId());
    // Only saving filters this way. Load applies a row to a matching parameter even if that
    // parameter is not stored in presets.
    std::erase_if(params, [](CInstPresetBase* p) { return !p->IsStoredInPresets(); });
    // Nothing to store: the file is not touched, so an old one stays whole.
    if (params.empty())
        return;
    // The file beside the target is made before "Before load/save" fires: a
    // path that cannot be written fires nothing.
    const CString failed = "Could not save the preset file " + DisplayPath(path);
    CFileReplacement file;
    if (!file.Open(path))
    {
        ShowMessage(failed);
        return;
    }
    m_currentOnly = GetInputConnector(3)->R2L_GetBoolean(NewTriggerId());
    // Fired before the table is composed, so values changed in response to this trigger are the
    // ones that reach the file.
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
    bool changed = false;
    const CString text = ComposeTable(params, &changed);
    // If this fails, output 3 stays silent even though output 2 has already fired.
    if (!file.Commit(text))
    {
        ShowMessage(failed);
        return;
    }
    if (changed)
        ShowMessage("Tabs and line breaks in preset names and strings were saved as spaces in " + DisplayPath(path));
    GetOutputAt(3)->L2R_TriggerId(NewTriggerId());
}

// ---- Load

void CInstPresetSave::ApplyRow(const CPresetTableRow& row, CInstPresetBase* pParam)
{
    // A copy, because the leading columns are peeled off below. With an order column, Float, 3,
    // 0.1, 0.2 becomes type Float, order text 3 and two values, so m is 2.
    std::vector<CString> values = row.columns;
    if (values.empty())
        return;
    const CString type = values[0];
    values.erase(values.begin());
    CString orderText;
    if (m_fileHasOrder)
    {
        // The order column is removed even when orders are not wanted; otherwise its number would
        // be read as program 0's value.
        if (values.empty())
            return;
        orderText = values[0];
        values.erase(values.begin());
    }
    const int m = int(values.size());
    // Array headings may have no values, as theirs are in row.entries, so only the single-value
    // types stop here, before their order is touched.
    if ((type == "Float" || type == "String") && m == 0)
        return;
    const int order = m_orderWanted && m_fileHasOrder ? OrderFrom(orderText) : -1;
    auto applyOrder = [&] { if (order >= 0) pParam->SetOrder(order); };
    // Compares a prefix, so the length in brackets does not matter; the number of entry lines
    // decides how much is stored. The cast then has to agree with the text, or the row changes
    // nothing, not even the order.
    if (type.Left(11) == "Float Array")
    {
        auto* pArray = dynamic_cast<CInstPresetArray*>(pParam);
        if (pArray == nullptr)
            return;
        applyOrder();
        const int current = pArray->GetCurrentProgram();
        bool currentRead = false;
        for (size_t i = 0; i < row.entries.size(); i++)
        {
            const std::vector<CString>& line = row.entries[i];
            if (m_currentOnly)
            {
                // Only the first column is used and it goes to the current program, whichever
                // program it was saved from.
                if (!line.empty())
                    pArray->SetProgramEntry(current, int(i), ReadFloatText(line[0]));
                currentRead = true;
                continue;
            }
            for (size_t j = 0; j < line.size(); j++)
                pArray->SetProgramEntry(int(j), int(i), ReadFloatText(line[j]));
            // True once a line reaches the current program's column. With program 4 current and
            // lines of two columns it stays false, and the live entries are left alone.
            currentRead = currentRead || (current >= 0 && size_t(current) < line.size());
        }
        // Reloads once after the last entry, so the live array takes over the whole program rather
        // than a half-loaded one.
        if (currentRead)
            pArray->ReloadCurrentFromProgram();
    }
    else if (type.Left(6) == "String")
    {
        auto* pString = dynamic_cast<CInstPresetString*>(pParam);
        if (pString == nullptr || m == 0)
            return;
        applyOrder();
        const int current = pString->GetCurrentProgram();
        if (m_currentOnly)
        {
            pString->SetProgramString(current, values[0]);
            pString->ReloadCurrent();
            return;
        }
        // Surplus columns are ignored and programs without a column keep their strings. The live
        // string is reloaded only when the current program was among those read.
        for (int i = 0; i < m && i < pString->GetProgramCount(); i++)
        {
            pString->SetProgramString(i, values[size_t(i)]);
            if (i == current)
                pString->ReloadCurrent();
        }
    }
    else
    {
        // Types matching neither prefix end up here, and the cast alone decides whether the row
        // fits this parameter.
        auto* pPreset = dynamic_cast<CInstPreset*>(pParam);
        if (pPreset == nullptr || m == 0)
            return;
        applyOrder();
        const int current = pPreset->GetCurrentProgram();
        if (m_currentOnly)
        {
            pPreset->SetProgramValue(current, ReadFloatText(values[0]));
            pPreset->ReloadCurrent();
            return;
        }
        for (int i = 0; i < m && i < pPreset->GetProgramCount(); i++)
        {
            pPreset->SetProgramValue(i, ReadFloatText(values[size_t(i)]));
            if (i == current)
                pPreset->ReloadCurrent();
        }
    }
}

void CInstPresetSave::ApplyBlock(const CPresetColumnBlock& block, CInstPresetBase* pParam)
{
    if (block.isArray)
    {
        auto* pArray = dynamic_cast<CInstPresetArray*>(pParam);
        if (pArray == nullptr)
            return;
        // The values lie array after array: with size 4, entry 2 of array 1 is at 1 * 4 + 2 = 6.
        // The block must therefore hold arrays * size values. Neither the current-only flag nor
        // orders play a part in this layout.
        for (int i = 0; i < block.arrays; i++)
        {
            for (int j = 0; j < block.size; j++)
                pArray->SetProgramEntry(i, j, block.values[size_t(i) * size_t(block.size) + size_t(j)]);
            if (i == pArray->GetCurrentProgram())
                pArray->ReloadCurrentFromProgram();
        }
        return;
    }
    auto* pPreset = dynamic_cast<CInstPreset*>(pParam);
    if (pPreset == nullptr)
        return;
    // Stops at the shorter of the two: five values for three programs fill three, and two values
    // leave the third program as it was.
    for (int i = 0; i < int(block.values.size()) && i < pPreset->GetProgramCount(); i++)
    {
        pPreset->SetProgramValue(i, block.values[size_t(i)]);
        if (i == pPreset->GetCurrentProgram())
            pPreset->ReloadCurrent();
    }
}

void CInstPresetSave::ApplyTable(const CPresetTextFile& file)
{
    // Collected after output 2 has fired, so the list reflects the links as they are then.
    const std::vector<CInstPresetBase*> params = Collect();
    auto named = [&](const CString& name) -> CInstPresetBase*
    {
        // The first match wins: of two parameters sharing a name only the first collected is
        // loaded, and if a name occurs twice in the file, the later row overwrites the earlier.
        for (CInstPresetBase* pParam : params)
        {
            if (pParam->GetPresetText(-1).Std() == name.Std())
                return pParam;
        }
        return nullptr;
    };
    if (file.table)
    {
        for (const CPresetTableRow& row : file.rows)
        {
            if (CInstPresetBase* pParam = named(row.name))
                ApplyRow(row, pParam);
        }
        return;
    }
    for (const CPresetColumnBlock& block : file.blocks)
    {
        if (CInstPresetBase* pParam = named(block.name))
            ApplyBlock(block, pParam);
    }
}

void CInstPresetSave::Load(uint32_t triggerId)
{
    const CString path = Path();
    std::string bytes;
    // An unreadable file ends the load without a message or trigger, whereas one that fails to
    // parse tells the user why.
    if (!ReadWholeFile(path, &bytes))
        return;
    // The whole file is checked before anything changes: a damaged one
    // fires nothing and leaves every value as it was.
    CPresetTextFile file;
    CString why;
    if (!ParsePresetTextFile(bytes, &file, &why))
    {
        ShowMessage("The preset file " + DisplayPath(path) + " cannot be loaded: " + why);
        return;
    }
    // Paired with ResumeAfterPresets at the end. Nothing between them returns early, and a new
    // exit added there would have to resume first.
    SuspendForPresets(this, true);
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
    // ApplyRow depends on these three flags, so they are set before ApplyTable. The two inputs are
    // read after output 2 has fired and so see what that trigger changed.
    m_fileHasOrder = file.hasOrder;
    m_orderWanted = GetInputConnector(4)->R2L_GetBoolean(NewTriggerId());
    m_currentOnly = GetInputConnector(3)->R2L_GetBoolean(NewTriggerId());
    if (file.table)
        m_loadedProgramNames = file.programNames;
    ApplyTable(file);
    // Fires after the values are in place and before output 3, so whoever reads the names already
    // finds the new presets. A block file skips this even if older names are still held.
    if (file.table && !m_loadedProgramNames.IsEmpty())
        GetOutputAt(1)->L2R_TriggerId(triggerId);
    FireAfterPresets(this, 3, NewTriggerId());
    ResumeAfterPresets(this, true, true);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPresetSave", &CreateInst<CInstPresetSave> },     // 191
};
}

void RegisterPresetSaveKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
