// What sits beside an exported program so that the desktop shows it with
// its icon: name.png (the icon's largest picture) and name.desktop (the
// launcher naming the program and that picture).
#pragma once
#include "platform/base/String.h"

#include <string>

struct CExeIcon;

// The launcher's text: the title (line breaks and other control characters
// dropped), the program and its picture (POSIX paths), quoted as launchers
// quote.
std::string DesktopEntryText(const CString& title, const std::string& program, const std::string& picture);

// The icon's largest picture that decodes, as PNG bytes; empty when none
// decodes.
std::string IconPicturePng(const CExeIcon& icon);

// Writes program + ".png" and program + ".desktop" beside the program
// (system form). A file that cannot be written is said in a message; the
// program stays as written. True when both were written.
bool WriteDesktopEntry(const CString& program, const CString& title, const CExeIcon& icon);
