// The glue forms as test data: for every form at least one statement with
// its exact bytes and the disassembler's text of them. Shared by the
// assembler tests and the disassembler tests (tests/codegen).
#pragma once
#include "asm/Assembler.h"
#include "asm/GlueAssembler.h"
#include "asm/WaveTables.h"

#include <cstdint>
#include <ostream>
#include <vector>

// One row of the form table. Rows are written as plain brace lists, so the order of the members is
// part of the table's format: a member inserted in the middle would shift the values of each row.
struct SGlueFormCase
{
    // Labels the row for the coverage check. The byte comparison reads only text and bytes, so the
    // label has to be kept right by hand.
    EGlueForm form;
    // Complete statement with its semicolon, so that rows can be joined into longer texts with or
    // without blanks between them. The names in it must be among those of CGlueFormNames.
    const char* text;
    // The full encoding, with multi-byte numbers in little-endian order. Its length is also the
    // size that measuring must return. It is empty for a declaration, which produces no code.
    std::vector<uint8_t> bytes;
    // Describes what the bytes say, not what the source said. Names are gone, so mono[2] reads as
    // ebp+328, and shl eax,300 reads as 44 because 300 is 0x12C and just 0x2C was stored. Some
    // forms end in a semicolon and others do not, so this text cannot always be assembled again.
    const char* disassembly;    // without the line end; empty for no bytes
};

// googletest finds this function through the type's namespace and uses it to print a row, so it
// must stay in the same namespace as SGlueFormCase. Without it a failing row would be shown as raw
// bytes.
inline void PrintTo(const SGlueFormCase& c, std::ostream* pOut)
{
    *pOut << '"' << c.text << '"';
}

// Names of the table's texts and what they stand for.
struct CGlueFormNames
{
    // Fills both lists in one pass, so that entry i of one always belongs to entry i of the other.
    // The assembler pairs them by that index.
    CGlueFormNames()
    {
        // The values are displacements from ebp, and a lane n adds 4 * n bytes: mono[2] is 0x140 +
        // 8 = 0x148, or 328. "neg" covers a negative displacement, and "big" is close enough to
        // the top of the range that lane 3 passes it: 0x7FFFFFF8 + 12 = 0x80000004, which is
        // -2147483644 as a signed number. Changing a value means changing the bytes and the
        // disassembly of each row that uses the name.
        const struct
        {
            const char* name;
            int32_t value;
        } entries[] = {
            {"mono", 0x140}, {"poly", 0x1000}, {"mask", 4176}, {"neg", -16}, {"big", 0x7FFFFFF8},
        };
        for (const auto& e : entries)
        {
            names.Add(e.name);
            addresses.push_back(e.value);
        }
    }
    CStringArray names;
    // Must be at least as long as names, since a name whose index lies beyond this list counts as
    // unknown.
    CGlueAddressList addresses;
};

// The four bytes all differ, so a wrong byte order cannot go unnoticed: the row for table_sine
// expects 40 30 20 10, and its disassembly shows the same number in decimal, 270544960.
constexpr uint32_t kTestSineTable = 0x10203040;
constexpr uint32_t kTestSawTable = 0x01020304;

// Has to run before a text with table_sine or table_saw is assembled, because a table whose
// address is 0 fails the statement. The addresses are kept outside the test objects, so a test
// that changes one affects later tests until this is called again.
inline void RegisterTestWaveTables()
{
    SetWaveTableAddress(waveTableSine, kTestSineTable);
    SetWaveTableAddress(waveTableSawtooth, kTestSawTable);
}

// The table is built on the first call and each caller gets a reference to the same object. Being
// local to the function, it is ready even when googletest asks for the rows while other static
// objects are still being set up. As the function is inline, all source files that include this
// header share one table.
inline const std::vector<SGlueFormCase>& GlueFormCases()
{
    using F = EGlueForm;
    // To check a row by hand, split the ModRM byte. In "addps xmm2,mono;" 0x95 is 10 010 101: a
    // 32-bit displacement, register 2, base ebp, followed by 0x140 as 40 01 00 00. In "mov
    // edi,dword ptr[ebp+eax*8+16];" 0xBC is 10 111 100: edi, with a SIB byte next. That byte,
    // 0xC5, is 11 000 101: scale 8, index eax, base ebp. Jumps hold the distance as written, so
    // -20 becomes EC FF FF FF.
    static const std::vector<SGlueFormCase> cases = {
        {F::addEaxEbx, "add eax,ebx;", {0x03, 0xC3}, "add eax,ebx;"},
        {F::addEsiEax, "add esi,eax;", {0x03, 0xF0}, "add esi,eax;"},
        {F::addpsReg, "addps xmm1,xmm0;", {0x0F, 0x58, 0xC8}, "addps xmm1,xmm0"},
        {F::addpsReg, "addps xmm7,xmm7;", {0x0F, 0x58, 0xFF}, "addps xmm7,xmm7"},
        {F::addpsName, "addps xmm2,mono;", {0x0F, 0x58, 0x95, 0x40, 0x01, 0, 0}, "addps xmm2,dword ptr [ebp+320]"},
        {F::addEaxTable, "add eax,table_sine;", {0x05, 0x40, 0x30, 0x20, 0x10}, "add eax,270544960"},
        {F::addEaxTable, "add eax , table_saw ;", {0x05, 0x04, 0x03, 0x02, 0x01}, "add eax,16909060"},
        {F::addEaxLane, "add eax,mono[2];", {0x03, 0x85, 0x48, 0x01, 0, 0}, "add eax,dword ptr[ebp+328]"},
        {F::andpsReg, "andps xmm3,xmm4;", {0x0F, 0x54, 0xDC}, "andps xmm3,xmm4"},
        {F::andpsName, "andps xmm0,mask;", {0x0F, 0x54, 0x85, 0x50, 0x10, 0, 0}, "andps xmm0,dword ptr [ebp+4176]"},
        {F::andMemEaxImm, "and dword ptr[eax+16],-2;", {0x81, 0xA0, 0x10, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
         "and dword ptr[eax+16],-2"},
        {F::andEaxImm, "and eax,255;", {0x25, 0xFF, 0, 0, 0}, "and eax,255;"},
        {F::callEdi, "call edi;", {0xFF, 0xD7}, "call edi;"},
        {F::callEsi, "call esi;", {0xFF, 0xD6}, "call esi;"},
        {F::cmpEaxImm, "cmp eax,7;", {0x3D, 0x07, 0, 0, 0}, "cmp eax,7;"},
        {F::cmpEbxImm, "cmp ebx,0;", {0x81, 0xFB, 0, 0, 0, 0}, "cmp ebx,0;"},
        {F::cmppsName, "cmpps xmm1,mono,5;", {0x0F, 0xC2, 0x8D, 0x40, 0x01, 0, 0, 0x05},
         "cmpps xmm1,dword ptr [ebp+320],5"},
        {F::decEax, "dec eax;", {0xFF, 0xC8}, "dec eax;"},
        {F::decEbx, "dec ebx;", {0xFF, 0xCB}, "dec ebx;"},
        {F::divpsReg, "divps xmm1,xmm2;", {0x0F, 0x5E, 0xCA}, "divps xmm1,xmm2"},
        {F::faddLane, "fadd mono[3];", {0xD8, 0x85, 0x4C, 0x01, 0, 0}, "fadd dword ptr[ebp+332];"},
        {F::fildLane, "fild mono[1];", {0xDB, 0x85, 0x44, 0x01, 0, 0}, "fild dword ptr[ebp+324]"},
        {F::fldMemEax, "fld [eax];", {0xD9, 0x00}, "fld dword ptr[eax]"},
        {F::fldLane, "fld mono[0];", {0xD9, 0x85, 0x40, 0x01, 0, 0}, "fld dword ptr[ebp+320]"},
        // value + 4 * lane wraps around in 32 bits.
        {F::fldLane, "fld big[3];", {0xD9, 0x85, 0x04, 0, 0, 0x80}, "fld dword ptr[ebp+-2147483644]"},
        {F::fstLane, "fst mono[1];", {0xD9, 0x95, 0x44, 0x01, 0, 0}, "fst dword ptr[ebp+324]"},
        {F::fstpLane, "fstp mono[3];", {0xD9, 0x9D, 0x4C, 0x01, 0, 0}, "fstp dword ptr[ebp+332]"},
        {F::fistpLane, "fistp poly[0];", {0xDB, 0x9D, 0x00, 0x10, 0, 0}, "fistp dword ptr[ebp+4096]"},
        {F::incMemEax, "inc [eax];", {0xFF, 0x00}, "inc dword ptr[eax];"},
        {F::jnz, "jnz -20;", {0x0F, 0x85, 0xEC, 0xFF, 0xFF, 0xFF}, "jnz -20"},
        {F::jz, "jz 100;", {0x0F, 0x84, 0x64, 0, 0, 0}, "jz 100"},
        {F::jg, "jg +6;", {0x0F, 0x8F, 0x06, 0, 0, 0}, "jg 6"},
        {F::jl, "jl -2147483648;", {0x0F, 0x8C, 0, 0, 0, 0x80}, "jl -2147483648"},
        {F::maxpsName, "maxps xmm6,poly;", {0x0F, 0x5F, 0xB5, 0x00, 0x10, 0, 0}, "maxps xmm6,dword ptr [ebp+4096]"},
        {F::minpsName, "minps xmm0,poly;", {0x0F, 0x5D, 0x85, 0x00, 0x10, 0, 0}, "minps xmm0,dword ptr [ebp+4096]"},
        {F::movEaxLane, "mov eax,poly[3];", {0x8B, 0x85, 0x0C, 0x10, 0, 0}, "mov eax,dword ptr[ebp+4108]"},
        {F::movLaneEax, "mov mono[0],eax;", {0x89, 0x85, 0x40, 0x01, 0, 0}, "mov dword ptr[ebp+320],eax"},
        {F::movEbxEax, "mov ebx,eax;", {0x8B, 0xD8}, "mov ebx,eax;"},
        {F::movRegIndexed, "mov edi,dword ptr[ebp+eax*8+16];", {0x8B, 0xBC, 0xC5, 0x10, 0, 0, 0},
         "mov edi,dword ptr[ebp+eax*8+16];"},
        {F::movRegIndexed, "mov esi , dword ptr [ edi + ebx * 2 + 0 ] ;", {0x8B, 0xB4, 0x5F, 0, 0, 0, 0},
         "mov esi,dword ptr[edi+ebx*2+0];"},
        {F::movRegIndexed, "mov ebp,dword ptr[esi+eax*1+2147483647];", {0x8B, 0xAC, 0x06, 0xFF, 0xFF, 0xFF, 0x7F},
         "mov ebp,dword ptr[esi+eax*1+2147483647];"},
        {F::movRegAbsIndexed, "mov ebp,dword ptr[ebx*4+4096];", {0x8B, 0x2C, 0x9D, 0x00, 0x10, 0, 0},
         "mov ebp,dword ptr[ebx*4+4096];"},
        {F::movRegAbsIndexed, "mov edi,dword ptr[eax*1+2147483647];", {0x8B, 0x3C, 0x05, 0xFF, 0xFF, 0xFF, 0x7F},
         "mov edi,dword ptr[eax*1+2147483647];"},
        {F::movEcxMemEsp, "mov ecx,dword ptr[esp];", {0x8B, 0x0C, 0x24}, "mov ecx,dword ptr[esp];"},
        {F::movapsLoadAbs, "movaps xmm1,dword ptr[4416];", {0x0F, 0x28, 0x0C, 0x25, 0x40, 0x11, 0, 0},
         "movaps xmm1,dword ptr[4416]"},
        {F::movapsStoreAbs, "movaps dword ptr[4416],xmm7;", {0x0F, 0x29, 0x3C, 0x25, 0x40, 0x11, 0, 0},
         "movaps dword ptr[4416],xmm7"},
        {F::pushEcx, "push ecx;", {0x51}, "push ecx;"},
        {F::popEcx, "pop ecx;", {0x59}, "pop ecx"},
        {F::movapsStoreIndexed, "movaps dword ptr [ebp + eax*4 +0],xmm0;", {0x0F, 0x29, 0x84, 0x85, 0, 0, 0, 0},
         "movaps dword ptr[ebp+eax*4+0],xmm0"},
        {F::movapsStoreIndexed, "movapsdwordptr[ebp+eax*4+0],xmm0;", {0x0F, 0x29, 0x84, 0x85, 0, 0, 0, 0},
         "movaps dword ptr[ebp+eax*4+0],xmm0"},
        {F::movapsStoreIndexed, "movaps dword ptr[ebp+eax*8+16],xmm3;", {0x0F, 0x29, 0x9C, 0xC5, 0x10, 0, 0, 0},
         "movaps dword ptr[ebp+eax*8+16],xmm3"},
        {F::movapsStoreIndexed, "movaps dword ptr[ebp+eax*2+4],xmm1;", {0x0F, 0x29, 0x8C, 0x45, 0x04, 0, 0, 0},
         "movaps dword ptr[ebp+eax*2+4],xmm1"},
        {F::movapsStoreIndexed, "movaps dword ptr[ebp+eax*1+4],xmm1;", {0x0F, 0x29, 0x8C, 0x05, 0x04, 0, 0, 0},
         "movaps dword ptr[ebp+eax*1+4],xmm1"},
        {F::movapsReg, "movaps xmm2,xmm5;", {0x0F, 0x28, 0xD5}, "movaps xmm2,xmm5"},
        {F::movapsStoreEsi, "movaps dword ptr[esi+32],xmm3;", {0x0F, 0x29, 0x9E, 0x20, 0, 0, 0},
         "movaps dword ptr[esi+32],xmm3"},
        {F::movapsLoadName, "movaps xmm1,mono;", {0x0F, 0x28, 0x8D, 0x40, 0x01, 0, 0}, "movaps xmm1,dword ptr[ebp+320]"},
        {F::movapsStoreName, "movaps mono,xmm1;", {0x0F, 0x29, 0x8D, 0x40, 0x01, 0, 0}, "movaps dword ptr[ebp+320],xmm1"},
        {F::movEaxMemEax, "mov eax,[eax];", {0x8B, 0x00}, "mov eax,[eax];"},
        {F::movEaxImm, "mov eax,-1;", {0xB8, 0xFF, 0xFF, 0xFF, 0xFF}, "mov eax,-1;"},
        {F::movEbpImm, "mov ebp,4096;", {0xBD, 0x00, 0x10, 0, 0}, "mov ebp,4096;"},
        {F::movEdiEax, "mov edi,eax;", {0x8B, 0xF8}, "mov edi,eax;"},
        {F::movEdiImm, "mov edi,12;", {0xBF, 0x0C, 0, 0, 0}, "mov edi,12;"},
        {F::movEsiImm, "mov esi,0;", {0xBE, 0, 0, 0, 0}, "mov esi,0;"},
        {F::movEbpEax, "mov ebp,eax;", {0x8B, 0xE8}, "mov ebp,eax;"},
        {F::movEbpEdi, "mov ebp,edi;", {0x8B, 0xEF}, "mov ebp,edi;"},
        {F::movEbpEsi, "mov ebp,esi;", {0x8B, 0xEE}, "mov ebp,esi;"},
        {F::mulpsReg, "mulps xmm0,xmm1;", {0x0F, 0x59, 0xC1}, "mulps xmm0,xmm1"},
        {F::mulpsName, "mulps xmm4,mono;", {0x0F, 0x59, 0xA5, 0x40, 0x01, 0, 0}, "mulps xmm4,dword ptr [ebp+320]"},
        {F::pushEbp, "push ebp;", {0x55}, "push ebp;"},
        {F::pushEsi, "push esi;", {0x56}, "push esi;"},
        {F::pushEax, "push eax;", {0x50}, "push eax;"},
        {F::pushEbx, "push ebx;", {0x53}, "push ebx;"},
        {F::popEbp, "pop ebp;", {0x5D}, "pop ebp"},
        {F::popEsi, "pop esi;", {0x5E}, "pop esi"},
        {F::popEax, "pop eax;", {0x58}, "pop eax"},
        {F::popEbx, "pop ebx;", {0x5B}, "pop ebx"},
        {F::rcppsReg, "rcpps xmm1,xmm1;", {0x0F, 0x53, 0xC9}, "rcpps xmm1,xmm1;"},
        {F::ret, "ret;", {0xC3}, "ret;"},
        // Only the low byte of the count is kept (the processor masks it anyway).
        {F::shlEaxImm, "shl eax,300;", {0xC1, 0xE0, 0x2C}, "shl eax,44;"},
        {F::shlLaneImm, "shl mono[1],3;", {0xC1, 0xA5, 0x44, 0x01, 0, 0, 0x03}, "shl dword ptr[ebp+324],3;"},
        {F::subpsReg, "subps xmm7,xmm0;", {0x0F, 0x5C, 0xF8}, "subps xmm7,xmm0"},
        {F::subpsName, "subps xmm0,neg;", {0x0F, 0x5C, 0x85, 0xF0, 0xFF, 0xFF, 0xFF}, "subps xmm0,dword ptr [ebp+-16]"},
        {F::xorpsReg, "xorps xmm0,xmm0;", {0x0F, 0x57, 0xC0}, "xorps xmm0,xmm0;"},
        {F::declareFloat, "float gain=0.5;", {}, ""},
        {F::movssLoadLane, "movss xmm0,mono[0];", {0xF3, 0x0F, 0x10, 0x85, 0x40, 0x01, 0, 0},
         "movss xmm0,dword ptr[ebp+320]"},
        {F::shufpsReg, "shufps xmm0,xmm0,0;", {0x0F, 0xC6, 0xC0, 0x00}, "shufps xmm0,xmm0,0"},
        // xmm8 to xmm15: a REX prefix before 0F (after F3), R for the ModRM
        // reg field's register, B for its rm field's.
        {F::addpsReg, "addps xmm8,xmm0;", {0x44, 0x0F, 0x58, 0xC0}, "addps xmm8,xmm0"},
        {F::xorpsReg, "xorps xmm8,xmm15;", {0x45, 0x0F, 0x57, 0xC7}, "xorps xmm8,xmm15;"},
        {F::movapsReg, "movaps xmm0,xmm9;", {0x41, 0x0F, 0x28, 0xC1}, "movaps xmm0,xmm9"},
        {F::movapsLoadName, "movaps xmm12,poly;", {0x44, 0x0F, 0x28, 0xA5, 0x00, 0x10, 0, 0},
         "movaps xmm12,dword ptr[ebp+4096]"},
        {F::movapsStoreAbs, "movaps dword ptr[4416],xmm8;", {0x44, 0x0F, 0x29, 0x04, 0x25, 0x40, 0x11, 0, 0},
         "movaps dword ptr[4416],xmm8"},
        {F::andpsName, "andps xmm11,mask;", {0x44, 0x0F, 0x54, 0x9D, 0x50, 0x10, 0, 0},
         "andps xmm11,dword ptr [ebp+4176]"},
        {F::movssLoadLane, "movss xmm10,mono[2];", {0xF3, 0x44, 0x0F, 0x10, 0x95, 0x48, 0x01, 0, 0},
         "movss xmm10,dword ptr[ebp+328]"},
        {F::movEcxMemEsp8, "mov ecx,dword ptr[esp+8];", {0x8B, 0x4C, 0x24, 0x08}, "mov ecx,dword ptr[esp+8];"},
        {F::movRegAbsIndexed, "mov ebx,dword ptr[eax*4+4096];", {0x8B, 0x1C, 0x85, 0x00, 0x10, 0, 0},
         "mov ebx,dword ptr[eax*4+4096];"},
        {F::shufpsReg, "shufps xmm1,xmm11,27;", {0x41, 0x0F, 0xC6, 0xCB, 0x1B}, "shufps xmm1,xmm11,27"},
    };
    // Callers may keep references and the rows' text pointers, since the table lasts until the
    // program ends and the texts are string literals.
    return cases;
}
