// CModuleFileEntry: one stored module file of the toolbox, its header read
// eagerly and its module read lazily. How the toolbox finds the files and
// shows the entries is the window layer's: it holds them as CStoredModule.
#pragma once
#include "platform/base/String.h"
#include "window/ToolboxPanel.h"

#include <cstdint>
#include <vector>

class CArchive;
class CInstCustom;

// A stored module file: the header below, then a 16-bit type id (ignored)
// and the module record. Fields are present from the version shown:
//   any      int16 version, CString name ("Unnamed Module" when empty)
//   9        uint32 length and that many bytes, discarded
//   77       int32 glyph count and that many int32 glyph indices (inputs
//            then outputs); uint8 symbol flags, beta, unmarked; CString help
//   91       CString category
//   100-114  uint8 host marker (stored as 0 or 1)
//   115      int16 host marker (0 none, 1 off, 2 on)
//   122      uint8 has panel
//   123      float width, height (the symbol at zoom 1, in pixels)
//   130      int32 tag count and that many CString tags
// A file newer than the current version (131) is refused. Main thread.
class CModuleFileEntry : public CStoredModule
{
public:
    CModuleFileEntry() = default;
    ~CModuleFileEntry() override;
    CModuleFileEntry(const CModuleFileEntry&) = delete;
    CModuleFileEntry& operator=(const CModuleFileEntry&) = delete;

    // Reads the header of the file at path and, unless headerOnly is set
    // (a file before version 9 has no header to stand for it, so its module
    // is always read), the module. *pVersion (when given) receives the
    // file's version once read. False, with the module unset and the reason
    // in GetLoadError, for a file that cannot be opened, a version above
    // 131 or below 0, or a damaged file.
    bool Load(const CString& path, bool headerOnly, int* pVersion = nullptr);
    // True when the module is loaded; else loads it from the stored path.
    bool EnsureLoaded();
    // Fills the header fields from the loaded module (loading it when
    // needed), unless force is false and a header already filled them.
    void Analyse(bool force);
    // The symbol's size at zoom 1, measured from the loaded module once,
    // times zoom; 0 when the module cannot be read. GetHeight adds a margin
    // of 2 grid units (wideMargin) or 0.4.
    float GetWidth(float zoom);
    float GetHeight(float zoom, bool wideMargin);
    // A copy of the module in pTarget (its grid position x / zoom + 0.5 and
    // y / zoom + 0.5, truncated) with its wireless outputs resolved there.
    // Null, with the reason shown and in GetLoadError and the target
    // unchanged, for no target or a file that cannot be read (missing,
    // newer, damaged). The caller rebuilds the target's connectors.
    CInstCustom* CreateInstance(CInstCustom* pTarget, int x, int y, float zoom) override;

    CInstCustom* GetModule() const { return m_pModule; }
    const CString& GetPath() const { return m_path; }
    const CString& GetLoadError() const { return m_loadError; }

    CString m_name;
    CString m_category;
    std::vector<int32_t> m_glyphs;      // connector glyph indices, inputs then outputs
    bool    m_symbolFlags = false;
    bool    m_beta = false;
    bool    m_unmarked = false;
    CString m_helpText;
    int16_t m_hostMarker = 0;
    bool    m_headerPresent = false;    // a version-91 header or an analysis filled the fields
    bool    m_hasPanel = false;
    float   m_width = -1.0f;            // negative until known
    float   m_height = -1.0f;
    std::vector<CString> m_secondList;  // the toolbox's
    std::vector<CString> m_tags;

private:
    void ReadHeader(CArchive& ar, int version);
    void ReadTags(CArchive& ar, int version);
    void ReadModule(CArchive& ar, int version);
    void DeleteModule();
    // Measures the loaded module's symbol at zoom 1 (once).
    bool Measure();

    CString      m_path;
    CString      m_loadError;
    CInstCustom* m_pModule = nullptr;   // owned
};
