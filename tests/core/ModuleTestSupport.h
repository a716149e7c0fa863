// Helpers for the module, factory and record tests: placing components by
// type id, saving and loading module records in memory, a little-endian
// byte builder for hand-made records, golden files under tests/data, and
// small stand-in components (value sources, trigger sinks, classes the
// factory table names but the core does not define).
#pragma once
#include "SchematicTestSupport.h"
#include "support/SourceTree.h"

#include "core/InstFactory.h"
#include "core/InstModuleIO.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// ---- Hand-made records

class CBytes
{
public:
    CBytes& U8(int v) { m_bytes.push_back(static_cast<uint8_t>(v)); return *this; }
    CBytes& I16(int v) { return Raw(static_cast<uint16_t>(v), 2); }
    CBytes& I32(int32_t v) { return Raw(static_cast<uint32_t>(v), 4); }
    CBytes& F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Raw(bits, 4);
    }
    // The archive's short string form (below 255 characters).
    CBytes& Str(const char* text)
    {
        const size_t n = std::strlen(text);
        U8(static_cast<int>(n));
        m_bytes.insert(m_bytes.end(), text, text + n);
        return *this;
    }
    CBytes& Append(const Bytes& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    const Bytes& Get() const { return m_bytes; }

private:
    CBytes& Raw(uint32_t v, int n)
    {
        for (int i = 0; i < n; i++)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes m_bytes;
};

// ---- Records in memory

// The module record as a document writes it (type id first).
inline Bytes SaveRecord(CInst* pInst)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pInst->SaveBin(ar);
        ar.Close();
    }
    const uint8_t* p = file.GetData();
    return p ? Bytes(p, p + file.GetLength()) : Bytes();
}

// As the document loader does: a top module at (10, 10), the type id read
// and dropped, then the module record at the given version. Throws what
// the reader throws; the module is deleted then.
inline std::unique_ptr<CInstCustom> LoadTopModule(const Bytes& bytes, int version, CSynth* pSynth)
{
    auto pTop = std::make_unique<CInstCustom>(pSynth, nullptr, GetSymbolByKind(1), 10, 10);
    Bytes copy = bytes;
    CMemFile file(copy.data(), copy.size());
    CArchive ar(&file, CArchive::load);
    int16_t typeId;
    ar >> typeId;
    pTop->LoadBin(ar, version);
    return pTop;
}

// The message of the exception a load throws; empty when it loads.
inline std::string LoadError(const Bytes& bytes, int version, CSynth* pSynth)
{
    try
    {
        LoadTopModule(bytes, version, pSynth);
    }
    catch (const CException& e)
    {
        return e.what();
    }
    return std::string();
}

// ---- The resource layout in which the fixtures are stored: uint32 length
// of what follows the version, uint16 version, the record.

inline Bytes WithHead(int version, const Bytes& record)
{
    CBytes b;
    b.I32(static_cast<int32_t>(record.size())).I16(version).Append(record);
    return b.Get();
}

inline std::unique_ptr<CInstCustom> LoadHeaded(const Bytes& file, CSynth* pSynth)
{
    EXPECT_GE(file.size(), 8u);
    uint16_t version = static_cast<uint16_t>(file[4] | (file[5] << 8));
    return LoadTopModule(Bytes(file.begin() + 6, file.end()), version, pSynth);
}

// A headed record loaded as a document loads: the engine is loading while
// the record is read (components enter the after-load list), then the
// listed components finish with what was loaded (their links among it).
inline std::unique_ptr<CInstCustom> LoadAsDocument(const Bytes& file, CSynth* pSynth)
{
    pSynth->SetLoading(true);
    std::unique_ptr<CInstCustom> pLoaded;
    try
    {
        pLoaded = LoadHeaded(file, pSynth);
    }
    catch (...)
    {
        pSynth->SetLoading(false);
        throw;
    }
    pSynth->SetLoading(false);
    pSynth->RunAfterLoad();
    return pLoaded;
}

// ---- Golden files

inline std::filesystem::path DataPath(const std::string& name)
{
    return RepositoryPath("tests/data/" + name);
}

inline Bytes ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// SCHEMATIC_REGENERATE_FIXTURES=1 rewrites golden files from the code that
// builds them (review the diff before committing).
inline bool RegenerateFixtures()
{
    const char* p = std::getenv("SCHEMATIC_REGENERATE_FIXTURES");
    return p && std::strcmp(p, "1") == 0;
}

// Compares bytes with a golden file, or writes the file when regenerating.
inline void ExpectMatchesFile(const Bytes& bytes, const std::filesystem::path& path)
{
    if (RegenerateFixtures())
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    const Bytes golden = ReadFileBytes(path);
    ASSERT_FALSE(golden.empty()) << "missing golden file " << path;
    EXPECT_EQ(golden.size(), bytes.size()) << path;
    EXPECT_TRUE(golden == bytes) << "bytes differ from " << path;
}

// ---- Building schematics by type id

// A component of the type id made through the module and appended.
inline CInst* Place(CInstCustom* pModule, int typeId, int x, int y, const char* caption = "")
{
    CInst* p = pModule->NewInst(pModule->GetSynth(), pModule, typeId, x, y);
    EXPECT_NE(nullptr, p) << "type id " << typeId;
    if (p)
    {
        p->SetCaption(caption);
        pModule->GetContents()->AddInstance(p);
    }
    return p;
}

inline CInstCustom* PlaceModule(CInstCustom* pModule, int x, int y, const char* caption)
{
    return static_cast<CInstCustom*>(Place(pModule, 1, x, y, caption));
}

// "owner position:connector -> owner position:connector" for each link.
inline std::vector<std::string> Links(CInstCustom* pModule)
{
    std::vector<std::string> out;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetLinkCount(); i++)
    {
        CLink* p = pContents->GetLinkAt(i);
        out.push_back(std::to_string(p->GetOutput()->GetOwnerIndex()) + ":" + std::to_string(p->GetOutput()->GetIndex())
                      + " -> " + std::to_string(p->GetInput()->GetOwnerIndex()) + ":"
                      + std::to_string(p->GetInput()->GetIndex()));
    }
    return out;
}

// ---- Stand-in components

// A plain component of the kind it is built with; records what the factory
// and the loaders do to it.
class CStandIn : public CInst
{
public:
    CStandIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int argument = -1)
        : CInst(pSynth, pParent, pSymbol, x, y), m_argument(argument)
    {
    }
    void SetInputType(int index, int type) override
    {
        m_fixedTypes.push_back(type);
        CInst::SetInputType(index, type);
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override { m_triggers.push_back(inIndex); }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return m_value; }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_text; }

    int m_argument;
    int m_setup = -1;
    std::vector<int> m_options;
    std::vector<int> m_fixedTypes;
    std::vector<int> m_triggers;
    float m_value = 0.0f;
    CString m_text;
};

inline CInst* CreateStandIn(const CInstMakeArgs& a)
{
    return new CStandIn(a.pSynth, a.pParent, a.pSymbol, a.x, a.y);
}

inline CInst* CreateStandInWithArg(const CInstMakeArgs& a)
{
    return new CStandIn(a.pSynth, a.pParent, a.pSymbol, a.x, a.y, a.pRow->argValue);
}

inline void StandInSetup(CInst* pInst, int value)
{
    static_cast<CStandIn*>(pInst)->m_setup = value;
}

inline void StandInToggle(CInst* pInst, int option)
{
    static_cast<CStandIn*>(pInst)->m_options.push_back(option);
}

// Registers stand-ins for class names of the table for the life of the
// object (the process factory by default).
class CStandIns
{
public:
    explicit CStandIns(std::initializer_list<const char*> names, CInstFactory& factory = CInstFactory::Instance())
    {
        for (const char* name : names)
            m_scopes.push_back(std::make_unique<CScopedKindClass>(
                factory, CInstClassRow { name, &CreateStandInWithArg, &StandInSetup, &StandInToggle }));
    }

private:
    std::vector<std::unique_ptr<CScopedKindClass>> m_scopes;
};
