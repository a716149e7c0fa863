// CIOModifier: the connector list editor a right press on a generic
// connector opens: the chooser's popup with the types the component allows
// for that connector or, when it names none, a common set and five command
// cells that add, delete, rename and reorder the component's connectors.
#pragma once
#include "window/ConnTypeChooser.h"

class CIOModifier : public CConnTypeChooser
{
public:
    // The command cells, in the order they are offered.
    static const char* const kCommands[5];

    // Builds the cells from the connector's allowed types and opens at the
    // screen point like the chooser; null when its window cannot be made.
    static std::unique_ptr<CIOModifier> Show(CSchematicWnd* pOwner, int controlId, int screenX, int screenY,
                                             const CInstRef& item, int connector);

    // A non-empty list (commas or line breaks between names, "-" a group
    // break) gives one type cell a name; an empty one the common types in
    // two groups and the commands in a third.
    void BuildEntries(const CString& list);

protected:
    void DrawEntry(gfx::Graphics& graphics, const ChooserEntry& entry) override;
    // A command goes to the window; a type cell changes the type (a name
    // the type table does not know changes nothing).
    void Choose(const ChooserEntry& entry) override;

private:
    static void DrawCommandIcon(gfx::Graphics& graphics, const ChooserEntry& entry);
};
