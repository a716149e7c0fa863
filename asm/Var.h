// The variables of compiled code (CVar and its four kinds): name, initial
// value, data size and the relocation sites that receive the variable's
// data-area address. Event-code variables are in EventVar.h.
#pragma once
#include "platform/base/Collections.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;

// Owned by exactly one CCode (its variable list). Relocation i is the triple
// (offset, aux, stage): the 32-bit field at that byte offset of that stage
// buffer receives m_address + 4 * aux. A copy shares the relocation list
// (read-only once assembled) until either side adds to it.
class CVar : public CObject
{
public:
    enum Kind
    {
        kindFloat = 1,
        kindFloatArray = 2,
        kindInt = 3,
        kindDouble = 4,
    };

    ~CVar() override = default;

    // Text form for the code dump: the value line, then the relocations.
    virtual CString GetString() const;
    // Writes the initial value of one lane at pDest (the lane's address in a
    // voice group's data area); an array writes every element's lane, 16
    // bytes apart.
    virtual void GetValue(void* pDest) const;
    virtual void AddReference(uint32_t offset, uint16_t aux, uint16_t stage);
    int GetReferenceCount() const { return m_refs ? static_cast<int>(m_refs->size()) : 0; }
    uint32_t GetReferenceOffset(int index) const { return Reference(index).offset; }
    uint16_t GetReferenceAux(int index) const { return Reference(index).aux; }
    uint16_t GetReferenceStage(int index) const { return Reference(index).stage; }
    // No relocations.
    void ClearReferences() { m_refs.reset(); }
    // The variable record of the compiled-code binary format, kind byte
    // first; LoadBin reads what follows the kind byte (CCode reads that).
    virtual void SaveBin(CArchive& ar) const;
    virtual void LoadBin(CArchive& ar, uint16_t version);
    // Bytes the variable occupies in the data area.
    virtual int GetDataSize() const { return 16; }

    virtual std::unique_ptr<CVar> Clone() const = 0;

    // The static-code source line of this variable, and the reverse of one
    // of its relocation items ("stage:offset:aux").
    CString GetStaticText() const;
    void AddReferenceText(const CString& text);

    CString m_name;
    int32_t m_address = 0;
    int m_kind = 0;

    // One relocation: the 32-bit field at offset of the stage's bytes holds
    // the variable's address + 4 * aux.
    struct CReference
    {
        uint32_t offset;
        uint16_t aux;
        uint16_t stage;
    };
    // The relocations in order, GetReferenceCount of them (null for none).
    const CReference* GetReferences() const { return m_refs ? m_refs->data() : nullptr; }

private:
    // Throws CInvalidArgException outside the list.
    const CReference& Reference(int index) const;

    std::shared_ptr<std::vector<CReference>> m_refs;

protected:
    CVar(const CString& name, int kind) : m_name(name), m_kind(kind) {}
    CVar(const CVar&) = default;

    // The value part of the text form ("=1.000000" and the like).
    virtual CString GetValueText() const = 0;
    // The value part of the static-code text, after the name and a comma.
    virtual CString GetStaticValueText() const = 0;
    // Record field 3 (value or element count) and, for arrays, fields 7-8.
    virtual void SaveValue(CArchive& ar) const = 0;
    virtual void LoadValue(CArchive& ar) = 0;
    virtual void SaveFill(CArchive& /*ar*/) const {}
    virtual void LoadFill(CArchive& /*ar*/, uint16_t /*version*/) {}
};

// ---- CVarFloat ----
class CVarFloat : public CVar
{
public:
    CVarFloat(const CString& name, float value) : CVar(name, kindFloat), m_value(value) {}
    void GetValue(void* pDest) const override;
    std::unique_ptr<CVar> Clone() const override { return std::make_unique<CVarFloat>(*this); }

    float m_value;

protected:
    CString GetValueText() const override;
    CString GetStaticValueText() const override;
    void SaveValue(CArchive& ar) const override;
    void LoadValue(CArchive& ar) override;
};

// ---- CVarFloatArray ----
// One lane block per element. The fill state says what GetValue writes.
class CVarFloatArray : public CVar
{
public:
    // Most elements an array may have (declared or loaded): its data size
    // must stay far inside the data area's 32-bit offsets.
    static constexpr int32_t maxCount = 1 << 24;

    enum FillMode
    {
        fillZero = 0,
        fillConstant = 1,
        fillRandom = 2,
    };

    CVarFloatArray(const CString& name, int32_t count) : CVar(name, kindFloatArray), m_count(count) {}
    void GetValue(void* pDest) const override;
    int GetDataSize() const override;
    std::unique_ptr<CVar> Clone() const override { return std::make_unique<CVarFloatArray>(*this); }

    int32_t m_fillMode = fillZero;
    float m_fillValue = 0.0f;
    float m_randMin = 1.0f;
    float m_randMax = 1.0f;
    int32_t m_count;

protected:
    CString GetValueText() const override;
    CString GetStaticValueText() const override;
    void SaveValue(CArchive& ar) const override;
    void LoadValue(CArchive& ar) override;
    void SaveFill(CArchive& ar) const override;
    void LoadFill(CArchive& ar, uint16_t version) override;
};

// ---- CVarInt ----
// An integer may hold a wave table's address ("int t = sine;"): m_table
// names the table so that a loaded code can take the table's current
// address (the stored value is the address of the process that saved it).
class CVarInt : public CVar
{
public:
    CVarInt(const CString& name, int32_t value, int table = 0)
        : CVar(name, kindInt), m_value(value), m_table(table) {}
    void GetValue(void* pDest) const override;
    std::unique_ptr<CVar> Clone() const override { return std::make_unique<CVarInt>(*this); }

    int32_t m_value;
    int m_table;     // EWaveTable; waveTableNone for a plain integer

protected:
    CString GetValueText() const override;
    CString GetStaticValueText() const override;
    void SaveValue(CArchive& ar) const override;
    void LoadValue(CArchive& ar) override;
};

// ---- CVarDouble ----
// A double lane block: four lanes of 8 bytes, 32 bytes in the data area.
class CVarDouble : public CVar
{
public:
    CVarDouble(const CString& name, double value) : CVar(name, kindDouble), m_value(value) {}
    void GetValue(void* pDest) const override;
    int GetDataSize() const override { return 32; }
    std::unique_ptr<CVar> Clone() const override { return std::make_unique<CVarDouble>(*this); }

    double m_value;

protected:
    CString GetValueText() const override;
    CString GetStaticValueText() const override;
    void SaveValue(CArchive& ar) const override;
    void LoadValue(CArchive& ar) override;
};

// A new variable of a stored kind (1 to 4), named "load" with value 0, for
// the loader to fill; null for any other kind.
std::unique_ptr<CVar> CreateVarOfKind(int kind);
