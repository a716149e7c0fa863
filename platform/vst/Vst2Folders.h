// The folders VST 2 plug-ins are found in (the "Plugins Folder" and
// VST_PATH, or the usual Linux folders), the plug-ins they hold, and a
// stored file name turned back into a path. Nothing here loads a plug-in.
#pragma once
#include <string>
#include <vector>

struct Vst2PluginEntry
{
    std::string m_name;     // the file name without its folder and ".so"
    std::string m_file;     // relative to the folder it was found in: what a schematic stores
    std::string m_path;     // the full POSIX path
};

// The user's own VST 2 folder, ~/.vst: on the usual search path, and where
// VST 2 exports go unless the user chose another folder.
std::string Vst2UserFolder();

// extraFolder first (a POSIX folder; may be empty), then $VST_PATH (':'
// separated), or without it /usr/lib/vst, /usr/local/lib/vst, ~/.vst,
// /usr/lib/lxvst, /usr/local/lib/lxvst, ~/.lxvst.
std::vector<std::string> Vst2SearchFolders(const std::string& extraFolder);

// The shared objects in those folders and their sub-folders (three deep;
// LV2 bundles skipped) that export a VST 2 entry, sorted by name. Each file
// once: one per stored name and one per real path (the first folder's
// wins, and in a folder the file found before descending), so a link back
// into a plug-in folder, or a loop of links, lists nothing twice. The last
// scan is reused while every folder it looked at (the search folders, there
// or not, and their sub-folders) has kept its modification time; a file
// rewritten in place, its folder untouched, is not seen until then. Any
// thread.
std::vector<Vst2PluginEntry> ListVst2Plugins(const std::string& extraFolder);

// True when path is a shared object of this machine's kind whose dynamic
// symbol table defines "VSTPluginMain" or "main" (read from the file; the
// library is not loaded). False for anything else: another kind of file, a
// damaged or truncated one, a library without those entries.
bool ExportsVst2Entry(const std::string& path);

// True for a stored name that means a VST 2 shared object (it ends in
// ".so"); other names are LV2 URIs.
bool IsVst2FileName(const std::string& file);

// The full path of a stored name in the first folder that has it; empty
// when none has it, or when the name is not a plain relative path (no
// leading '/', no "..").
std::string FindVst2Plugin(const std::string& file, const std::string& extraFolder);
