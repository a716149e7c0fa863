// The document stream an exported plug-in carries ("mod.vst"): its fields in
// stream order, their sources in a module (DescribePluginDocument) and the
// writer (WritePluginDocument). The plug-in shell (plugin/) reads it back.
#pragma once
#include "platform/base/String.h"

#include <cstdint>
#include <vector>

class CArchive;
class CInstCustom;
class CSynth;

// The payload entry of the document in the plug-in's binary.
constexpr const char* kPluginDocumentEntryName = "mod.vst";

// The kind value of the plug-in dialog: 0 effect, 1 instrument; 100 is
// added by its second create command (the "alternate" create).
constexpr int kPluginKindEffect = 0;
constexpr int kPluginKindInstrument = 1;
constexpr int kPluginKindAlternate = 100;

// The type id of the first Delay Compensation component, whose path the
// stream carries so that the shell can report the module's latency.
constexpr int kDelayCompensationKindId = 453;

// Fields 1 to 17, in stream order. Strings are CArchive strings.
struct CPluginDocumentFields
{
    uint16_t m_programCount = 0;        // 1: the preset manager's programs; 0 without one
    uint16_t m_parameterCount = 0;      // 2: its automation entries
    CString  m_pluginId;                // 3: the four-character id
    uint8_t  m_instrument = 0;          // 4: 1 for an instrument
    float    m_viewScale = 0.0f;        // 5: the zoom of the module's parent
    float    m_defaultZoom = 0.0f;      // 6: "Default Zoom"
    CString  m_name;                    // 7
    CString  m_vendor;                  // 8
    int32_t  m_version = 0;             // 9: the version text as a decimal number
    uint8_t  m_alternateCreate = 0;     // 10: the dialog's second create command
    int16_t  m_exportDay = 0;           // 11 to 13: UTC date of the export
    int16_t  m_exportMonth = 0;
    int16_t  m_exportYear = 0;
    int16_t  m_fileVersion = 131;       // 14
    uint8_t  m_tablesInMemory = 0;      // 15: the no-table-files argument
    int32_t  m_codeBufferSize = 0;      // 16: GetMaxCodeSize
    int32_t  m_triggerLimitMode = 0;    // 17: the engine's mode

    // Throws CArchiveException (endOfFile) for a stream that ends early.
    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
};

// A component path of the stream (fields 20 and 21): a 32-bit count, then
// that many 32-bit positions, innermost first. A count of 0 or less reads
// nothing; positions are read one by one, so a damaged count throws at the
// end of the stream instead of allocating for it.
void ReadComponentPath(CArchive& ar, std::vector<int32_t>& path);
void WriteComponentPath(CArchive& ar, const std::vector<int32_t>& path);

// The version text read as a decimal number: an optional sign and digits,
// surrounding blanks allowed; anything else (empty, "x", "1.2", out of
// range) is 0. The plug-in and program export dialogs read their version
// fields with it too.
int32_t ParseExportVersion(const CString& text);

// What the dialog gives the writer.
struct CPluginDocumentRequest
{
    CString name;               // as typed, before the file name is cleaned
    CString vendor;
    CString pluginId;           // four characters
    int     kind = kPluginKindEffect;
    CString versionText;
    bool    noTableFiles = false;
};

// The fields of pModule's stream: counts from its preset manager, the
// request's texts and kind, the engine's and the settings' values, today's
// UTC date.
CPluginDocumentFields DescribePluginDocument(CInstCustom* pModule, const CPluginDocumentRequest& request);

// Writes the whole stream (fields 1 to 21) of pModule: the fields, the
// engine's bitmap store, the module record (the engine's save-alternative
// flag, from "Save SSE with plugin", and its exporting flag set around it),
// the preset manager's path and the first Delay Compensation's path. The
// engine records the module and the name (as typed) as the ones exported
// last. Answers false when the save progress tracker attached to the engine
// was cancelled (what was written so far stays in the archive).
bool WritePluginDocument(CInstCustom* pModule, CArchive& ar, const CPluginDocumentRequest& request);

// The first component of the type id in pModule's tree, depth first; null
// when there is none.
class CInst;
CInst* FindFirstOfKind(CInstCustom* pModule, int typeId);
