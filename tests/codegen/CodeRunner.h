// Test helper: builds assembly text into a CCode, places its variables in a
// low, 16-byte aligned data area as the stream base would, strings the
// stages into routines in executable memory and runs them.
#pragma once
#include "asm/Code.h"
#include "platform/mem/ExecMemory.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

class CCodeRunner
{
public:
    static constexpr int kDataBytes = 65536;
    static constexpr int kFirstOffset = 256;   // variables from here on

    explicit CCodeRunner(const CString& text);
    ~CCodeRunner();
    CCodeRunner(const CCodeRunner&) = delete;
    CCodeRunner& operator=(const CCodeRunner&) = delete;

    bool IsBuilt() const { return m_pCode != nullptr; }
    const CString& GetError() const { return m_error; }
    CCode& Code() { return *m_pCode; }

    // The variable's block in the data area (null when there is none).
    uint8_t* Block(const char* name);
    template <typename T>
    void Set(const char* name, const std::array<T, 4>& lanes)
    {
        std::memcpy(Block(name), lanes.data(), sizeof lanes);
    }
    template <typename T>
    std::array<T, 4> Get(const char* name)
    {
        std::array<T, 4> lanes;
        std::memcpy(lanes.data(), Block(name), sizeof lanes);
        return lanes;
    }
    uint8_t* Data() { return m_pData; }
    uint32_t Address(const void* p) const;

    // The initialisation routine before the first run, then the main routine.
    void Run(uint32_t sampleCounter = 0);

private:
    std::unique_ptr<CCode> m_pCode;
    CString m_error;
    uint8_t* m_pData = nullptr;
    CExecMemory m_init;
    CExecMemory m_main;
    bool m_initDone = false;
};

// The sine table in low memory, as the engine holds it, for the life of
// the object; the address code reads before is restored after.
class CTestSineTable
{
public:
    CTestSineTable();
    ~CTestSineTable();
    CTestSineTable(const CTestSineTable&) = delete;
    CTestSineTable& operator=(const CTestSineTable&) = delete;

private:
    float* m_pSine = nullptr;
    uint32_t m_savedAddress = 0;
};
