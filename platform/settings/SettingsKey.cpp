// CSettingsKey: lookup by folded name in the settings tree.
// The file text of a tree is in SettingsText.cpp.
#include "platform/settings/SettingsKey.h"

std::string FoldSettingsName(std::string_view name)
{
    std::string folded(name);
    for (char& ch : folded)
    {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return folded;
}

std::optional<std::vector<std::string_view>> SplitSettingsKeyPath(std::string_view path)
{
    // The parts are views into the caller's text, valid only as long as it is.
    // CSettingsStore::DeleteKey also relies on this to compute a part's offset.
    std::vector<std::string_view> parts;
    // A lone separator is not stripped, so it fails below as an empty part instead of passing for
    // the root's own path.
    if (path.size() > 1 && path.back() == '\\')
        path.remove_suffix(1);
    while (!path.empty())
    {
        const size_t separator = path.find('\\');
        const std::string_view part = path.substr(0, separator);
        if (part.empty() || parts.size() >= static_cast<size_t>(MAX_SETTINGS_KEY_DEPTH))
            return std::nullopt;
        parts.push_back(part);
        if (separator == std::string_view::npos)
            break;
        // "A\\B" written with two separators leaves an empty part for the next round, which
        // refuses it.
        path.remove_prefix(separator + 1);
        if (path.empty())
            return std::nullopt;    // two separators at the end
    }
    return parts;
}

CSettingsKey* CSettingsKey::FindChild(std::string_view name)
{
    auto it = m_children.find(FoldSettingsName(name));
    return it == m_children.end() ? nullptr : it->second.get();
}

const CSettingsKey* CSettingsKey::FindChild(std::string_view name) const
{
    auto it = m_children.find(FoldSettingsName(name));
    return it == m_children.end() ? nullptr : it->second.get();
}

CSettingsKey* CSettingsKey::AddChild(std::string_view name)
{
    // operator[] makes an empty slot for a new name. An existing child keeps its first spelling
    // and its contents.
    std::unique_ptr<CSettingsKey>& slot = m_children[FoldSettingsName(name)];
    if (!slot)
        slot = std::make_unique<CSettingsKey>(std::string(name));
    return slot.get();
}

std::unique_ptr<CSettingsKey> CSettingsKey::TakeChild(std::string_view name)
{
    auto it = m_children.find(FoldSettingsName(name));
    if (it == m_children.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the child and its whole subtree.
    std::unique_ptr<CSettingsKey> child = std::move(it->second);
    m_children.erase(it);
    return child;
}

void CSettingsKey::PutChild(std::unique_ptr<CSettingsKey> child)
{
    // The child must not be null. It is filed under its own name, and a child already there under
    // the same folded name is destroyed.
    std::string folded = FoldSettingsName(child->GetName());
    m_children[folded] = std::move(child);
}

const CSettingsKey::CNamedValue* CSettingsKey::FindValue(std::string_view name) const
{
    // The result points into the map: SetValue on that name changes what it shows, and RemoveValue
    // leaves it dangling.
    auto it = m_values.find(FoldSettingsName(name));
    return it == m_values.end() ? nullptr : &it->second;
}

void CSettingsKey::SetValue(std::string_view name, const CSettingsValue& value)
{
    // try_emplace leaves an existing entry alone, so writing "Width" and then "WIDTH" keeps the
    // name "Width" with the newer data.
    auto [it, inserted] = m_values.try_emplace(FoldSettingsName(name));
    if (inserted)
        it->second.name = std::string(name);
    it->second.value = value;
}

bool CSettingsKey::RemoveValue(std::string_view name)
{
    return m_values.erase(FoldSettingsName(name)) != 0;
}
