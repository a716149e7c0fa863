// libFuzzer target: any bytes as a preset text file. A file the reader
// refuses must say why; one it takes must hold exactly the parameters its
// counts announce, every array block its a x b values, or applying it
// would read past what was checked. Built by the clang build folder
// (SCHEMATIC_FUZZ).
#include "components/data/PresetTextFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(pData), size);
    CPresetTextFile file;
    CString why;
    if (!ParsePresetTextFile(bytes, &file, &why))
    {
        if (why.IsEmpty())
            std::abort();
        return 0;
    }
    if (file.programs <= 0 || file.parameters <= 0)
        std::abort();
    const size_t held = file.table ? file.rows.size() : file.blocks.size();
    if (held != static_cast<size_t>(file.parameters))
        std::abort();
    for (const CPresetColumnBlock& block : file.blocks)
    {
        const size_t expected = block.isArray ? size_t(block.arrays) * size_t(block.size) : block.values.size();
        if (block.values.size() != expected)
            std::abort();
    }
    return 0;
}
