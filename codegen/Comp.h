// CComp: the stream components upstream of some inputs compiled into an
// init routine and a main routine of the caller's own, away from the
// engine's program (the Signal Analyser's code). Running them is the caller's.
#pragma once
#include <cstdint>
#include <vector>

class CInstInput;
class CSoundProcess;

// Main thread, under the global audio lock the caller takes; the assemblers
// are not re-entrant, so one compilation at a time.
class CComp
{
public:
    // Above this many bytes a routine is reported (and still used).
    static constexpr int kReportLimit = 90000;

    // Writes both routines, each "push ebp; mov ebp,edi;", the inputs'
    // code (main: sections 1, 2, 3 section by section; init: section 0),
    // "pop ebp; ret;". Each buffer holds capacity bytes. A routine that
    // would not fit is not written: it stays a bare return (0xC3 at its
    // start) and a message says so. Answers whether both were written.
    static bool CompileAll(uint32_t passId, const std::vector<CInstInput*>& inputs, uint8_t* pInit, uint8_t* pMain,
                           int capacity, CSoundProcess* pVoices);

    // One routine of the given sections (in that order) into pCode, from
    // position 0, measured before anything is written (with a pass id of
    // its own). False, with the buffer a bare return, when it would not fit
    // or did not assemble. *pSize gets the bytes written.
    // dataBase: the 32-bit address of the data area the code will run on.
    static bool CompileRoutine(uint32_t passId, const std::vector<CInstInput*>& inputs, const int* pSections,
                               int sectionCount, uint8_t* pCode, int capacity, int dataBase, int* pSize);

    // For every input in order, its upstream code of one section at *pPos.
    static void CompileSection(uint32_t passId, const std::vector<CInstInput*>& inputs, uint8_t* pCode,
                               int dataBase, int section, int* pPos);

    // The 32-bit address of the group's data area (0 for none).
    static int DataBase(CSoundProcess* pVoices);
};
