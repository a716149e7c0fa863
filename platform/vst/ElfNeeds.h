// What a shared object would bring into a process when loaded, read from its
// ELF file without loading it: the libraries it needs (DT_NEEDED), found as
// the dynamic loader finds them (RPATH, LD_LIBRARY_PATH, RUNPATH, the
// system's library folders), and theirs in turn.
#pragma once
#include <string>
#include <vector>

// The chain of libraries through which path needs a library whose file name
// starts with prefix (e.g. "libgtk-x11-2.0.so"): path's own file name first,
// the library last. Empty when none of its libraries does (or path is not
// an ELF shared object). Any thread.
std::vector<std::string> FindNeededLibrary(const std::string& path, const std::string& prefix);

// The GTK 2 library of the shared object's needs (FindNeededLibrary), said
// as the reason its editor cannot share our process: "its editor needs GTK 2
// (libgtk-x11-2.0.so.0, through a.so), which cannot run beside this
// program's GTK 3". Empty when it needs no GTK 2.
std::string Gtk2NeedReason(const std::string& path);
