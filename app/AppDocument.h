// WriteAppDocument: a module written as the exported document stream of a
// program (DocumentStream.h), the fields taken from the module, its engine,
// the settings, the keys held and the date.
#pragma once
#include "app/DocumentStream.h"
#include "platform/base/String.h"

class CArchive;
class CInstCustom;

// The fields around the module's record, as WriteAppDocument writes them
// (the bitmap store and the module record are written from the engine).
struct CAppDocumentFields
{
    CDocumentStreamHeader header;
    CDocumentStreamFields fields;
    CDocumentStreamTail   tail;
};

// Shift or Ctrl held now (the key state of the windows): an export asks
// for a debug document and leaves the program unpacked.
bool IsShiftOrCtrlHeld();

// Fields 1 to 22 and 26 to 30 of pModule's document. name and secondName
// are the program's title as typed; noTableFiles: lookup tables are made in
// memory by the program. Reads the settings and whether Shift or Ctrl is
// held now (a debug export). Sets the engine's exporting flag while it
// builds the preset manager's path.
CAppDocumentFields MakeAppDocumentFields(CInstCustom* pModule, const CString& name, const CString& secondName,
                                         const CString& aboutText, bool noTableFiles);

// Writes pModule's whole document (fields, bitmap store, module record,
// tail) into ar. The engine remembers the module and name as exported last;
// its exporting and alternative-code flags are set around the module's
// record and cleared afterwards, however the write ends. False when the
// engine's save tracker was aborted (the user cancelled): what was written
// is incomplete then. Throws what the archive throws.
bool WriteAppDocument(CArchive& ar, CInstCustom* pModule, const CString& name, const CString& secondName,
                      const CString& aboutText, bool noTableFiles);
