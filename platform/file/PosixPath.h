// MapToPosixPath: the one place where a path in the system's Windows form
// becomes the POSIX path handed to open(), unlink() and rename(). Paths stay
// in their Windows form everywhere else; nothing here parses or splits them.
// PathForDisplay: the same path as a person reads it.
#pragma once
#include <string>

// The rule, step by step:
//  1. Text: inside the system a path is 8-bit Windows-1252 text, while file
//     names on disk are UTF-8. A path that is not valid UTF-8 is converted
//     from Windows-1252; valid UTF-8 (plain ASCII included) passes unchanged.
//  2. Every backslash becomes '/'. (A POSIX file name holding a backslash
//     therefore cannot be named through here.)
//  3. A leading drive letter "X:" is dropped: "C:\Data\a.wav" gives
//     "/Data/a.wav", "C:a.wav" gives "a.wav", "C:" alone gives ".".
//     Relative paths stay relative; POSIX paths pass unchanged.
//  4. Windows names ignore case. When the mapped path does not exist it is
//     resolved component by component: a component missing as written is
//     replaced by the one entry of its folder that equals it ignoring case
//     (ASCII and Latin-1 letters). The walk stops at the first component
//     with no such entry, or with several (ambiguous), and keeps the rest as
//     written: a missing file answers the plain mapping with only its
//     existing folders' spelling corrected, so creating it lands in them.
// A null or empty path answers "". Any thread; reads the file system only.
std::string MapToPosixPath(const char* path);

// A path as it is shown to a person (dialogs, messages, the log): steps 2
// and 3 above alone, so a path in the system's form reads as the POSIX path
// it names ("C:\Data\a.wav" gives "/Data/a.wav"). The text keeps its
// encoding (the caller's, as every message text) and the file system is not
// asked. A null or empty path answers "".
std::string PathForDisplay(const char* path);
