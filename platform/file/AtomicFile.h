// WriteFileAtomically: replacing a file so that a reader, or the disk after
// a crash, sees the old bytes or the new ones, never a part of either.
#pragma once
#include <string>

// Writes bytes to PATH.tmp-XXXXXX beside path (the folders made, private to
// the user, when missing), syncs it and renames it over path; temporary
// files that a killed save left behind are removed first. On failure errno
// tells why, path is untouched and no temporary file is left.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
