// CProgramPacker: an external executable packer (upx) run on the copy of
// the run-time that an exported program starts from, before its payload is
// appended: the program shrinks and still starts as it did. The packer is
// another program, found on the PATH; it may be missing, fail or hang, and
// then the copy stays as it was and the caller is told why. Main thread.
#pragma once
#include "platform/base/String.h"

#include <chrono>
#include <string>

class CProgramPacker
{
public:
    // How long a packer may run before it is stopped: far beyond what
    // packing the run-time takes on a loaded machine.
    static constexpr std::chrono::seconds kDefaultTimeLimit { 120 };

    // The packer to run (a POSIX path); empty (the default): the first of
    // "upx" and "upx-ucl" on the PATH.
    void SetProgram(const std::string& program) { m_program = program; }
    void SetTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    // Packs the program file (system form) in place: the packer works on a
    // copy beside it, whose result replaces the file only when the packer
    // ended well and left a program. False, the file untouched and no
    // copy left, with *pReason saying why in a clause ("no packer (upx) is
    // installed").
    bool Pack(const CString& file, CString* pReason) const;

private:
    std::string FindPacker() const;
    bool RunPacker(const std::string& packer, const std::string& file, CString* pReason) const;

    std::string m_program;
    std::chrono::milliseconds m_limit { kDefaultTimeLimit };
};
