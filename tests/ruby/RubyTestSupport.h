// The Ruby tests' fixture: an engine with every family registered, Ruby
// code components placed by type id and given their code, connectors and
// state through their saved record, as a schematic file gives them.
#pragma once
#include "components/data/DataTestSupport.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "ruby/InstRubyEditE.h"
#include "ruby/RubyInterpreter.h"

#include <string>
#include <utility>
#include <vector>

constexpr int kRubyKind = 1110;
constexpr int kNewestRubyVersion = 120;

struct CRubyConnector
{
    int type;
    const char* name;
};

// The component's own record at a version, written as that version lays it out.
struct CRubyRecordSpec
{
    std::string code;
    std::vector<CRubyConnector> inputs { { ConnString, "" } };
    std::vector<CRubyConnector> outputs { { ConnString, "" } };
    uint8_t off = 0;
    std::string state;
    int32_t stateLength = -1;       // -1: the state's own length
    bool stateText = false;         // version 117's form
};

inline Bytes RubyRecord(const CRubyRecordSpec& spec, int version = kNewestRubyVersion)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CString(spec.code) << 30.0f << 20.0f;
        if (version >= 119)
            ar << 6.0f << 0.5f;
        if (version >= 120)
            ar << spec.off;
        if (version >= 116)
        {
            ar << int32_t(spec.inputs.size()) << int32_t(spec.outputs.size());
            for (const auto* pList : { &spec.inputs, &spec.outputs })
                for (const CRubyConnector& c : *pList)
                    ar << int16_t(c.type) << CString(c.name);
        }
        if (version >= 118)
        {
            ar << (spec.stateLength >= 0 ? spec.stateLength : int32_t(spec.state.size()));
            ar.Write(spec.state.data(), spec.state.size());
        }
        else if (version == 117)
        {
            ar << uint8_t(spec.stateText ? 1 : 0);
            if (spec.stateText)
                ar << CString(spec.state);
        }
        ar.Close();
    }
    const uint8_t* pData = file.GetData();
    return pData ? Bytes(pData, pData + file.GetLength()) : Bytes();
}

class CRubyTest : public CDataTest
{
protected:
    CRubyTest()
    {
        GetRubyInterpreter()->SetRunWaitMs(CRubyInterpreter::kRunWaitMs);
    }
    ~CRubyTest() override
    {
        GetRubyInterpreter()->SetRunWaitMs(CRubyInterpreter::kRunWaitMs);
    }

    // A component loaded from a record (code, connectors, state).
    CInstRubyEditE* Script(const CRubyRecordSpec& spec, int version = kNewestRubyVersion, CInstCustom* pModule = nullptr)
    {
        CInst* p = Place(pModule ? pModule : s.Module(), kRubyKind, 0, 0);
        auto* pScript = dynamic_cast<CInstRubyEditE*>(p);
        EXPECT_NE(nullptr, pScript);
        if (pScript)
            LoadSavedData(pScript, RubyRecord(spec, version), version);
        return pScript;
    }
    CInstRubyEditE* Script(const std::string& code)
    {
        CRubyRecordSpec spec;
        spec.code = code;
        return Script(spec);
    }
};
