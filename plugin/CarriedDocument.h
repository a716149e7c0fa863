// The document a plug-in binary carries, read once per process from the
// binary's own file: every instance of either entry (LV2, VST 2) loads it
// into an engine of its own.
#pragma once
#include "app/PluginDocument.h"
#include "platform/base/String.h"

#include <cstdint>
#include <vector>

struct CCarriedDocument
{
    std::vector<uint8_t> bytes;
    CPluginDocumentFields fields;
    CString error;          // empty when the document and its head fields were read
};

// The document of the binary whose code holds anchor (the entry's own
// function). The first call reads it and installs the message sink; later
// calls answer the same record.
const CCarriedDocument& CarriedDocument(const void* anchor);
