// The vendor's Phidgets 2.1 shared object behind CPhidgetsLink: its calls
// found by their export names with dlsym, its callbacks passed through
// trampolines of ours that hold the handle's callback gate.
#pragma once
#include "platform/devices/phidgets/PhidgetsLink.h"

// Null, with the reason in *pError, when the object does not load or lacks
// the base calls (open, close, delete, device id, attach and detach).
std::unique_ptr<CPhidgetsLink> OpenLibraryPhidgetsLink(const std::string& soname, std::string* pError);
