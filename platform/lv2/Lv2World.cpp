// CLv2World: lilv's world over the LV2 path and our folder; the URI map.
#include "platform/lv2/Lv2World.h"

#include <algorithm>
#include <cstdlib>
#include <map>

// ---- CLv2UridMap

CLv2UridMap::CLv2UridMap()
{
    m_map.handle = this;
    m_map.map = [](LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<CLv2UridMap*>(handle)->Map(uri);
    };
    m_unmap.handle = this;
    m_unmap.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<CLv2UridMap*>(handle)->Unmap(urid);
    };
}

LV2_URID CLv2UridMap::Map(const char* uri)
{
    if (!uri)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_ids.find(uri);
    if (found != m_ids.end())
        return found->second;
    m_uris.push_back(std::make_unique<std::string>(uri));
    const LV2_URID id = LV2_URID(m_uris.size());
    m_ids.emplace(uri, id);
    return id;
}

const char* CLv2UridMap::Unmap(LV2_URID urid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (urid == 0 || urid > m_uris.size())
        return nullptr;
    return m_uris[urid - 1]->c_str();
}

// ---- CLv2World

std::string Lv2SearchPath(const std::string& extraFolder)
{
    std::string path;
    if (const char* pEnv = std::getenv("LV2_PATH"); pEnv && *pEnv)
        path = pEnv;
    else
    {
        const char* pHome = std::getenv("HOME");
        path = std::string(pHome ? pHome : "") + "/.lv2:/usr/local/lib/lv2:/usr/lib/lv2";
    }
    if (!extraFolder.empty())
        path += ":" + extraFolder;
    return path;
}

CLv2World& CLv2World::ForFolder(const std::string& extraFolder)
{
    // Worlds live as long as the process: plug-ins keep pointers into them.
    static std::map<std::string, std::unique_ptr<CLv2World>> s_worlds;
    auto& pWorld = s_worlds[extraFolder];
    if (!pWorld)
        pWorld = std::make_unique<CLv2World>(extraFolder);
    return *pWorld;
}

CLv2World::CLv2World(const std::string& extraFolder)
{
    m_world = lilv_world_new();
    LilvNode* pPath = lilv_new_string(m_world, Lv2SearchPath(extraFolder).c_str());
    lilv_world_set_option(m_world, LILV_OPTION_LV2_PATH, pPath);
    lilv_node_free(pPath);
    lilv_world_load_all(m_world);
}

CLv2World::~CLv2World()
{
    for (auto& node : m_nodes)
        lilv_node_free(node.second);
    lilv_world_free(m_world);
}

const LilvNode* CLv2World::Node(const char* uri)
{
    auto& pNode = m_nodes[uri];
    if (!pNode)
        pNode = lilv_new_uri(m_world, uri);
    return pNode;
}

const LilvPlugin* CLv2World::FindPlugin(const std::string& uri) const
{
    // Only what parses as a URI is looked up: a stored file name never
    // names a plug-in.
    if (uri.find(':') == std::string::npos)
        return nullptr;
    LilvNode* pUri = lilv_new_uri(m_world, uri.c_str());
    if (!pUri)
        return nullptr;
    const LilvPlugin* pPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(m_world), pUri);
    lilv_node_free(pUri);
    return pPlugin;
}

std::vector<Lv2PluginEntry> CLv2World::ListPlugins() const
{
    std::vector<Lv2PluginEntry> list;
    const LilvPlugins* pAll = lilv_world_get_all_plugins(m_world);
    LILV_FOREACH(plugins, it, pAll)
    {
        const LilvPlugin* pPlugin = lilv_plugins_get(pAll, it);
        Lv2PluginEntry entry;
        entry.m_uri = lilv_node_as_uri(lilv_plugin_get_uri(pPlugin));
        if (LilvNode* pName = lilv_plugin_get_name(pPlugin))
        {
            entry.m_name = lilv_node_as_string(pName);
            lilv_node_free(pName);
        }
        else
            entry.m_name = entry.m_uri;
        list.push_back(std::move(entry));
    }
    std::stable_sort(list.begin(), list.end(), [](const Lv2PluginEntry& a, const Lv2PluginEntry& b) {
        return a.m_name < b.m_name;
    });
    return list;
}
