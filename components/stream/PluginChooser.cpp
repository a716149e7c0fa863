// ChoosePluginEntry: CDlgVstSelect run modally over the entries; rows that
// read the same told apart.
#include "components/stream/PluginChooser.h"

#include "platform/window/DlgVstSelect.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
// Matches whole folder names only: with HOME at /home/user, /home/user/x becomes ~/x but
// /home/user2/x stays. The length test rules out an unset or empty HOME and a bare "/".
CString HomeAsTilde(const CString& place)
{
    const char* pHome = std::getenv("HOME");
    const std::string home = pHome ? pHome : "";
    const std::string text = place.Std();
    if (home.size() > 1 && text.compare(0, home.size(), home) == 0 &&
        (text.size() == home.size() || text[home.size()] == '/'))
        return ("~" + text.substr(home.size())).c_str();
    return place;
}

// Used only as a grouping key. The cast matters because tolower is undefined for negative char
// values.
std::string Folded(const CString& text)
{
    std::string folded = text.Std();
    for (char& c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}
}

void TellApartAlikeChoices(std::vector<PluginChoice>& entries)
{
    std::map<std::string, std::vector<size_t>> byText;
    for (size_t i = 0; i < entries.size(); i++)
        byText[Folded(entries[i].text)].push_back(i);
    // Decided on the texts as they came, then applied: a row's new text
    // never decides another's.
    std::vector<CString> added(entries.size());
    for (const auto& group : byText)
    {
        if (group.second.size() < 2)
            continue;
        for (const size_t i : group.second)
        {
            // An empty file name cannot tell rows apart, so it counts as alike. With files a.so,
            // a.so and b.so under one text, the first two rows get their places and the third gets
            // [b.so].
            bool fileAlike = entries[i].file.IsEmpty();
            for (const size_t j : group.second)
                fileAlike = fileAlike || (j != i && entries[j].file == entries[i].file);
            const CString tell = fileAlike ? HomeAsTilde(entries[i].place) : entries[i].file;
            if (!tell.IsEmpty())
                added[i] = " [" + tell + "]";
        }
    }
    for (size_t i = 0; i < entries.size(); i++)
        entries[i].text += added[i];
}

CString ChoosePluginEntry(const std::vector<PluginChoice>& entries)
{
    CDlgVstSelect dialog(nullptr);
    for (const PluginChoice& entry : entries)
        dialog.AddEntry(entry.text, entry.value, entry.file);
    // The dialog must have run before its name is read; an OK with no name counts as no choice.
    if (dialog.DoModal() != IDOK || dialog.GetName().IsEmpty())
        return CString();
    return dialog.GetValue();
}
