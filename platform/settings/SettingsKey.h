// CSettingsKey: one key of the settings tree (sub-keys and typed values,
// names looked up without regard to ASCII case, kept as first written), and
// the registry value type codes. Loading, saving and locking are the store's.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Value type codes, as stored and as CRegistryKey answers them.
constexpr std::uint32_t REG_NONE = 0;
constexpr std::uint32_t REG_SZ = 1;          // text with its terminating zero
constexpr std::uint32_t REG_EXPAND_SZ = 2;   // the same, never expanded here
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;       // 4 bytes, little-endian

struct CSettingsValue
{
    std::uint32_t type = REG_NONE;
    std::vector<std::uint8_t> data;

    bool operator==(const CSettingsValue&) const = default;
};

// ASCII letters folded to lower case; other bytes unchanged.
std::string FoldSettingsName(std::string_view name);

// Deepest key path accepted (the registry's own limit); it also bounds the
// recursion of everything that walks the tree.
constexpr int MAX_SETTINGS_KEY_DEPTH = 512;

// The parts of a key path under a root, '\\'-separated: none for an empty
// path; one trailing separator is allowed. Null for an empty part (two
// separators in a row, or one at the start) or more than
// MAX_SETTINGS_KEY_DEPTH parts.
std::optional<std::vector<std::string_view>> SplitSettingsKeyPath(std::string_view path);

class CSettingsKey
{
public:
    struct CNamedValue
    {
        std::string name;           // as first written
        CSettingsValue value;
    };

    explicit CSettingsKey(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }

    // Null when absent.
    CSettingsKey*       FindChild(std::string_view name);
    const CSettingsKey* FindChild(std::string_view name) const;
    // The existing child of that name, else a new one.
    CSettingsKey*       AddChild(std::string_view name);
    // Detaches the child (null when absent); the caller may put it back.
    std::unique_ptr<CSettingsKey> TakeChild(std::string_view name);
    void                PutChild(std::unique_ptr<CSettingsKey> child);

    const CNamedValue*  FindValue(std::string_view name) const;
    // Replaces the data and type; a new value keeps the name as given.
    void                SetValue(std::string_view name, const CSettingsValue& value);
    bool                RemoveValue(std::string_view name);

    // Both in folded-name order, which is also the order written to file.
    const std::map<std::string, std::unique_ptr<CSettingsKey>>& GetChildren() const { return m_children; }
    const std::map<std::string, CNamedValue>& GetValues() const { return m_values; }

private:
    std::string m_name;
    std::map<std::string, std::unique_ptr<CSettingsKey>> m_children;    // by folded name
    std::map<std::string, CNamedValue> m_values;                        // by folded name
};
