// The Registry class of scripts: a CRegistryKey opened by a textual path,
// with boolean, integer, float and string values. Interpreter thread only,
// but for OpenRegistryPath.
#pragma once
#include "settings/RegistryKey.h"

#include <ruby.h>

// "ROOT\rest": a root the key accepts (the name in any case) becomes its
// root and rest its sub key; any other first part stays part of the sub
// key, under the key's root as it was. An empty sub key opens the root
// itself (true); else the key must exist, or is made when create is set.
bool OpenRegistryPath(CRegistryKey& key, const CString& path, bool create);

void DefineRubyRegistryClass();
