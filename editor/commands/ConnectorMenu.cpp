// CSchematicWnd's connector menu: a right press on a generic connector (one
// whose component lets the author choose its type, and for a component with
// no list of its own also add, delete, rename and reorder its connectors),
// or on a component with exactly one type-editable connector. It offers the
// connector's allowed types, the current one checked, then the connector
// commands; each choice is an edit through the window's edit entry.
#include "editor/modifier/SchematicModifier.h"
#include "window/SchematicWnd.h"

#include "catalogue/ConnType.h"
#include "platform/base/TextSplit.h"
#include "platform/window/Menu.h"

namespace
{
// The types a generic connector offers when its component names none.
const char* const kDefaultTypes[] = {
    "Float", "Int", "String", "FloatArray", "IntArray", "StringArray", "Trigger", "Boolean", "Value",
    "View", "Area", "Mouse", "Colour", "Pen", "Font", "StringFormat", "Bitmap", "Midi",
};
// The connector commands, in the order the menu lists them, with their texts.
struct ConnectorCommand
{
    const char* command;
    const char* text;
};
const ConnectorCommand kCommands[] = {
    { "*Add", "Add Connector" },    { "*Delete", "Delete Connector" }, { "*Name", "Rename Connector" },
    { "*MoveUp", "Move Up" },       { "*MoveDn", "Move Down" },
};
constexpr int kCommandCount = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
// A group break in a component's type list.
const char* const kGroupBreak = "-";

// The type names of the list (split at commas and line breaks, trimmed);
// group breaks kept as "-".
std::vector<CString> SplitTypeList(const CString& list)
{
    CString text = list;
    text.Replace("\r\n", ",");
    text.Replace('\n', ',');
    std::vector<CString> pieces;
    SplitString(text, pieces, ",", true, true);
    std::vector<CString> names;
    for (const CString& piece : pieces)
        if (!piece.IsEmpty())
            names.push_back(piece);
    return names;
}
}

bool CSchematicWnd::OpenConnectorEditor(const CInstRef& item, int connector, CPoint client)
{
    if (!IsEditingSchematic() || m_syncPainter || item.IsEmpty() || connector < 0)
        return false;
    const bool generic = item.IsConnectorGeneric(connector);
    if (!generic && !item.HasOneEditableConnector())
        return false;
    const std::vector<CString> listed = SplitTypeList(item.GetConnectorTypeLabel(connector));
    std::vector<CString> names = listed;
    // A component that names no types gets the common set and, when its
    // connectors are generic, the commands that change the list itself.
    const bool withCommands = generic && listed.empty();
    if (listed.empty())
        names.assign(std::begin(kDefaultTypes), std::end(kDefaultTypes));

    const CString current = ConnTypeName(ConnTypeToNameIndex(item.GetConnectorType(connector)));
    CMenu entries;
    m_connectorMenuTypes.clear();
    for (const CString& name : names)
    {
        if (name == kGroupBreak)
        {
            entries.AppendSeparator();
            continue;
        }
        const unsigned id = kFirstConnectorTypeCommand + static_cast<unsigned>(m_connectorMenuTypes.size());
        m_connectorMenuTypes.push_back(NameIndexToConnType(ConnTypeFromName(name)));
        entries.AppendItem(id, name);
        if (name == current)
            entries.CheckItem(id, true);
    }
    if (withCommands)
    {
        entries.AppendSeparator();
        for (int i = 0; i < kCommandCount; i++)
            entries.AppendItem(kFirstConnectorEditCommand + static_cast<unsigned>(i), kCommands[i].text);
        entries.EnableItem(kFirstConnectorEditCommand + 3, item.CanMoveConnector(connector, true));
        entries.EnableItem(kFirstConnectorEditCommand + 4, item.CanMoveConnector(connector, false));
    }
    m_connectorMenuItem = item;
    m_connectorMenuIndex = connector;
    m_connectorBandActive = false;
    CMenu menu;
    menu.AppendSubMenu("Connector", entries);
    ShowPopupMenu(&menu, 0, client.x, client.y);
    return true;
}

bool CSchematicWnd::RunConnectorMenuCommand(unsigned id)
{
    const size_t typeCount = m_connectorMenuTypes.size();
    const bool isType = id >= kFirstConnectorTypeCommand && id < kFirstConnectorTypeCommand + typeCount;
    const bool isCommand = id >= kFirstConnectorEditCommand && id < kFirstConnectorEditCommand + kCommandCount;
    if ((!isType && !isCommand) || m_connectorMenuItem.IsEmpty())
        return false;
    const CInstRef item = m_connectorMenuItem;
    const int connector = m_connectorMenuIndex;
    m_connectorMenuItem.Clear();
    m_connectorMenuIndex = -1;
    if (isType)
        ChangeConnectorType(item, connector, m_connectorMenuTypes[id - kFirstConnectorTypeCommand]);
    else
        DoConnectorCommand(item, connector, kCommands[id - kFirstConnectorEditCommand].command);
    RedrawAllNow();
    return true;
}
