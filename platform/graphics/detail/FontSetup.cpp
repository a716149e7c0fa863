// Font configuration: a private fontconfig configuration built from the
// compiled-in fonts.conf, and per-thread Pango font maps bound to it.
// The graphics library links only GTK 3's libraries, which load fontconfig
// and pangoft2 but do not put them on our link line, so the few entry
// points of those two are looked up in the loaded libraries.
#include "platform/graphics/detail/FontSetup.h"

#include "platform/base/CodePage.h"
#include "platform/graphics/Font.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace gfx::detail
{

namespace
{

// Gives each thread its own Pango font map, bound where possible to one fontconfig configuration
// that the whole process shares. Configuration loads the libraries, fills this table of entry
// points and parses the configuration text, once. ThreadFontMap creates a thread's map on first
// use and attaches that configuration; Pango contexts are made from the map. If any step of the
// loading fails, config stays null, text uses Pango's defaults, and InstalledFamilyNames asks
// Pango instead of fontconfig.
struct FontconfigApi
{
    decltype(&FcConfigCreate) configCreate = nullptr;
    decltype(&FcConfigParseAndLoadFromMemory) parseFromMemory = nullptr;
    decltype(&FcConfigBuildFonts) buildFonts = nullptr;
    decltype(&FcConfigGetFonts) getFonts = nullptr;
    decltype(&FcPatternGetString) patternGetString = nullptr;
    void (*setFontMapConfig)(void* fontMap, FcConfig* config) = nullptr;
};

// T is deduced from the target, so the cast follows the type declared in the library's header. A
// null library, as after a failed dlopen, gives a null target and false.
template <typename T>
bool Resolve(void* library, const char* name, T& target)
{
    target = library ? reinterpret_cast<T>(dlsym(library, name)) : nullptr;
    return target != nullptr;
}

// Null when the libraries lack an entry point; text then uses Pango's
// default configuration.
struct FontConfiguration
{
    FontconfigApi api;
    FcConfig* config = nullptr;
};

const FontConfiguration& Configuration()
{
    // Initialisation of a local static is thread-safe: threads arriving together wait for one load
    // and then share the result.
    static const FontConfiguration configuration = []
    {
        FontConfiguration c;
        // The handles are never closed, because the resolved pointers are used for the rest of the
        // process.
        void* fc = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_GLOBAL);
        void* pangoFt = dlopen("libpangoft2-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        FontconfigApi& api = c.api;
        // The chain stops at the first missing name and may leave the table partly filled. That is
        // harmless because the table is used later only when config is set, which requires ok.
        bool ok = Resolve(fc, "FcConfigCreate", api.configCreate)
            && Resolve(fc, "FcConfigParseAndLoadFromMemory", api.parseFromMemory)
            && Resolve(fc, "FcConfigBuildFonts", api.buildFonts) && Resolve(fc, "FcConfigGetFonts", api.getFonts)
            && Resolve(fc, "FcPatternGetString", api.patternGetString)
            && Resolve(pangoFt, "pango_fc_font_map_set_config", api.setFontMapConfig);
        if (ok)
        {
            c.config = api.configCreate();
            const auto* text = reinterpret_cast<const FcChar8*>(FontsConfText());
            // The order matters: buildFonts scans the font directories that parsing has just added
            // to the configuration.
            if (!c.config || !api.parseFromMemory(c.config, text, FcTrue) || !api.buildFonts(c.config))
                c.config = nullptr;     // kept alive on purpose: Pango may hold it
        }
        if (!c.config)
            std::fprintf(stderr, "graphics: the project font configuration could not be loaded; "
                                 "text uses the desktop's fonts\n");
        return c;
    }();
    return configuration;
}

// The destructor runs when the thread ends and releases that thread's map.
struct ThreadFontMapHolder
{
    PangoFontMap* map = nullptr;
    ~ThreadFontMapHolder()
    {
        if (map)
            g_object_unref(map);
    }
};

thread_local ThreadFontMapHolder t_fontMap;

} // namespace

// The map stays owned by the thread's holder, so callers must not release it or keep it beyond the
// thread without a reference of their own.
PangoFontMap* ThreadFontMap()
{
    if (!t_fontMap.map)
    {
        const FontConfiguration& c = Configuration();
        t_fontMap.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        // The fallback map may not be based on fontconfig, so the configuration is set only on the
        // FreeType map.
        if (!t_fontMap.map)
            t_fontMap.map = pango_cairo_font_map_new();
        else if (c.config)
            c.api.setFontMapConfig(t_fontMap.map, c.config);
    }
    return t_fontMap.map;
}

PangoContext* CreatePangoContext()
{
    PangoContext* context = pango_font_map_create_context(ThreadFontMap());
    // Without rounding, glyphs keep fractional positions, so text widths scale evenly instead of
    // jumping by whole pixels.
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

std::vector<std::string> ConfiguredFamilyNames()
{
    std::vector<std::string> names;
    const std::string text = FontsConfText();
    // The pattern stops before the end of the tag, so tests with further attributes match as well.
    const std::string test = "<test name=\"family\" compare=\"eq\"";
    for (size_t pos = text.find(test); pos != std::string::npos; pos = text.find(test, pos + 1))
    {
        size_t open = text.find("<string>", pos), close = text.find("</string>", pos);
        // An incomplete entry ends the search; the names found so far are still returned, in
        // document order and with duplicates.
        if (open == std::string::npos || close == std::string::npos || close < open)
            break;
        open += std::strlen("<string>");
        names.push_back(text.substr(open, close - open));
    }
    return names;
}

std::vector<std::string> InstalledFamilyNames()
{
    // The set sorts the names and drops repeats: a family with separate regular and bold files is
    // listed once.
    std::set<std::string> unique;
    const FontConfiguration& c = Configuration();
    if (c.config)
    {
        FcFontSet* set = c.api.getFonts(c.config, FcSetSystem);
        for (int i = 0; set && i < set->nfont; ++i)
        {
            // Index 0 asks for the first family name only. The string belongs to the pattern, and
            // insert copies it.
            FcChar8* family = nullptr;
            if (c.api.patternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                unique.insert(reinterpret_cast<const char*>(family));
        }
    }
    else
    {
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(ThreadFontMap(), &families, &count);
        for (int i = 0; i < count; ++i)
            unique.insert(pango_font_family_get_name(families[i]));
        // Only the array is ours to free; the families belong to the font map.
        g_free(families);
    }
    return { unique.begin(), unique.end() };
}

std::string Cp1252ToUtf8(const char* text, int length)
{
    std::string out;
    if (!text)
        return out;
    // A negative length means that the text ends at its null character.
    if (length < 0)
        length = int(std::strlen(text));
    out.reserve(size_t(length));
    for (int i = 0; i < length; ++i)
    {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        char32_t cp = Cp1252ToCodePoint(uint8_t(text[i]));
        if (cp < 0x80)
            out += char(cp);
        else if (cp < 0x800)
        {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        }
        else
        {
            // Three bytes are enough, since Windows-1252 has no character above U+FFFF. The euro
            // sign, U+20AC, becomes E2 82 AC.
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace gfx::detail

namespace gfx
{

// Loads the shared configuration early and creates the calling thread's map; other threads still
// create theirs on first use.
void InitializeFonts()
{
    detail::ThreadFontMap();
}

} // namespace gfx
