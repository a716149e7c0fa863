// libFuzzer target: any bytes as the settings file's text. Malformed text
// must be refused with its line and reason; text that parses must write
// out as text that parses again into the same tree (the second writing
// equals the first), or the next session would lose or change settings.
// Built by the clang build folder (SCHEMATIC_FUZZ).
#include "platform/settings/SettingsKey.h"
#include "platform/settings/SettingsText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), size);
    CSettingsKey top {std::string()};
    std::string error;
    if (!ParseSettingsText(text, top, &error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::string written = FormatSettingsText(top);
    CSettingsKey again {std::string()};
    if (!ParseSettingsText(written, again, &error))
    {
        std::fprintf(stderr, "written settings text refused: %s\n%s\n", error.c_str(), written.c_str());
        std::abort();
    }
    if (FormatSettingsText(again) != written)
    {
        std::fprintf(stderr, "settings text changed on its second writing:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
