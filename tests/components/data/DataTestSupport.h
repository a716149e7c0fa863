// A fixture for the event-domain data tests: an engine with every family
// registered, components placed by type id, value sources whose answers the
// test sets, sinks that record the triggers they receive, and pulls through
// an output (as a downstream input would pull).
#pragma once
#include "catalogue/ConnType.h"
#include "components/Registry.h"
#include "core/Graph.h"
#include "core/InstFactory.h"
#include "tests/core/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A text as the test listings show it: quoted, control bytes escaped.
inline std::string Quoted(const char* text)
{
    return ::testing::PrintToString(std::string(text));
}

// Types one line into an edit box, as the user would.
inline void TypeLine(CInst* p, const char* text)
{
    CStringArray lines;
    lines.Add(text);
    p->SetEditText(&lines);
}

// A link made as the editor makes one: both ends hear of it (a link that a
// loader reads does not tell them).
inline CLink* LinkAsEditor(CInstCustom* pModule, CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
{
    CLink* pLink = pModule->AddLink(pFrom, pTo, outIndex, inIndex);
    if (pLink)
    {
        pLink->GetOutput()->LinksChanged();
        pLink->GetInput()->LinksChanged();
    }
    return pLink;
}

// A source of every value kind, on one output of the type it is made with.
class CTestSource : public CInst
{
public:
    using CInst::CInst;

    float R2L_GetFloat(uint32_t, int) override { m_pulls++; return m_float; }
    int R2L_GetInt(uint32_t, int) override { m_pulls++; return m_int; }
    bool R2L_GetBoolean(uint32_t, int) override { m_pulls++; return m_bool; }
    CString R2L_GetString(uint32_t, int, void*) override { m_pulls++; return m_text; }
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { m_pulls++; return m_hasArray ? &m_floats : nullptr; }
    IntVector* R2L_GetIntArray(uint32_t, int) override { m_pulls++; return m_hasArray ? &m_ints : nullptr; }
    StringVector* R2L_GetStringArray(uint32_t, int) override { m_pulls++; return m_hasArray ? &m_strings : nullptr; }
    Graph* R2L_GetGraph(uint32_t, int) override { m_pulls++; return m_pGraph; }

    // Sends a fresh trigger from output 0; answers its id.
    uint32_t Fire()
    {
        const uint32_t id = NewTriggerId();
        GetOutputAt(0)->L2R_TriggerId(id);
        return id;
    }

    float m_float = 0.0f;
    int32_t m_int = 0;
    bool m_bool = false;
    CString m_text;
    bool m_hasArray = true;
    FloatVector m_floats;
    IntVector m_ints;
    StringVector m_strings;
    Graph* m_pGraph = nullptr;
    int m_pulls = 0;
};

// Records every trigger: its id and the input it came in at.
class CTestSink : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override { m_triggers.push_back({ triggerId, inIndex }); }
    bool TriggerOnConnect(int) override { return false; }
    int Count() const { return static_cast<int>(m_triggers.size()); }
    // The inputs of the triggers in order.
    std::vector<int> Inputs() const
    {
        std::vector<int> inputs;
        for (const auto& t : m_triggers)
            inputs.push_back(t.second);
        return inputs;
    }

    std::vector<std::pair<uint32_t, int>> m_triggers;
};

class CDataTest : public ::testing::Test
{
protected:
    CDataTest() { RegisterAllKinds(CInstFactory::Instance()); }

    CInst* Make(int typeId, int x = 0, int y = 0) { return Place(s.Module(), typeId, x, y); }
    template <class T>
    T* MakeAs(int typeId, int x = 0, int y = 0)
    {
        CInst* p = Make(typeId, x, y);
        T* pTyped = dynamic_cast<T*>(p);
        EXPECT_NE(nullptr, pTyped) << "type id " << typeId;
        return pTyped;
    }
    CTestSource* Source(int type) { return s.Add<CTestSource>(s.MakeKind({}, { type }, 901)); }
    // A sink with `inputs` inputs of the type (Trigger by default).
    CTestSink* Sink(int inputs = 1, int type = ConnTrigger)
    {
        CSymbol* pKind = nullptr;
        switch (inputs)
        {
        case 1: pKind = s.MakeKind({ type }, {}, 902); break;
        case 2: pKind = s.MakeKind({ type, type }, {}, 902); break;
        default: pKind = s.MakeKind({ type, type, type }, {}, 902); break;
        }
        return s.Add<CTestSink>(pKind);
    }
    // As the editor links.
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        ASSERT_NE(nullptr, LinkAsEditor(s.Module(), pFrom, outIndex, pTo, inIndex))
            << "output " << outIndex << " to input " << inIndex;
    }
    uint32_t Id() { return s.Synth().NewTriggerId(); }

    // The component with fresh sources of the given types linked to its
    // first inputs; In(i) is the source of input i.
    CInst* Fed(int typeId, std::initializer_list<int> types)
    {
        CInst* p = Make(typeId);
        m_sources.clear();
        for (int type : types)
        {
            m_sources.push_back(Source(type));
            Link(m_sources.back(), 0, p, static_cast<int>(m_sources.size()) - 1);
        }
        return p;
    }
    // The same with `count` sources of one type.
    CInst* Fed(int typeId, int type, int count)
    {
        CInst* p = Make(typeId);
        m_sources.clear();
        for (int i = 0; i < count; i++)
        {
            m_sources.push_back(Source(type));
            Link(m_sources.back(), 0, p, i);
        }
        return p;
    }
    CTestSource* In(int index) { return m_sources.at(static_cast<size_t>(index)); }

    // Pulls through output outIndex, converting as a linked input would.
    float PullFloat(CInst* p, int outIndex = 0) { return p->GetOutputAt(outIndex)->R2L_GetFloat(Id()); }
    int PullInt(CInst* p, int outIndex = 0) { return p->GetOutputAt(outIndex)->R2L_GetInt(Id()); }
    bool PullBool(CInst* p, int outIndex = 0) { return p->GetOutputAt(outIndex)->R2L_GetBoolean(Id()); }
    CString PullText(CInst* p, int outIndex = 0) { return p->GetOutputAt(outIndex)->R2L_GetString(Id()); }

    CTestSchematic s;
    std::vector<CTestSource*> m_sources;    // of the last Fed component
};

// Loads a component's record (everything after the type id) at a version.
inline void LoadRecord(CInst* p, const Bytes& record, int version)
{
    Bytes copy = record;
    CMemFile file(copy.data(), copy.size());
    CArchive ar(&file, CArchive::load);
    p->LoadBin(ar, version);
}

// The bytes a component's SaveData writes (no instance header).
inline Bytes SavedData(CInst* p)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        p->SaveData(ar);
        ar.Close();
    }
    const uint8_t* pData = file.GetData();
    return pData ? Bytes(pData, pData + file.GetLength()) : Bytes();
}

// Reads bytes as a component's LoadData at a version (no instance header).
inline void LoadSavedData(CInst* p, const Bytes& bytes, int version)
{
    Bytes copy = bytes;
    CMemFile file(copy.data(), copy.size());
    CArchive ar(&file, CArchive::load);
    p->LoadData(ar, version);
}

// ---- Golden schematics (the module record files under tests/data/schematic)

// The record of a golden file without its length and version head.
inline Bytes WithoutHead(const Bytes& file)
{
    return file.size() < 6 ? Bytes() : Bytes(file.begin() + 6, file.end());
}

// The component of the module with that caption; a failure when none.
inline CInst* Named(CInstCustom* pModule, const char* caption)
{
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        if (pContents->GetInstAt(i)->GetCaption() == caption)
            return pContents->GetInstAt(i);
    }
    ADD_FAILURE() << "no component " << caption;
    return nullptr;
}

// Loads a golden file as the document does: the after-load work runs.
inline std::unique_ptr<CInstCustom> LoadGolden(const std::filesystem::path& path, CTestSchematic& into)
{
    into.Synth().SetLoading(true);
    std::unique_ptr<CInstCustom> pLoaded = LoadHeaded(ReadFileBytes(path), &into.Synth());
    into.Synth().SetLoading(false);
    into.Synth().RunAfterLoad();
    return pLoaded;
}

// Saving the loaded module gives the golden record again, and the load
// showed no message.
inline void ExpectSavesAgain(const std::filesystem::path& path, CTestSchematic& fresh, CInstCustom* pLoaded)
{
    const Bytes golden = WithoutHead(ReadFileBytes(path));
    const Bytes again = SaveRecord(pLoaded);
    EXPECT_EQ(golden.size(), again.size());
    const auto difference = std::mismatch(golden.begin(), golden.end(), again.begin(), again.end());
    EXPECT_TRUE(difference.first == golden.end()) << "first difference at byte " << (difference.first - golden.begin());
    EXPECT_EQ(0u, fresh.Messages().GetCount());
}

// Loading the golden record cut short at every step-th length: at least one
// cut must end in an archive error (and none may crash).
inline void ExpectCutRecordsRefused(const std::filesystem::path& path, int version, CSynth* pSynth, size_t step)
{
    const Bytes golden = WithoutHead(ReadFileBytes(path));
    ASSERT_FALSE(golden.empty());
    int refused = 0;
    for (size_t keep = 2; keep < golden.size(); keep += step)
        refused += LoadError(Bytes(golden.begin(), golden.begin() + long(keep)), version, pSynth).empty() ? 0 : 1;
    EXPECT_GT(refused, 0);
}
