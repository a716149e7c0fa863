// libFuzzer target: any text as what a script's saved state hands to
// Color._load, Pen._load, Font._load and StringFormat._load (a saved state
// comes from files). Each text gives an object without fault; what that
// object writes back reads back to the same text, and a pen's width stays
// a usable number. Built by the clang build folder (SCHEMATIC_FUZZ).
#include "platform/graphics/Font.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "ruby/RubyColor.h"
#include "ruby/RubyFont.h"
#include "ruby/RubyPen.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Loaded from text, then written, loaded and written again: the two writes agree.
template <class Load, class Dump>
void RoundTrip(const CString& text, Load load, Dump dump)
{
    const CString first = dump(load(text));
    Check(dump(load(first)) == first);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const CString text(std::string(reinterpret_cast<const char*>(pData), size));
    RoundTrip(text, [](const CString& t) { return ColorFromDumpText(t); }, [](ArgbColour c) { return ColorDumpText(c); });
    RoundTrip(text, [](const CString& t) { return PenFromDumpText(t); },
              [](const std::unique_ptr<gfx::Pen>& p) {
                  Check(std::isfinite(p->GetWidth()) && p->GetWidth() >= 0.0f);
                  return PenDumpText(*p);
              });
    RoundTrip(text, [](const CString& t) { return FontFromDumpText(t); },
              [](const std::unique_ptr<gfx::Font>& p) {
                  Check(std::isfinite(p->GetSize()));
                  return FontDumpText(*p);
              });
    RoundTrip(text, [](const CString& t) { return StringFormatFromDumpText(t); },
              [](const std::unique_ptr<gfx::StringFormat>& p) { return StringFormatDumpText(*p); });
    return 0;
}
