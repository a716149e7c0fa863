// The exported document stream of a program: the start-up header (fields 1
// to 4), the document fields (5 to 22) and the tail after the top module
// (26 to 30), each read and written through a CArchive. The bitmap store
// and the module record between them are the core's records.
#pragma once
#include "platform/base/String.h"

#include <cstdint>
#include <vector>

class CArchive;

// Option bits of field 4, each from one settings value at export.
constexpr int32_t kOptionNoMenuBar = 1;          // "Show MIDI and Audio devices menu" off
constexpr int32_t kOptionNoContextMenu = 2;      // "Show the right click menu" off
constexpr int32_t kOptionDefaultAudio = 4;       // "Start the default audio on launch" on
constexpr int32_t kOptionEscapeQuits = 8;        // "Allow ESC key to quit exported exe" on

// The type id written as field 24 for a plain and for a locked top module.
constexpr int16_t kTopModuleTypeId = 1;
constexpr int16_t kLockedTopModuleTypeId = 543;

// Fields 1 to 4, read on their own at start-up so that the window can be
// sized before the document exists.
struct CDocumentStreamHeader
{
    int32_t m_windowWidth = 0;      // pixels at zoom 100 %; 0 means 200
    int32_t m_windowHeight = 0;     // 0 means 100
    uint8_t m_fullScreen = 0;       // only 1 means a full-screen start
    int32_t m_optionBits = 0;

    // Throws CArchiveException (endOfFile) for a stream that ends early.
    void Read(CArchive& ar);
    void Write(CArchive& ar) const;

    bool IsFullScreen() const { return m_fullScreen == 1; }
    // The window size with 0 replaced by 200 (width) and 100 (height); a
    // negative size is kept as it is.
    int32_t GetWidthOrDefault() const { return m_windowWidth == 0 ? 200 : m_windowWidth; }
    int32_t GetHeightOrDefault() const { return m_windowHeight == 0 ? 100 : m_windowHeight; }
};

// Fields 5 to 22.
struct CDocumentStreamFields
{
    float   m_viewScale = 0.0f;         // pixels per grid unit of the exported module's view
    float   m_defaultZoom = 0.0f;       // becomes the "Default Zoom" setting
    CString m_title;
    CString m_secondName;               // kept, not used
    int32_t m_formatMarker = 1;         // kept; not compared
    CString m_aboutText;
    int32_t m_progressTotal = 0;        // modules to load, for the loading bar
    int32_t m_debugExport = 0;          // non-zero: exported in debug mode
    uint8_t m_splash = 0;               // non-zero: show the splash screen
    uint8_t m_tablesInMemory = 0;       // 1: lookup tables computed in memory, no table files
    int32_t m_codeBufferSize = 0;       // becomes the cached code-buffer size
    uint8_t m_reserved16 = 0;
    int16_t m_exportDay = 0;            // UTC date of the export; kept, not used
    int16_t m_exportMonth = 0;
    int16_t m_exportYear = 0;
    uint8_t m_reserved20 = 0;
    int32_t m_triggerLimitMode = 1000;  // the exporting engine's mode
    int16_t m_fileVersion = 131;        // skipped by the reader, which loads as 131

    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
};

// Fields 26 to 30: the preset manager's path and the background colour.
struct CDocumentStreamTail
{
    // Component positions from the preset manager up to the top module,
    // innermost first; empty when there is none.
    std::vector<int32_t> m_presetManagerPath;
    uint8_t m_red = 255;
    uint8_t m_green = 255;
    uint8_t m_blue = 255;

    // A stored count of 0 or less reads no path. Positions are read one by
    // one, so a damaged count throws at the end of the stream instead of
    // allocating for it.
    void Read(CArchive& ar);
    void Write(CArchive& ar) const;

    // Opaque ARGB of the three colour fields.
    uint32_t GetBackgroundColour() const;
};

// The debug-export message (field 12 non-zero).
extern const char* const kDebugExportMessage;
