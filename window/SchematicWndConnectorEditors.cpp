// CSchematicWnd's connector popups: a right press on a generic connector
// opens the connector list editor, one on a component with exactly one
// type-editable connector the type chooser. Their choices come back as
// ChangeConnectorType and DoConnectorCommand, which make the edits.
#include "window/IOModifier.h"
#include "window/SchematicWnd.h"

bool CSchematicWnd::OpenConnectorEditor(const CInstRef& item, int connector, CPoint client)
{
    if (!IsEditingSchematic() || m_syncPainter || item.IsEmpty() || connector < 0)
        return false;
    const bool generic = item.IsConnectorGeneric(connector);
    if (!generic && !item.HasOneEditableConnector())
        return false;
    m_connectorBandActive = false;
    // The one before goes first: one connector popup at a time.
    m_connectorPopup.reset();
    const CPoint screen = ClientToScreen(client);
    if (generic)
        m_connectorPopup = CIOModifier::Show(this, kConnectorPopupId, screen.x, screen.y, item, connector);
    else
        m_connectorPopup = CConnTypeChooser::Show(this, kConnectorPopupId, screen.x, screen.y, item, connector);
    return m_connectorPopup != nullptr;
}
