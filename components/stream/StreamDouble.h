// The double-precision stream components: add, subtract, multiply, round to
// nearest, single to double and back (x87 programs over four 8-byte lanes),
// and the High Precision Counter kind, which has no program.
#pragma once
#include "codegen/InstDynBase2Double.h"

class CInstFactory;

// A member whose program is one group of lines repeated for lanes 0 to 3,
// compiled per instance in the constructor. Main thread.
class CInstDynDoubleBase : public CInstDynBase2Double
{
public:
    // The group for every lane: "%D" in a line stands for the lane's double
    // index (0, 2, 4, 6), "%S" for its single index (0, 1, 2, 3).
    static CString ProgramText(const char* laneGroup);

protected:
    CInstDynDoubleBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int doubleSides,
                       const char* laneGroup);
};

#define SCHEMATIC_DOUBLE_CLASS(Name)                                                    \
    class Name : public CInstDynDoubleBase                                              \
    {                                                                                   \
    public:                                                                             \
        Name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);     \
        ~Name() override;                                                               \
        CString GetDisplayName() override;                                              \
        CString GetDescription() override;                                              \
    }

// The same, for the kinds that a new link on an input does not trigger.
#define SCHEMATIC_DOUBLE_QUIET_CLASS(Name)                                              \
    class Name : public CInstDynDoubleBase                                              \
    {                                                                                   \
    public:                                                                             \
        Name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);     \
        ~Name() override;                                                               \
        CString GetDisplayName() override;                                              \
        CString GetDescription() override;                                              \
        bool TriggerOnConnect(int) override { return false; }                           \
    }

SCHEMATIC_DOUBLE_CLASS(CInstDynDAdd);
SCHEMATIC_DOUBLE_CLASS(CInstDynDSub);
SCHEMATIC_DOUBLE_CLASS(CInstDynDMult);
SCHEMATIC_DOUBLE_QUIET_CLASS(CInstD2I);   // Double Round Nearest
SCHEMATIC_DOUBLE_QUIET_CLASS(CInstS2D);   // Stream to Double
SCHEMATIC_DOUBLE_QUIET_CLASS(CInstD2S);   // Double to Stream: a 16-byte single output

// "HPCounter": no program; its outputs are ordinary cells nothing writes.
class CInstDCounter : public CInstDynBase2
{
public:
    CInstDCounter(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDCounter() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    bool TriggerOnConnect(int) override { return false; }
};

// Registers the classes of this file with the factory. Once at start-up.
void RegisterStreamDoubleKinds(CInstFactory& factory);
