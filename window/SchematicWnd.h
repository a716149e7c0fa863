// CSchematicWnd: the one child window in which the engine's current module
// is shown: as its front panel (application mode, the run-time's) or as an
// editable schematic. It paints through a back buffer, answers the engine's
// redraw requests (CRedrawTarget), runs the timers of main-thread events and
// pending redraws, zooms and scrolls, and turns the mouse into MouseEvents
// for components. Its editing model is the editor's, reached through
// CSchematicModel. The editing gestures (selection drags, links, labels,
// front-panel editing, menus) are added by the editor's work; their state
// flags are here so that painting already respects them.
#pragma once
#include "audio/ComponentWindowHost.h"
#include "audio/RedrawQueue.h"
#include "window/SchematicModel.h"
#include "window/VQToolTipCtrl.h"
#include "platform/window/Window.h"
#include "window/CachedSurface.h"
#include "window/ConnTypeChooser.h"
#include "window/InstRef.h"
#include "window/LinkEnds.h"
#include "window/PanelEditOverlay.h"
#include "window/SelectionBand.h"

#include <memory>
#include <string>
#include <vector>

namespace gfx
{
class Bitmap;
class Graphics;
}

class CLabelEdit;
class CLink;
class CLinkRef;
class CMenu;
class CStatusBar;
class CWindowEdits;
class UndoStack;
class ModifierAction;
struct ToolboxItem;
class CSynth;
class CToolboxPanel;
class CDragImageList;

class CSchematicWnd : public CWnd, public CRedrawTarget, public CComponentWindowHost
{
public:
    // Window timer ids. 1-4 and 6 share one editing slot (m_editTimer).
    static constexpr TimerId kTimerAutoLink = 1;
    static constexpr TimerId kTimerLinkFlash = 2;
    static constexpr TimerId kTimerCreateLinks = 3;
    static constexpr TimerId kTimerApplyPanels = 4;
    static constexpr TimerId kTimerCpuLoad = 5;
    static constexpr TimerId kTimerLinkPulse = 6;
    static constexpr TimerId kTimerRedraw = 100;
    static constexpr TimerId kTimerClock = 101;
    static constexpr unsigned kCpuLoadMs = 100;
    static constexpr unsigned kRedrawMs = 20;
    static constexpr unsigned kClockMs = 10;

    // Popup-menu command ids: a component's menu (through the one-shot
    // callback) counts from 64000; the toolbox's recently used entries are
    // 64000-64099 and its marked entries 64100-64299.
    static constexpr unsigned kFirstPopupCommand = 64000;
    static constexpr unsigned kLastRecentCommand = 64099;
    static constexpr unsigned kFirstMarkedCommand = 64100;
    static constexpr unsigned kLastMarkedCommand = 64299;
    // EN_CHANGE from in-schematic edit controls 1024-6024.
    static constexpr unsigned kEditChangeCode = 0x0300;
    static constexpr int kFirstEditControl = 1024;
    static constexpr int kLastEditControl = 6024;
    // The in-place label editor's control id: while it exists, moves are
    // not handled.
    static constexpr int kLabelEditId = 2;
    // The owner notice of a stand-alone window losing the focus.
    static constexpr int32_t kFocusLostCode = 3;

    using MenuCallback = void (*)(void* context, int item);

    // makeModel: the editing model's maker (the editor's
    // MakeSchematicModifier); it must not be null.
    explicit CSchematicWnd(SchematicModelMaker makeModel);
    ~CSchematicWnd() override;

// ---- Life cycle (the application view's part)
    // As a child of pParent with control id (1 in the view), sized to rect.
    bool Create(CWnd* pParent, int controlId, const CRect& rect);
    // Attaches the document's engine to the editing model and stores this
    // window in the engine (the view's OnInitialUpdate); null detaches.
    void AttachDocument(CSynth* pSynth);
    CSchematicModel& GetModifier() { return *m_pModel; }
    CSynth* GetSynth() const { return m_pModel->GetDocument(); }

// ---- Services
    void CreateControlWindows();
    // A one-shot callback for the next popup-menu command (id - 64000); also
    // ends a component capture and releases the mouse.
    void SetMenuCallback(MenuCallback callback, void* context) override;
    CWnd* GetHostWnd() override { return this; }
    // A file dialog's choice as an undoable edit (in application mode the
    // component takes the path at once: nothing is edited there).
    void RecordFileChoice(CInst* pInst, const CString& oldPath, const CString& newPath) override;
    // Panels of modules placed in the shown module only.
    bool PanelToClient(CInstCustom* pModule, float* pX, float* pY, float* pW, float* pH) override;
    bool IsPaintAllowed() const;
    // Shows sub-menu index of the menu at the client point, commands to this
    // window. A null menu, or one without that sub-menu, shows nothing.
    void ShowPopupMenu(const CMenu* pMenu, int subMenu, int x, int y);
    void RedrawToolbox();
    void SetToolboxPanel(CToolboxPanel* pPanel);
    CToolboxPanel* GetToolboxPanel() const { return m_toolbox; }
    // The selection's bounds in client pixels, rounded.
    CRect GetSelectionClientRect(bool withItemLinks);
    // The front-panel edit overlay selects nothing.
    void ClearPanelSelection() { m_panelOverlay.ClearSelection(); }
    void EndSyncPainter();
    void ClearSelectionAndWireless();
    // Editing enabled and the shown module not locked; navigating likewise.
    bool CanEdit() const;
    bool CanNavigate() const;
    // The run-time's view turns both off: the window then neither edits
    // nor scrolls or zooms the schematic by itself.
    void SetEditingAllowed(bool on) { m_allowEdit = on; }
    void SetNavigationAllowed(bool on) { m_allowNavigate = on; }
    // Shows the current module at the zoom and view origin the module
    // holds (the document sets them), repainting everything.
    void ApplyModuleView() { RedrawAllNow(); }
    void SetStatusBar(CStatusBar* pStatusBar) { m_statusBar = pStatusBar; }
    void SetStatusText(const CString& text);
    // "CPU = %.1f%%" in pane 3, the value limited to 100; a negative value
    // empties the pane. Nothing without a status bar.
    void ShowCpuLoad(float percent);
    // WM_NOTIFY wParam 1 with the code (0 before an edit, 1 after it) to
    // the owner (else the parent).
    void NotifyOwner(int32_t code = 0);
    // To the nearest grid point, never negative, never past the board.
    CPoint SnapPointToGrid(CPoint point) const;
    // After a zoom change from oldZoom: the centre of the selection (or of
    // the client area) keeps its place; everything is repainted.
    void RecentreAfterZoom(float oldZoom);
    // The view changed under a pointer that may rest (another module shown,
    // a new zoom): a tip shown or on its way describes what is no longer
    // there and goes; the next move over an item gives that item's.
    void DropToolTip();
    // A client point relative to the top-left corner of the top-level window.
    CPoint ClientToFrame(CPoint point) const;
    // The selection becomes the items (cleared first).
    void ReplaceSelection(const std::vector<CInstRef>& items);
    // Moves the selected items by whole grid units.
    void MoveSelectionBy(int dx, int dy);
    // The position of the encoder of the MIME type among the drawing
    // layer's encoders, its name copied to pEncoder; -1 when there is none.
    static int FindImageEncoder(const char* mimeType, std::string* pEncoder);

// ---- Edit entry and editing commands (the way in, the edit entry,
// commands). Defined in editor/actions/WindowEditEntry.cpp: they build
// the editor's actions, which this folder does not see.
    // Runs an edit action through the edit sequence: journal, the window's
    // own steps (remembered items forgotten, the owner told before and
    // after, the synchronise painter ended, the immediate repaint), copies
    // for synchronised modules, the undo stack (which owns it from here),
    // the modified state, the engine's after-edit pass. Null does nothing;
    // false when the action changed nothing (it is dropped).
    bool PerformAction(std::unique_ptr<ModifierAction> action);
    // One edit back or forward, everything repainted; false when there is
    // none.
    bool UndoEdit();
    bool RedoEdit();
    bool CanUndo() const;
    bool CanRedo() const;
    // The stack the window's edits land on (made with the first ask).
    const UndoStack& GetUndoStack();
    // The document was saved: unmodified here and whenever undo or redo
    // comes back to this point.
    void MarkSaved();
    // A colour dialog's choice (COLORREF values) as an undoable edit; in
    // application mode the component takes it at once.
    void RecordColourChoice(CInst* pInst, uint32_t oldColour, uint32_t newColour, int flag) override;
    // A component changed outside the edits: modified until the next save.
    void NoteChangeOutsideEdits(CInst* pInst) override;
    // The connector type chooser's and the connector list editor's change.
    void ChangeConnectorType(const CInstRef& item, int index, int newType);
    // An in-place code edit ended (WM_NOTIFY id 101): the change becomes an
    // undoable edit under the global audio lock.
    void CommitCodeEdit(CInst* pSender, const CString& oldText, const CString& newText);
    // Action buttons: kind 2 (also allowed when only navigating), 6, 7, 8,
    // 12, 13 (editing only) and 15. Wrong selections do nothing, except a
    // non-module to open, which says so.
    void OpenSelectedModule();
    void TogglePanelShownFlag();
    void TogglePanelStartFlag();
    void ToggleAutoPropertiesPanel();
    void ToggleAutoFrontPanel();
    void ShowModulePanel();
    void NotifyModuleToHost();
// ---- Keys, quick insert, label editing, toolbox drops, menus and action
// buttons. Defined in editor/commands/: they build the
// editor's actions, which this folder does not see.
    // Editing keys act only while the shown module is edited as a
    // schematic: in application mode every key belongs to the engine.
    bool IsEditingSchematic() const;
    // The key table (SchematicWndKeys.cpp asks it first). False when the
    // key must not reach the engine (Ctrl+Shift+Alt+T, an arrow with no
    // selection).
    bool RunKeyTable(unsigned vk);
    // Places a new component of the kind at the pointer or below the one
    // selected item, as an undoable drop; false when the kind may not be
    // inserted now (the key is then not consumed).
    bool InsertComponent(int typeId);
    void DeleteSelection();
    void MakeModuleOfSelection();
    // The trigger-limit dialog, modal, on the document's engine
    // (editor/commands/TriggerLimitDlg.cpp).
    void OpenTriggerLimitDialog();
    // One grid unit in the arrow's direction, the view following.
    void MoveSelectionByKey(unsigned vk);
    // In-place caption (connector -1) and connector-name editing.
    void SetLabelTarget(const CInstRef& item, int connector);
    const CInstRef& GetLabelTarget() const { return m_labelTarget; }
    int GetLabelConnector() const { return m_labelConnector; }
    CLabelEdit* GetLabelEdit() const { return m_labelEdit.get(); }
    void BeginLabelEdit();
    void EditNextLabel();
    void EditPreviousLabel();
    // The label editor closed with this text.
    void OnLabelEditEnd(const CString& text, bool tabbed, bool clickedOutside);
    // Toolbox entries into the shown module as one undoable step.
    void DropToolboxItems(const std::vector<ToolboxItem>& items);
    // A drag from the toolbox reaching the client point: the entries are
    // put into the shown module there and move with the pointer until the
    // release places them (one undoable step) or lets them go outside
    // (nothing kept). False, nothing changed, when none could be put there.
    bool DragToolboxItems(const std::vector<ToolboxItem>& items, CPoint point);
    // The command of an action-button kind clicked in the selection's bar
    // (the bar maps the button's index to its kind); false for kind 1,
    // which changes nothing, and for kinds this window cannot run.
    bool DoActionButtonCode(int code);
    // Commands of the editor's item menus.
    static constexpr unsigned kCmdDelete = 32801;
    static constexpr unsigned kCmdEditCaption = 32802;
    static constexpr unsigned kCmdMakeModule = 32803;
    static constexpr unsigned kCmdOpenModule = 32804;
    // The link menu's commands.
    static constexpr unsigned kCmdDeleteLink = 32843;
    static constexpr unsigned kCmdRemoveBendPoint = 32844;
    static constexpr unsigned kCmdRemoveBendPoints = 32845;
    static constexpr unsigned kCmdAddBendPoint = 32846;
    // Runs an item-menu command; false for any other id.
    bool RunEditorCommand(unsigned id);
    // A right press in the editor off every control: the empty-space menu
    // (toolbox entries) or the item menu. True when a menu was shown.
    bool ShowEditorMenuAt(CPoint point);
    // The editor's double click where no control takes it: into a
    // selected module, or out to the parent level from empty space.
    void EditorDoubleClick(unsigned flags, CPoint point);
    // The editor's context menus (menu 172): sub-menu 0 on empty space, 4
    // on a hovered link, the item menus 1, 2, 3 and 9 otherwise.
    // Sub-menu 0's two pop-ups are filled with the toolbox's marked and
    // recent entries (commands 64100 + i and 64000 + i) when not empty.
    static std::unique_ptr<CMenu> BuildEditorMenu(const std::vector<CString>& markedNames,
                                                  const std::vector<CString>& recentNames);
    // Commands 32846 (add a bend point), 32845 (remove all) and 32844
    // (remove the one under the pointer) enabled for the link's state;
    // 32843 (delete the link) always.
    static void EnableLinkMenu(CMenu& linkMenu, bool onBendPoint, bool hasBendPoints);

// ---- Link hover, bend-point drags and the link menu (defined in
// editor/commands/LinkGestures.cpp: they work on the editor's link geometry
// and make its actions). Points are client pixels.
    // The first link of the shown module (in its link order) that passes
    // within zoom / 8 + 4 pixels of the point; null when none.
    CLink* HitTestLink(CPoint point) const;
    // Every move without a gesture: the link under the pointer (not over a
    // selected item, a resize handle, an action button or a framed
    // connector) becomes the hovered link, highlighted and pulsing (timer
    // 6); a frozen one explains itself in the tool tip.
    void UpdateLinkHover(CPoint point);
    // The hover ends (the link's area repainted).
    void ClearLinkHover();
    bool IsLinkHovered() const { return m_linkHover; }
    // The hovered link while it still belongs to the shown module; null
    // when none (an edit may have taken it away).
    CLink* GetHoveredLink() const;
    int GetHoveredLinkPulse() const;
    void RedrawHoveredLink();
    // The highlighted link with its bend-point squares; with Shift the line
    // it would take without the bend point under the pointer, with Ctrl the
    // delete marker at the pointer.
    void DrawHoveredLink(gfx::Graphics& graphics);
    // The cursor the hovered link gives the point (after every other rule).
    int ChooseLinkCursorId(unsigned flags, CPoint point) const;
    // A left press on a link: Ctrl deletes it, Shift straightens it, else
    // a bend point is dragged. False when no link lies under the point or
    // the window may not edit.
    bool PressOnLink(unsigned flags, CPoint point);
    // The bend point under the point, or a new one there, follows the
    // pointer until the release makes the change one edit; Escape or a
    // right press put the link back as it was.
    void BeginBendDrag(CPoint point);
    void MoveBendPointAndRedraw(CPoint point);
    void EndBendDrag();
    void CancelBendDrag();
    bool IsBendDragging() const { return m_bendDragging; }
    int GetBendIndex() const { return m_bendIndex; }
    // Timer 6: the hovered link's pulse steps and its area repaints.
    void StepLinkPulse();
    // The link commands, on the hovered link at the point the menu opened.
    void DeleteHoveredLink();
    void OnRemoveBendPoint();
    void OnAddBendPoint();
    void OnStraightenLink();
    // The right press on a hovered link: menu 172's link menu. True when
    // it was shown.
    bool ShowLinkMenu(CPoint point);
    bool RunLinkCommand(unsigned id);

// ---- Action buttons, label hover, connector editors and modules dragged
// out of the window. The action-button commands are
// defined in editor/commands/ActionButtonCommands.cpp, the hover routines in
// SchematicWndEditHover.cpp.
    // The button under the pointer: its caption in the tooltip, the links
    // "Link Selected" would make shown while it is hovered.
    void UpdateActionButtonHover(unsigned flags, CPoint point);
    // The caption (or a selected Ruby component's connector label) under the
    // pointer becomes the label target, highlighted; Ctrl offers empty ones.
    void UpdateLabelHover(unsigned flags, CPoint point);
    void RedrawHoveredLabel();
    // The hovered label's box (white while it is edited).
    void DrawLabelHighlight(gfx::Graphics& graphics, bool editing);
    bool IsLabelHovered() const { return m_labelHover; }
    int GetHoveredActionButton() const { return m_hoverKind; }
    // "Add to Toolbox" is hovered while the selection holds more than
    // modules: only the modules would go, so the others are greyed.
    bool IsToolboxHandOverHovered() const;
    // A click on the button at an index of the selection's bar; true when
    // something changed.
    bool RunActionButton(int index);
    // The button no longer hovered: its frame, tooltip and link preview go.
    void ResetActionButtonState();
    // Kind 4: the links between the selected items flash and are then made
    // as one undoable step.
    void LinkSelectedItems();
    // Kind 5: the selected modules go to the toolbox panel (when there is one).
    void AddSelectionToToolbox();
    // Kinds 9, 10 and 14: exports of the selected module; an export this
    // build cannot make is said in the status bar.
    void ExportSelectedModule();
    void ExportSelectedPlugin();
    // A right press on a generic connector opens the connector list editor
    // (CIOModifier), one on an item with one editable connector the type
    // chooser (CConnTypeChooser), at the press; true when one opened.
    bool OpenConnectorEditor(const CInstRef& item, int connector, CPoint client);
    // The connector popups' window id.
    static constexpr int kConnectorPopupId = 199;
    // The connector popup last opened (closed or still open); null when none.
    CConnTypeChooser* GetConnectorPopup() const { return m_connectorPopup.get(); }
    // The drag image of modules dragged outside the window; null when none.
    const CDragImageList* GetDragImage() const { return m_dragImage.get(); }

// ---- Painting and redraws (client pixels)
    // Renders the view into the target; with a clip only that part.
    void RenderView(gfx::Graphics& target, const CRect* pClip);
    void RepaintBackBuffer() override;
    void RedrawRectNow(const CRect& rect);
    void RedrawItemNow(const CInstRef& item);
    void RedrawItemAreaNow(const CInstRef& item, const CRect& area);
    void RedrawConnectorLabelsNow(const CInstRef& item, bool wide);
    // Fast pan: at zoom 4 or less the whole board is drawn once into a
    // picture that panning shows.
    void BeginPan(bool capture);
    void EndPan();
    // Drops the proposed links and stops their timers (1-3, 6; not 4).
    void ResetLinkCandidates();

// ---- CRedrawTarget (the engine's requests; off the main thread they are
// posted as a whole redraw)
    bool IsVisible() override;
    void RedrawItemNow(CInst* pItem) override;
    void RedrawItemAreaNow(CInst* pItem, const RedrawRect& rect) override;
    void RedrawAllNow() override;
    void UpdateNavigator(int flag) override;
    void RedrawConnectorsNow(CInst* pItem, bool wide) override { RedrawConnectorLabelsNow(CInstRef(pItem), wide); }
    // A front-panel component's drag: the window keeps the mouse; the
    // release leaves a press's own capture to the button-up.
    void CaptureMouse(bool on) override;
    CWnd* GetWindow() override { return this; }
    bool RunConnectorCommand(CInst* pItem, int n, const CString& command) override
    {
        DoConnectorCommand(CInstRef(pItem), n, command);
        return true;
    }

// ---- Zoom and scrolling
    void ZoomIn();
    void ZoomOut();
    // "Default Zoom", origin (0, 0) outside the run mode.
    void ResetView();

// ---- Tool tip
    CVQToolTipCtrl& GetToolTip() { return m_tooltip; }

// ---- State, for the editor's work and tests
    const CachedSurface& GetBackBuffer() const { return m_backBuffer; }
    const CachedSurface& GetContentCache() const { return m_contentCache; }
    bool IsBackBufferStale() const { return m_backBufferStale; }
    const CInstRef& GetCaptureRef() const { return m_captureRef; }
    bool IsComponentCaptured() const { return m_mouseCaptured; }
    const CInstRef& GetHoverRef() const { return m_mouseOverRef; }
    TimerId GetEditTimer() const { return m_editTimer; }
    bool IsTimerRunning(TimerId id) const;
    static CSchematicWnd* GetActiveWnd();

// ---- Mouse gestures (SchematicWndDragLinks.cpp,
// SchematicWndDragMove.cpp). Points are client pixels.
    // A link drag from the connector centred at start (an output, or the
    // output feeding a picked-up input link); tracks the point at once.
    void BeginLinkDrag(CPoint start, CPoint point);
    void TrackLinkDrag(CPoint previous, CPoint point);
    // The release: the press and end connectors choose the link edit.
    void EndLinkDrag();
    // Moving the selection (m_dropItems, copied by the press).
    void BeginItemDrag(CPoint point);
    void MoveSelectionStep(unsigned flags, CPoint previous, CPoint point);
    // The release while moving; true when something changed.
    bool DropSelection(CPoint point);
    // The live offset is taken back and the move becomes an edit of
    // (dx, dy) pixels, followed by the automatic links made meanwhile.
    void FinishMove(int dx, int dy, bool immediate);
    // The selection goes back to where the press found it (the pointer
    // left the window with modules).
    void PlaceDroppedItems(CPoint point);
    // Items just inserted from the toolbox move with the pointer until the
    // release places them (an edit) or drops them outside (deleted).
    void BeginToolboxDrop(const std::vector<CInstRef>& items, CPoint point);
    void BeginRubberBand(CPoint point);
    void UpdateBandSelection(CPoint previous, CPoint point);
    void EndRubberBand(bool add);
    // Resizing the single selected item from its handle.
    void BeginResize();
    void TrackResize(CPoint previous, CPoint point);
    void EndResize();
    // Automatic links: the proposal for the moving item, the flash
    // (timers 1, 2, 3) and the creation.
    void UpdateLinkCandidates();
    void RedrawLinkCandidates();
    void HideLinkCandidates();
    // Every proposal not yet waiting joins the creation list, which is
    // made at once (timer 3, a right press while moving).
    void CreateLinkCandidatesNow();
    // The linking action button: the proposals flash three more times and
    // are then made through the edit entry.
    void CreateProposedLinksLater();
    // The connector editor's commands: "*Delete", "*Add", "*MoveUp",
    // "*MoveDn" are edits; "*Name" opens the label editor.
    void DoConnectorCommand(const CInstRef& item, int connector, const CString& command);
    // Gesture drawing (SchematicWndDragLinks.cpp): the link being dragged
    // (a new one dashed from its output, a picked-up one along its bend
    // points to the pointer) and the proposed automatic links, solid and
    // dashed in turn as they flash.
    void DrawDraggedLink(gfx::Graphics& graphics);
    void DrawLinkCandidates(gfx::Graphics& graphics);

    bool IsLinkDragging() const { return m_linkDragging; }
    bool IsMovingSelection() const { return m_dropping; }
    bool IsBandSelecting() const { return m_bandSelecting; }
    bool IsResizing() const { return m_resizing; }
    // View pixels.
    const CRect& GetBandRect() const { return m_bandRect; }
    const std::vector<LinkEnds>& GetLinkCandidates() const { return m_linkCandidates; }
    const CSelectionBand& GetTargetBand() const { return m_targetBand; }
    int GetBlinkCount() const { return m_blinkCount; }

// ---- Message handlers
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnPaint() override;
    bool OnEraseBkgnd(gfx::Graphics& graphics) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    // Ends a component's press (its captured release) and panning; a
    // stand-alone window tells its owner (WM_NOTIFY 1, code 3).
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnCaptureChanged(CWnd* pNewWnd) override;
    intptr_t OnMouseLeave() override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    void OnMButtonDown(unsigned flags, CPoint point) override;
    void OnRButtonDown(unsigned flags, CPoint point) override;
    void OnRButtonUp(unsigned flags, CPoint point) override;
    void OnLButtonDblClk(unsigned flags, CPoint point) override;
    void OnRButtonDblClk(unsigned flags, CPoint point) override;
    // Keys go on to the engine (SchematicWndKeys.cpp); presses not while
    // the document is busy, releases always.
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnKeyUp(unsigned vk, unsigned repeat, unsigned flags) override;
    bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) override;
    void OnHScroll(int code, int position) override;
    void OnTimer(TimerId id) override;
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override;

// ---- Hover feedback, cursors and status text (SchematicWndHover.cpp)
    bool IsSnapshotMode() const { return m_snapshotMode; }
    // After every move: the connector frame, the item's tooltip and status
    // hint (editor only), then the cursor and the status text.
    void UpdateHoverFeedback(unsigned flags, CPoint point);
    // The cursor id the hover rules give a client point: a cursor of the
    // program's own, 0 for the system arrow, kDiagonalSizeCursor for the
    // system's diagonal size arrow.
    static constexpr int kDiagonalSizeCursor = -1;
    int ChooseCursorId(unsigned flags, int x, int y) const;
    // Chooses the cursor and shows it; m_cursorId keeps it (0 for a system
    // cursor).
    void UpdateCursor(unsigned flags, int x, int y);
    int GetCursorId() const { return m_cursorId; }
    // The frame of the output or linked input under the pointer.
    void UpdateConnectorHover(unsigned flags, int x, int y);
    bool IsConnectorHovered() const { return m_connectorBandActive; }
    const gfx::RectF& GetConnectorBand() const { return m_connectorBand; }
    // The tooltip of the item under the pointer (its properties button's
    // hint over that button).
    void UpdateModuleHint(int x, int y);
    // What WM_SETCURSOR does: the cursor, then the status text.
    void OnSetCursor();
    // The status text again for the selection as it now is: edits, undo,
    // redo and commands that choose other items change the selection
    // without a pointer move. A move of the selection keeps its own hint.
    void RefreshStatusText();
    // The status text for the selection, or the hint of what is hovered;
    // empty shows "Ready".
    CString BuildStatusText() const;

// ---- Synchronise painter, host badge, diagnostics
    // The synchronise-painter mode with its source module: a press on
    // another module (without Ctrl) joins it to the source's group or
    // takes it out; Escape or any other edit ends the mode.
    void BeginSyncPainter(const CInstRef& source);
    bool IsSyncPainterOn() const { return m_syncPainter; }
    const CInstRef& GetSyncSource() const { return m_syncSource; }
    // The press on a module in synchronise-painter mode (defined in
    // editor/actions/WindowEditEntry.cpp: it makes an action).
    void PaintSync();
    // Plug-in hosts mark the editor with a badge in the lower right corner.
    bool ShowsHostBadge() const;
    // Where an item redraw must paint the badge again (client pixels).
    CRect HostBadgeStrip() const;
    void DrawHostBadge(gfx::Graphics& graphics);

// ---- Selection snapshot (editor/commands/Snapshot.cpp)
    // Shift with C, D, F or X: the selected part of the view as last painted,
    // snapped to whole grid units with a margin, on the clipboard; D and F
    // also save it as "<document> clip.png" (numbered when taken) in the
    // documents' "Clippings" folder, and a file that cannot be written is
    // said in the status bar. C and F take it without selection marks
    // (the selection is cleared first); Ctrl leaves the caption labels out.
    void TakeSnapshot();

// ---- Front-panel editing in a selected module's box (defined in
// editor/commands/PanelGestures.cpp: the gestures end in edit actions).
// Points are client pixels.
    // A selected module whose panel is edited in its box.
    bool IsSelectedPanelModule(const CInstRef& item) const;
    // The overlay follows the module and the view point lies on its area
    // (grown by 3 pixels).
    bool HitTestPanelOverlay(const CInstRef& module, CPoint view);
    // The left press: an edge of the area, the readout (which switches the
    // measurements between squares and pixels and starts nothing), the
    // single selection's resize handle, an object, or a band.
    void BeginPanelEdit(const CInstRef& module, unsigned flags, CPoint point);
    void TrackPanelEdit(unsigned flags, CPoint point);
    // The release makes the gesture one edit.
    void EndPanelEdit(unsigned flags, CPoint point);
    bool IsPanelPressed() const { return m_panelPress; }
    // Arrow keys: the selected objects by a grid unit, with Ctrl by a pixel
    // at the default zoom, with Ctrl and Shift by one pixel.
    void NudgePanelSelection(unsigned vk);
    // The right press: the layer menu (menu 172's sub-menu 5) of the layer
    // under the point; false when none lies there.
    bool ShowPanelItemMenu(const CInstRef& module, unsigned flags, CPoint point);
    static constexpr int kPanelLayerSubMenu = 5;
    // Its commands: the clicked layer to the end, the start, one later,
    // one earlier.
    static constexpr unsigned kCmdLayerToEnd = 32880;
    static constexpr unsigned kCmdLayerToStart = 32881;
    static constexpr unsigned kCmdLayerLater = 32882;
    static constexpr unsigned kCmdLayerEarlier = 32883;
    bool RunPanelLayerCommand(unsigned id);
    // The layer menu's commands enabled for the clicked layer's place.
    static void EnablePanelLayerMenu(CMenu& layerMenu, bool hasNext, bool hasPrevious);
    CPanelEditOverlay& GetPanelOverlay() { return m_panelOverlay; }
    const CPanelEditOverlay& GetPanelOverlay() const { return m_panelOverlay; }

private:
    // The left press's label test: the caption (empty only with Ctrl) or,
    // for a selected script component, a connector's name tab (connector
    // index out; -1 for the caption).
    bool HitTestLabelAt(const CInstRef& hit, CPoint view, unsigned flags, int* pConnector) const;
    // Shift toggles the item; an unselected item replaces the selection.
    void SelectPressedItem(const CInstRef& hit, CPoint view, unsigned flags);
    // The module's properties button: its panels applied, or with Ctrl
    // the selected modules' panel switch set.
    void PressPropertiesButton(const CInstRef& module, unsigned flags);

public:
private:
    // ---- Edit entry
    // The edit sequence's first window step: the hovered component (and
    // the label-edit target, once there is one) are forgotten.
    void ForgetRememberedItems();
    // Repaint after an edit made by a command: both surfaces, the navigator.
    void RepaintAfterCommand();
    // Undo stack and edit sequence; made at the first edit.
    struct CWindowEditsDeleter
    {
        void operator()(CWindowEdits* pEdits) const;
    };
    CWindowEdits& Edits();

    // ---- Painting helpers (SchematicWndPaint.cpp)
    // Presents the surface on the target, rendering at most twice; a
    // surface that cannot be made is reported once and painting stops.
    bool PresentBackBuffer(gfx::Graphics& target);
    void PresentContentCache(gfx::Graphics& target, const gfx::RectF& view);
    void ReportSurfaceFailure(const CachedSurface& surface);
    bool IsGestureRunning() const;
    bool AreItemRedrawsBlocked(const CInstRef& item) const;
    CRect ToClientRect(const gfx::RectF& viewRect) const;
    // The region rendered off screen and copied to the client area, clipped
    // to clip when given.
    void PaintRegionToScreen(const CInstRef& item, const CRect& region, const CRect* pClip);
    void SetPanImage(bool on);
    // The schematic layer, the hovered action button and the connector
    // frames over the module content.
    void DrawEditingLayer(gfx::Graphics& target, const gfx::RectF& view);
    void DrawConnectorHighlight(gfx::Graphics& graphics, const gfx::RectF& band);
    void RedrawBand(const gfx::RectF& band);

    // ---- Mouse helpers (SchematicWndMouse.cpp)
    CPoint ToViewPoint(CPoint client) const;
    bool IsDocumentBusy() const;
    void HoverMove(const CInstRef& hit, bool hitSomething, CPoint view, gfx::Graphics* pGraphics);
    void PanBy(CPoint client);
    // Ends a component's capture as a left release would.
    void EndComponentCapture(CPoint client);
    // A press of the right button or a double click: in an exported
    // program the focus goes back to the window it came from.
    void ReturnFocusOnPress();
    // The item under the view point whose control takes the mouse (in
    // application mode only the shown module's); false when none.
    bool HitControl(CPoint view, CInstRef& hit) const;
    // Under the dispatch locks: the item is captured when nothing is, then
    // gets first and, when given, second. Answers the handled flag of the
    // last one sent.
    using MouseSend = bool (CInstRef::*)(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendToControl(const CInstRef& hit, CPoint view, MouseSend first, MouseSend second = nullptr);

    // ---- Timers (SchematicWndZoom.cpp)
    void ArmEditTimer(TimerId id, unsigned ms);
    void KillEditTimer();
    void RunClock();
    void StartTimer(TimerId id, unsigned ms);
    void StopTimer(TimerId id);

    std::unique_ptr<CSchematicModel> m_pModel;
    CVQToolTipCtrl m_tooltip;
    CachedSurface m_backBuffer;             // the rendered view, client size
    CachedSurface m_contentCache;           // module content below the feedback; 0 x 0 in application mode
    std::unique_ptr<gfx::Bitmap> m_panImage;
    CToolboxPanel* m_toolbox = nullptr;     // not owned
    CStatusBar* m_statusBar = nullptr;      // not owned
    CWnd* m_prevFocusWnd = nullptr;         // not owned
    MenuCallback m_menuCallback = nullptr;
    void* m_menuContext = nullptr;

    // Mouse state
    CPoint m_dragStart;                     // client point of the last left press
    CPoint m_mousePos;                      // latest client point
    CPoint m_prevMousePos;
    bool m_panning = false;                 // the left button is down
    bool m_mouseCaptured = false;           // a component holds the mouse
    CInstRef m_captureRef;
    bool m_mouseOver = false;               // a component receives hover moves
    CInstRef m_mouseOverRef;
    bool m_synthesizedClick = false;        // the next press is only passed on
    bool m_pressedOnActionButton = false;

    // Gesture flags: set by the editor's gestures, read by painting
    bool m_bandSelecting = false;
    bool m_linkDragging = false;
    bool m_dropping = false;
    bool m_dropPlaced = false;
    bool m_dropPending = false;
    bool m_resizing = false;
    bool m_bendDragging = false;
    bool m_panelPress = false;
    bool m_panelBand = false;
    bool m_panelKeyMove = false;
    bool m_panActive = false;
    bool m_panImageMode = false;
    CPoint m_panStartOrigin;
    CRect m_bandRect;                       // view pixels
    gfx::RectF m_hoverRect;                 // hovered action button, client pixels
    int m_hoverKind = -1;

    // Painting state
    bool m_backBufferStale = false;         // an item redraw bypassed the back buffer
    bool m_forcePaint = false;
    bool m_snapshotMode = false;
    bool m_suppressItemRedraws = false;
    bool m_surfaceFailureReported = false;

    // Switches and modes
    bool m_allowEdit = true;
    bool m_allowNavigate = true;
    bool m_menuPending = false;             // a toolbox menu is open
    bool m_syncPainter = false;
    CInstRef m_syncSource;                  // the painter's source module
    bool m_applyLater = false;              // timer 4 also applies the panel flag

    // Timers
    TimerId m_editTimer = 0;
    int m_blinkCount = 0;
    TimerId m_cpuTimer = 0;
    TimerId m_clockTimer = 0;
    TimerId m_redrawTimer = 0;

    // Edit entry: after the model, so that it goes first.
    std::unique_ptr<CWindowEdits, CWindowEditsDeleter> m_edits;
    // The label editor and its target.
    struct CLabelEditDeleter
    {
        void operator()(CLabelEdit* pEdit) const;
    };
    std::unique_ptr<CLabelEdit, CLabelEditDeleter> m_labelEdit;
    CInstRef m_labelTarget;
    int m_labelConnector = -1;
    // Mouse gestures
    // The client rectangles of the proposed links (SchematicWndDragLinks.cpp).
    std::vector<CRect> LinkCandidateAreas() const;
    // SchematicWndDragMove.cpp: a point kept inside the client area; that
    // point snapped as the moving set's steps are; the moving set moved on
    // by some pixels; the end of a move gesture.
    CPoint ConstrainDragPoint(CPoint point) const;
    // SchematicWndMouse.cpp: a press on an output, or on an input with
    // links, of the hit item begins a link drag.
    void BeginLinkDragAt(const CInstRef& hit, CPoint view, CPoint point);
    CPoint MovingPoint(CPoint point) const;
    void OffsetMovingSet(CPoint by);
    void EndDrop();
    CPoint m_linkDragFrom;                  // client centre of the connector the link comes from
    bool m_linkTargetValid = false;         // the drop target takes the link
    CPoint m_linkDropPoint;                 // where the link ends: the pointer, or the target input's centre
    CSelectionBand m_targetBand { this };   // the input a link drag would land on
    std::vector<CInstRef> m_dropItems;      // the moving set
    CPoint m_liveOffset;                    // pixels the moving set is away from its press place
    CPoint m_dragAnchor;                    // press point less the selection's top-left (view)
    bool m_dropSnap = true;                 // moving points snap to the grid
    std::vector<CInstRef> m_bandBaseSelection;
    gfx::Rect m_resizeStartRect;            // grid units
    std::vector<LinkEnds> m_linkCandidates; // automatic links proposed now
    std::vector<LinkEnds> m_autoLinks;      // waiting to be made
    bool m_directAutoLinks = true;          // made at once and kept until the move ends
    // Hover feedback
    int m_cursorId = 0;
    bool m_connectorBandActive = false;
    gfx::RectF m_connectorBand;             // client pixels, grown by the zoom
    bool m_tooltipShown = false;
    bool m_linkHover = false;
    bool m_labelHover = false;
    // The hovered link (with its pulse); made at the first hover.
    struct CLinkRefDeleter
    {
        void operator()(CLinkRef* pLink) const;
    };
    std::unique_ptr<CLinkRef, CLinkRefDeleter> m_hoverLink;
    CLinkRef& HoverLinkRef();
    // A link command: edit changes the hovered link's points at the menu's
    // point and answers an index, or -1 when it changed nothing; a change
    // becomes one edit. Answers that index.
    int EditHoveredLinkPoints(int (*edit)(CLinkRef& link, gfx::PointF at, float zoom));
    // The bend drag: the point dragged and the link's points (view pixels)
    // when it began, which a cancel puts back and the edit's undo restores.
    int m_bendIndex = -1;
    std::vector<gfx::PointF> m_bendStartPoints;

    // Commands chunk: the action-button note (the double click that follows
    // a click on a button is that click's), the connector popup and the
    // drag image of modules dragged outside the window.
    bool m_actionButtonNote = false;
    // The connector popup (kept after it closes until the next one opens).
    std::unique_ptr<CConnTypeChooser> m_connectorPopup;
    struct CDragImageDeleter
    {
        void operator()(CDragImageList* pImage) const;
    };
    std::unique_ptr<CDragImageList, CDragImageDeleter> m_dragImage;
    CPoint m_dragHotSpot;
    // Shows the dragged modules' picture under the pointer outside the window.
    void ShowDragImage(CPoint point);
    void EndDragImage();
    // The release outside the window over the toolbox panel: it takes the
    // selected modules; true when it did.
    bool DropModulesOnToolbox(CPoint point);

    // Front-panel editing (editor/commands/PanelGestures.cpp): the overlay
    // of the module whose panel is edited and the state of the press.
    CPanelEditOverlay m_panelOverlay;
    bool m_panelNoOffset = true;            // no live offset applied since the press
    gfx::PointF m_panelLiveOffset;          // the live offset applied (view pixels)
    bool m_panelItemPressed = false;
    bool m_panelAreaResize = false;
    bool m_panelItemResize = false;
    int m_panelEdge = kPanelEdgeNone;
    CPoint m_panelResizeAnchor;             // client point the new size is measured from
    gfx::RectF m_panelAreaAtPress;          // pixels at the zoom of the press
    gfx::RectF m_panelItemRectAtPress;
    std::vector<CInst*> m_panelBandBase;    // the overlay's selection when the band began
    // The gesture's offset from the press to the point, view pixels,
    // snapped unless Ctrl is held.
    gfx::PointF PanelDragOffset(unsigned flags, CPoint point) const;
    gfx::Rect PanelAreaDraggedTo(CPoint point) const;
    void SelectPanelBand(CPoint point, bool add);
    void RedrawPanelChange(const CRect& before);

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
