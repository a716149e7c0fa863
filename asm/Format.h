// CFormat: one coloured span of a text (start offset, end offset, colour),
// as the colouring grammars produce them. Header only; applying spans to an
// editor's text is the editor window's business.
#pragma once
#include <cstdint>
#include <vector>

struct CFormat
{
    CFormat(int32_t start, int32_t end, int red, int green, int blue)
        : m_start(start), m_end(end),
          m_colour(static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8
                   | static_cast<uint32_t>(blue & 0xFF) << 16)
    {
    }

    int GetRed() const { return static_cast<int>(m_colour & 0xFF); }
    int GetGreen() const { return static_cast<int>(m_colour >> 8 & 0xFF); }
    int GetBlue() const { return static_cast<int>(m_colour >> 16 & 0xFF); }

    int32_t m_start;     // offset of the span's first character in the text
    int32_t m_end;       // offset just past its last character
    uint32_t m_colour;   // red | green << 8 | blue << 16
};

// Spans in the order the grammar produced them; they may overlap.
using CFormatList = std::vector<CFormat>;
