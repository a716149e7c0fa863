// The document a plug-in binary carries: the payload trailer appended to the
// shell's copy in the bundle, its "mod.vst" entry unscrambled.
#pragma once
#include "platform/base/String.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the trailer of the file at posixPath and the whole "mod.vst" entry
// into *pDocument (unscrambled). False, with the reason in *pError, for a
// file that cannot be opened, has no payload or a damaged one, or carries no
// document entry; nothing is read outside the file.
bool ReadPluginPayload(const std::string& posixPath, std::vector<uint8_t>* pDocument, CString* pError);
