// CLv2World: lilv's world over the LV2 path and our folder; the URI map.
#include "platform/lv2/Lv2World.h"

#include <serd/serd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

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

namespace
{
// What tells two spellings of one folder apart or not: its real path when
// it exists, else its text without trailing slashes.
std::string FolderIdentity(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (char* pReal = realpath(folder.c_str(), nullptr))
    {
        folder = pReal;
        std::free(pReal);
    }
    return folder;
}

// $LV2_PATH, or the usual folders without it.
std::string OwnLv2Path()
{
    if (const char* pEnv = std::getenv("LV2_PATH"); pEnv && *pEnv)
        return pEnv;
    const char* pHome = std::getenv("HOME");
    return std::string(pHome ? pHome : "") + "/.lv2:/usr/local/lib/lv2:/usr/lib/lv2";
}

// Each folder of a ':' separated list, empty ones left out.
template <class F>
void ForEachFolder(const std::string& list, const F& f)
{
    size_t start = 0;
    while (start <= list.size())
    {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            f(list.substr(start, end - start));
        start = end + 1;
    }
}
}

std::string Lv2SearchPath(const std::string& extraFolder)
{
    std::string listed = OwnLv2Path();
    if (!extraFolder.empty())
        listed += ":" + extraFolder;
    // lilv reads every bundle of every folder on the path: a folder named
    // twice (the "Plugins Folder" is ~/.lv2 unless the user chose another)
    // would have each of its bundles read twice, lilv saying "Reloading
    // plugin" for each. The first naming stays.
    std::string path;
    std::set<std::string> seen;
    ForEachFolder(listed, [&](const std::string& folder) {
        if (seen.insert(FolderIdentity(folder)).second)
            path += (path.empty() ? "" : ":") + folder;
    });
    return path;
}

bool IsOnLv2Path(const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string identity = FolderIdentity(folder);
    bool on = false;
    ForEachFolder(OwnLv2Path(), [&](const std::string& own) { on = on || FolderIdentity(own) == identity; });
    return on;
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

// ---- Names read from the descriptions' text

namespace
{
constexpr const char* kDoapName = "http://usefulinc.com/ns/doap#name";

// One plug-in's name looked for in one description file, statement by
// statement, stopping at the first name without a language tag.
struct CNameReader
{
    SerdEnv* pEnv = nullptr;
    const char* pPluginUri = nullptr;
    std::string name;
    bool haveName = false;
    bool done = false;

    static SerdStatus OnBase(void* pHandle, const SerdNode* pUri)
    {
        return serd_env_set_base_uri(static_cast<CNameReader*>(pHandle)->pEnv, pUri);
    }
    static SerdStatus OnPrefix(void* pHandle, const SerdNode* pName, const SerdNode* pUri)
    {
        return serd_env_set_prefix(static_cast<CNameReader*>(pHandle)->pEnv, pName, pUri);
    }
    bool Expands(const SerdNode* pNode, const char* pUri) const
    {
        SerdNode expanded = serd_env_expand_node(pEnv, pNode);
        const bool same = expanded.buf && std::strcmp(reinterpret_cast<const char*>(expanded.buf), pUri) == 0;
        serd_node_free(&expanded);
        return same;
    }
    static SerdStatus OnStatement(void* pHandle, SerdStatementFlags, const SerdNode*, const SerdNode* pSubject,
                                  const SerdNode* pPredicate, const SerdNode* pObject, const SerdNode*,
                                  const SerdNode* pLanguage)
    {
        auto* pReader = static_cast<CNameReader*>(pHandle);
        if (pObject->type != SERD_LITERAL || !pReader->Expands(pPredicate, kDoapName) ||
            !pReader->Expands(pSubject, pReader->pPluginUri))
            return SERD_SUCCESS;
        if (!pReader->haveName || !pLanguage)
            pReader->name.assign(reinterpret_cast<const char*>(pObject->buf), pObject->n_bytes);
        pReader->haveName = true;
        pReader->done = pLanguage == nullptr;
        return pReader->done ? SERD_FAILURE : SERD_SUCCESS;     // enough: stop reading
    }

    void Read(const char* pFileUri)
    {
        char* pPath = lilv_file_uri_parse(pFileUri, nullptr);
        FILE* pFile = pPath ? std::fopen(pPath, "rb") : nullptr;
        if (pFile)
        {
            SerdNode base = serd_node_from_string(SERD_URI, reinterpret_cast<const uint8_t*>(pFileUri));
            pEnv = serd_env_new(&base);
            SerdReader* pSerd = serd_reader_new(SERD_TURTLE, this, nullptr, OnBase, OnPrefix, OnStatement, nullptr);
            // A damaged file only ends the search in it.
            serd_reader_set_error_sink(pSerd, [](void*, const SerdError*) { return SERD_SUCCESS; }, nullptr);
            serd_reader_start_stream(pSerd, pFile, reinterpret_cast<const uint8_t*>(pPath), true);
            while (!done && serd_reader_read_chunk(pSerd) == SERD_SUCCESS)
            {
            }
            serd_reader_end_stream(pSerd);
            serd_reader_free(pSerd);
            serd_env_free(pEnv);
            pEnv = nullptr;
            std::fclose(pFile);
        }
        lilv_free(pPath);
    }
};
}

std::string CLv2World::QuickName(const LilvPlugin* pPlugin)
{
    // lilv's own answer loads the whole description into its model (ports
    // and all): about 10 ms a plug-in, seconds for a few hundred. Reading
    // the text up to the name takes a tenth of that and gives the same
    // name; lilv answers only where the text gave none.
    CNameReader reader;
    reader.pPluginUri = lilv_node_as_uri(lilv_plugin_get_uri(pPlugin));
    const LilvNodes* pFiles = lilv_plugin_get_data_uris(pPlugin);
    LILV_FOREACH(nodes, it, pFiles)
    {
        if (reader.done)
            break;
        const LilvNode* pFile = lilv_nodes_get(pFiles, it);
        if (lilv_node_is_uri(pFile))
            reader.Read(lilv_node_as_uri(pFile));
    }
    if (reader.haveName)
        return reader.name;
    LilvNode* pName = lilv_plugin_get_name(pPlugin);
    std::string name = pName ? lilv_node_as_string(pName) : reader.pPluginUri;
    if (pName)
        lilv_node_free(pName);
    return name;
}

namespace
{
std::string BundleFolderName(const LilvPlugin* pPlugin)
{
    char* pPath = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(pPlugin)), nullptr);
    std::string folder = pPath ? pPath : "";
    lilv_free(pPath);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}
}

std::vector<Lv2PluginEntry> CLv2World::ListPlugins() const
{
    // The world's plug-ins are fixed once it is loaded: their names are
    // read once, and a second opening of the chooser reads no description.
    if (m_listed)
        return m_list;
    std::vector<Lv2PluginEntry> list;
    const LilvPlugins* pAll = lilv_world_get_all_plugins(m_world);
    LILV_FOREACH(plugins, it, pAll)
    {
        const LilvPlugin* pPlugin = lilv_plugins_get(pAll, it);
        Lv2PluginEntry entry;
        entry.m_uri = lilv_node_as_uri(lilv_plugin_get_uri(pPlugin));
        entry.m_name = QuickName(pPlugin);
        entry.m_bundle = BundleFolderName(pPlugin);
        list.push_back(std::move(entry));
    }
    std::stable_sort(list.begin(), list.end(), [](const Lv2PluginEntry& a, const Lv2PluginEntry& b) {
        return a.m_name < b.m_name;
    });
    m_list = list;
    m_listed = true;
    return list;
}
