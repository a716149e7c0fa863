// The two records an input creates on first need: the merge record (stream
// sum-slot stamps and the array fan-in buffers) and the bus stream record
// (sum slots of named bus members). For CInstInput's own files only.
#pragma once
#include "core/ValueTypes.h"
#include "platform/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

// Stamps hold pass ids; 0xFFFFFFFF (-1) means "none yet".
constexpr uint32_t kNoPass = 0xFFFFFFFF;
constexpr int kCodeSectionCount = 4;

struct CInputMergeRecord
{
    uint32_t m_allocationStamp = kNoPass;
    uint32_t m_initStamp = kNoPass;             // shared by data and sound initialisation
    int32_t m_soundArgument = 0;
    int32_t m_sumOffset = 0;                    // the 16-byte sum slot; 0 until allocated
    uint32_t m_compileStamps[kCodeSectionCount] = { kNoPass, kNoPass, kNoPass, kNoPass };
    std::unique_ptr<FloatVector> m_pFloats;     // merge buffers, made on first use
    std::unique_ptr<IntVector> m_pInts;
    std::unique_ptr<StringVector> m_pStrings;
};

struct CInputBusStreamRecord
{
    std::vector<int32_t> m_memberOffsets;       // parallel to the names
    std::vector<CString> m_memberNames;         // in allocation order; a name may repeat
    CString m_compiledNames[kCodeSectionCount];
    CString m_initialisedName;
    uint32_t m_initStamp = kNoPass;
    uint32_t m_allocationStamp = kNoPass;
    uint32_t m_compileStamps[kCodeSectionCount] = { kNoPass, kNoPass, kNoPass, kNoPass };
};
