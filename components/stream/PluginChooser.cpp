// ChoosePluginEntry: CDlgVstSelect run modally over the entries.
#include "components/stream/PluginChooser.h"

#include "platform/window/DlgVstSelect.h"

CString ChoosePluginEntry(const std::vector<PluginChoice>& entries)
{
    CDlgVstSelect dialog(nullptr);
    for (const PluginChoice& entry : entries)
        dialog.AddEntry(entry.text, entry.value);
    if (dialog.DoModal() != IDOK || dialog.GetName().IsEmpty())
        return CString();
    return dialog.GetValue();
}
