// Fonts: FontFamily, Font and the installed font collection. Family names
// are 8-bit (Windows-1252) text; every family resolves through the
// project's fontconfig file (fonts.conf): "Arial" to Liberation Sans,
// "Courier New" to Liberation Mono, unknown names to Liberation Sans.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

#include <string>
#include <vector>

namespace gfx
{

class Graphics;

// Loads the project's font configuration into the layer's private font map
// if that has not happened yet. Every text call does this itself; calling
// it at start-up moves the cost (scanning the font folders) there. Any
// thread.
void InitializeFonts();

class FontCollection : public StatusHolder
{
public:
    virtual ~FontCollection() = default;
    int GetFamilyCount() const { return int(m_names.size()); }
    // Up to numSought families, in the collection's order (by name).
    Status GetFamilies(int numSought, class FontFamily* families, int* numFound) const;
    const std::vector<std::string>& GetFamilyNames() const { return m_names; }

protected:
    std::vector<std::string> m_names;
};

// The installed families plus the family names the font configuration maps
// (Arial, Courier New, Times New Roman, ...), sorted, each once.
class InstalledFontCollection : public FontCollection
{
public:
    InstalledFontCollection();
};

class FontFamily : public StatusHolder
{
public:
    FontFamily() = default;     // no family: IsAvailable is false
    // Every non-empty name is available: the configuration resolves it to
    // some installed font. The collection is not consulted.
    explicit FontFamily(const char* name, const FontCollection* collection = nullptr);

    static const FontFamily* GenericSansSerif();
    static const FontFamily* GenericSerif();
    static const FontFamily* GenericMonospace();

    FontFamily* Clone() const { return new FontFamily(*this); }
    bool IsAvailable() const { return !m_name.empty(); }
    bool IsStyleAvailable(int style) const { return IsAvailable() && style >= 0; }
    // The name as given (8-bit text).
    Status GetFamilyName(std::string* name) const;
    const std::string& GetName() const { return m_name; }
    // The installed family that draws this one ("Liberation Sans" for
    // "Arial"), UTF-8.
    std::string GetResolvedName() const;

    // Metrics in design units of an em of 2048 units.
    uint16_t GetEmHeight(int style) const;
    uint16_t GetCellAscent(int style) const;
    uint16_t GetCellDescent(int style) const;
    uint16_t GetLineSpacing(int style) const;

private:
    std::string m_name;
};

class Font : public StatusHolder
{
public:
    Font(const FontFamily* family, REAL emSize, int style = FontStyleRegular, Unit unit = UnitPoint);
    Font(const char* familyName, REAL emSize, int style = FontStyleRegular, Unit unit = UnitPoint,
        const FontCollection* collection = nullptr);

    Font* Clone() const { return new Font(*this); }
    bool IsAvailable() const { return m_family.IsAvailable() && m_size > 0; }
    Status GetFamily(FontFamily* family) const;
    const FontFamily& Family() const { return m_family; }
    REAL GetSize() const { return m_size; }
    int GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }

    // The em size in pixels at dpi (points are 1/72 inch; world and pixel
    // units are pixels).
    REAL GetEmPixels(REAL dpi = 96) const;
    // Line spacing in pixels at dpi, or in the Graphics' page units.
    REAL GetHeight(REAL dpi) const;
    REAL GetHeight(const Graphics* graphics) const;

private:
    FontFamily m_family;
    REAL m_size;
    int m_style;
    Unit m_unit;
};

} // namespace gfx
