// CLv2World: the LV2 plug-ins this process can host: the LV2 path plus one
// folder of our own, their descriptions and the URI map every instance
// shares. Nothing here loads a plug-in's library.
#pragma once
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Maps URIs to small integers and back for every plug-in of the process.
// Any thread (plug-ins may map from their audio thread).
class CLv2UridMap
{
public:
    CLv2UridMap();
    LV2_URID Map(const char* uri);
    const char* Unmap(LV2_URID urid);
    LV2_URID_Map* GetMapFeature() { return &m_map; }
    LV2_URID_Unmap* GetUnmapFeature() { return &m_unmap; }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, LV2_URID> m_ids;
    std::vector<std::unique_ptr<std::string>> m_uris;   // index = id - 1; stable text
    LV2_URID_Map m_map;
    LV2_URID_Unmap m_unmap;
};

struct Lv2PluginEntry
{
    std::string m_uri;
    std::string m_name;
    std::string m_bundle;   // its bundle folder's name ("mda.lv2"); empty when not a local folder
};

// Main thread (building and queries); the URI map is any thread's.
class CLv2World
{
public:
    // The world of the LV2 path and extraFolder (a POSIX folder; may be
    // empty or missing). One world per folder for the process: lilv loads
    // every description once.
    static CLv2World& ForFolder(const std::string& extraFolder);

    explicit CLv2World(const std::string& extraFolder);
    ~CLv2World();
    CLv2World(const CLv2World&) = delete;
    CLv2World& operator=(const CLv2World&) = delete;

    // Null for URIs that are not in this world (any other text included).
    const LilvPlugin* FindPlugin(const std::string& uri) const;
    // Every plug-in, sorted by name; the names are read the first time
    // and kept (the world never loads more).
    std::vector<Lv2PluginEntry> ListPlugins() const;
    // The plug-in's name (doap:name, an untagged one first) read from its
    // description files' text; lilv's answer when the text gave none; the
    // URI when nothing names it.
    static std::string QuickName(const LilvPlugin* pPlugin);

    LilvWorld* GetWorld() const { return m_world; }
    CLv2UridMap& GetUrids() { return m_urids; }
    // Interned node of a URI, owned by the world.
    const LilvNode* Node(const char* uri);

private:
    LilvWorld* m_world = nullptr;
    CLv2UridMap m_urids;
    std::unordered_map<std::string, LilvNode*> m_nodes;
    mutable std::vector<Lv2PluginEntry> m_list;     // ListPlugins's answer once made
    mutable bool m_listed = false;
};

// The LV2 path the world is made of: $LV2_PATH (or the usual folders) and
// extraFolder, joined by ':', each folder once (by its real path) where
// named first.
std::string Lv2SearchPath(const std::string& extraFolder);

// True when folder (by its real path) is one of the LV2 path's own folders:
// $LV2_PATH, or the usual folders without it.
bool IsOnLv2Path(const std::string& folder);
