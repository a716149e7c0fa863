// The GTK 3 back end: every window's client area is a GtkLayout that shows
// the window's screen surface and holds its children; a top level adds a
// GtkWindow around it. GDK events become the layer's input, GDK keyvals the
// system's virtual keys. Menus, the clipboard and display read-back are here
// too. Main thread only.
#include "platform/window/WindowGtk.h"

#include "platform/base/CodePage.h"
#include "platform/graphics/GraphicsCairo.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "platform/window/Window.h"
#include "platform/window/WindowBackend.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A widget receives just the GDK events its mask names, so a handler hooked up in Connect stays
// silent if the bit for its event is missing here. Double clicks need no bit of their own: they
// come with the button presses.
constexpr int kEventMask = GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK
    | GDK_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_KEY_PRESS_MASK
    | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK;

// One row of the table that VirtualKeyOf searches after its ranges. Several keyvals may share a
// virtual key: the left and right Shift both give VK_SHIFT, and a shifted character such as the
// colon gives the same key as its unshifted semicolon.
struct CKeyName
{
    guint keyval;
    unsigned vk;
};

// Keys whose virtual key is not their character.
constexpr CKeyName kKeys[] =
{
    { GDK_KEY_BackSpace, VK_BACK }, { GDK_KEY_Tab, VK_TAB }, { GDK_KEY_ISO_Left_Tab, VK_TAB },
    { GDK_KEY_Return, VK_RETURN }, { GDK_KEY_KP_Enter, VK_RETURN }, { GDK_KEY_Shift_L, VK_SHIFT },
    { GDK_KEY_Shift_R, VK_SHIFT }, { GDK_KEY_Control_L, VK_CONTROL }, { GDK_KEY_Control_R, VK_CONTROL },
    { GDK_KEY_Alt_L, VK_MENU }, { GDK_KEY_Alt_R, VK_MENU }, { GDK_KEY_Pause, VK_PAUSE },
    { GDK_KEY_Caps_Lock, VK_CAPITAL }, { GDK_KEY_Escape, VK_ESCAPE }, { GDK_KEY_space, VK_SPACE },
    { GDK_KEY_Page_Up, VK_PRIOR }, { GDK_KEY_Page_Down, VK_NEXT }, { GDK_KEY_End, VK_END },
    { GDK_KEY_Home, VK_HOME }, { GDK_KEY_Left, VK_LEFT }, { GDK_KEY_Up, VK_UP }, { GDK_KEY_Right, VK_RIGHT },
    { GDK_KEY_Down, VK_DOWN }, { GDK_KEY_Insert, VK_INSERT }, { GDK_KEY_Delete, VK_DELETE },
    { GDK_KEY_KP_Multiply, VK_MULTIPLY }, { GDK_KEY_KP_Add, VK_ADD }, { GDK_KEY_KP_Subtract, VK_SUBTRACT },
    { GDK_KEY_KP_Decimal, VK_DECIMAL }, { GDK_KEY_KP_Divide, VK_DIVIDE },
    { GDK_KEY_semicolon, VK_OEM_1 }, { GDK_KEY_colon, VK_OEM_1 }, { GDK_KEY_equal, VK_OEM_PLUS },
    { GDK_KEY_plus, VK_OEM_PLUS }, { GDK_KEY_comma, VK_OEM_COMMA }, { GDK_KEY_less, VK_OEM_COMMA },
    { GDK_KEY_minus, VK_OEM_MINUS }, { GDK_KEY_underscore, VK_OEM_MINUS }, { GDK_KEY_period, VK_OEM_PERIOD },
    { GDK_KEY_greater, VK_OEM_PERIOD }, { GDK_KEY_slash, VK_OEM_2 }, { GDK_KEY_question, VK_OEM_2 },
    { GDK_KEY_grave, VK_OEM_3 }, { GDK_KEY_asciitilde, VK_OEM_3 }, { GDK_KEY_bracketleft, VK_OEM_4 },
    { GDK_KEY_braceleft, VK_OEM_4 }, { GDK_KEY_backslash, VK_OEM_5 }, { GDK_KEY_bar, VK_OEM_5 },
    { GDK_KEY_bracketright, VK_OEM_6 }, { GDK_KEY_braceright, VK_OEM_6 }, { GDK_KEY_apostrophe, VK_OEM_7 },
    { GDK_KEY_quotedbl, VK_OEM_7 },
};

// The contiguous ranges are computed and the rest is looked up in kKeys. Both cases of a letter
// give the capital: GDK_KEY_c lies 2 above GDK_KEY_a, so it becomes 'A' + 2, which is 'C'. The
// result is 0 for a keyval found in neither; OnKey then delivers no key but may still deliver a
// character.
unsigned VirtualKeyOf(guint keyval)
{
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
        return 'A' + (keyval - GDK_KEY_a);
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z)
        return 'A' + (keyval - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
        return '0' + (keyval - GDK_KEY_0);
    // Keypad digits keep virtual keys apart from the top row: keypad 7 becomes VK_NUMPAD0 + 7,
    // while the 7 above the letters becomes '7'.
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return VK_NUMPAD0 + (keyval - GDK_KEY_KP_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
        return VK_F1 + (keyval - GDK_KEY_F1);
    for (const CKeyName& k : kKeys)
    {
        if (k.keyval == keyval)
            return k.vk;
    }
    return 0;
}

// The character a key press types, Windows-1252; 0 for none. Enter, Tab,
// Backspace and Escape type their control characters, as the system's
// character messages do.
unsigned CharacterOf(const GdkEventKey* pEvent)
{
    // These keys are settled before the Control test below, so Enter, Tab, Backspace and Escape
    // give their control characters with Control held too.
    switch (pEvent->keyval)
    {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return '\r';
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
        return '\t';
    case GDK_KEY_BackSpace:
        return '\b';
    case GDK_KEY_Escape:
        return 0x1B;
    default:
        break;
    }
    const guint32 cp = gdk_keyval_to_unicode(pEvent->keyval);
    // gdk_keyval_to_unicode returns 0 for keys without a character, such as the arrows or Shift,
    // and this test drops them along with the control codes.
    if (cp < 0x20 || cp == 0x7F)
        return 0;
    // A letter pressed with Control is a command, not text; it reaches the window through
    // DeliverKey alone.
    if (pEvent->state & GDK_CONTROL_MASK)
        return 0;
    const char ch = CodePointToCp1252(cp);
    // CodePointToCp1252 answers '?' for a character the code page lacks. A '?' that did not come
    // from a typed question mark therefore means that there is nothing to deliver.
    if (ch == '?' && cp != '?')
        return 0;
    // The cast through unsigned char keeps the upper half of the code page positive: an e with
    // acute accent is 0xE9, which a signed char would widen to 0xFFFFFFE9.
    return static_cast<unsigned char>(ch);
}

// The CSS cursor names that gdk_cursor_new_from_name looks up. A shape without a case, Arrow among
// them, gets "default".
const char* CursorName(CursorShape shape)
{
    switch (shape)
    {
    case CursorShape::Hand: return "pointer";
    case CursorShape::Cross: return "crosshair";
    case CursorShape::Move: return "move";
    case CursorShape::SizeNWSE: return "nwse-resize";
    case CursorShape::SizeWE: return "ew-resize";
    case CursorShape::SizeNS: return "ns-resize";
    case CursorShape::IBeam: return "text";
    case CursorShape::Wait: return "wait";
    case CursorShape::NoDrop: return "not-allowed";
    case CursorShape::Grab: return "grab";
    case CursorShape::Grabbing: return "grabbing";
    case CursorShape::Hidden: return "none";
    default: return "default";
    }
}

// The handlers call this before they deliver an event, so that code reading the key state during
// the delivery sees the modifiers that belong to it. MOD1 is the bit GDK normally gives to Alt.
void UpdateModifiers(guint state)
{
    SetModifierState((state & GDK_SHIFT_MASK) != 0, (state & GDK_CONTROL_MASK) != 0, (state & GDK_MOD1_MASK) != 0);
}

// Root coordinates can be fractional, and negative on some monitor layouts. Rounding down keeps
// the pixels evenly spaced across zero: -0.5 becomes -1, where a plain cast would give 0, the same
// as for 0.5.
CPoint RootPoint(double x, double y)
{
    return CPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

class CGtkBackend;
// Every live back end, for re-applying cursors when the pointer is hidden
// or shown. Main thread.
std::vector<CGtkBackend*> s_liveBackends;
// ApplyCursor reads this each time it sets a cursor, so a window realized while the pointer is
// hidden gets the blank cursor as well.
bool s_pointerHidden = false;
// A menu bar of the menu's sub-menus; chosen ids go to pOwner's OnCommand
// from the loop, while alive says the window is still there.
GtkWidget* BuildGtkMenuBar(const CMenu& menu, CWnd* pOwner, const std::shared_ptr<bool>& alive);

// The back end of one window. Create builds the widgets and Connect hooks the layout's signals to
// the static handlers, which find the object again through their data pointer and pass the event
// to the CWnd's Deliver methods. Painting runs the other way: SchedulePaint and ShowScreen queue a
// draw, and OnDraw lets the window paint before it copies the screen surface to the display. A
// child has no m_toplevel and a popup no m_box; many methods choose their path by these null
// pointers.
class CGtkBackend : public CWndBackend
{
public:
    CGtkBackend() { s_liveBackends.push_back(this); }
    ~CGtkBackend() override
    {
        Destroy();
        s_liveBackends.erase(std::remove(s_liveBackends.begin(), s_liveBackends.end(), this), s_liveBackends.end());
    }

    // Needs a parent that already has a CGtkBackend of its own, as the cast below does not check.
    // The rectangle is in the parent's client coordinates for a child and in screen coordinates
    // for a top level. The new widgets stay hidden until Show, apart from the box, which cannot be
    // seen before its window.
    bool Create(CWnd* pWnd, CWnd* pParent, const CString& title, const CRect& rect, bool popup) override
    {
        m_pWnd = pWnd;
        m_pParent = pParent;
        m_layout = gtk_layout_new(nullptr, nullptr);
        // Key events go to the focus widget, and TakeFocus can give the focus just to a widget
        // that accepts it.
        gtk_widget_set_can_focus(m_layout, TRUE);
        gtk_widget_set_app_paintable(m_layout, TRUE);
        gtk_widget_add_events(m_layout, kEventMask);
        // A GtkLayout asks for no size of its own, however many children it holds, so the request
        // is what gives the client area its size.
        gtk_widget_set_size_request(m_layout, rect.Width(), rect.Height());
        // The handlers are in place before the layout enters a container, so its first realize and
        // size-allocate signals are not missed.
        Connect();
        if (pParent)
        {
            auto* pParentBackend = static_cast<CGtkBackend*>(pParent->GetBackend());
            gtk_layout_put(GTK_LAYOUT(pParentBackend->m_layout), m_layout, rect.left, rect.top);
            return true;
        }
        // GTK_WINDOW_POPUP makes a window that the window manager leaves alone: no title bar, no
        // placement and no focus of its own accord.
        m_toplevel = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(m_toplevel), DisplayUtf8(title.GetString()).c_str());
        gtk_window_move(GTK_WINDOW(m_toplevel), rect.left, rect.top);
        gtk_window_set_resizable(GTK_WINDOW(m_toplevel), !popup);
        if (popup)
            gtk_window_set_accept_focus(GTK_WINDOW(m_toplevel), FALSE);
        // A popup holds the layout directly. With m_box left null, SetMenuBar does nothing for it,
        // just as for a child.
        if (popup)
        {
            gtk_container_add(GTK_CONTAINER(m_toplevel), m_layout);
        }
        else
        {
            // A frame may get a menu bar above its client area.
            m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            // The layout is packed from the end and takes the spare height; SetMenuBar packs its
            // bar from the start, which puts it above the layout.
            gtk_box_pack_end(GTK_BOX(m_box), m_layout, TRUE, TRUE, 0);
            gtk_widget_show(m_box);
            gtk_container_add(GTK_CONTAINER(m_toplevel), m_box);
        }
        g_signal_connect(m_toplevel, "delete-event", G_CALLBACK(OnDelete), this);
        return true;
    }

    // Has an effect on a top level alone. The owner's window becomes the transient parent, which
    // lets the window manager keep the dialog above it.
    void SetModal(CWnd* pOwner) override
    {
        if (!m_toplevel)
            return;
        CWnd* pOwnerTop = pOwner ? pOwner->GetTopLevel() : nullptr;
        // A headless owner has a back end of another kind, so it has to be ruled out before the
        // cast to CGtkBackend.
        if (pOwnerTop && pOwnerTop->IsCreated() && !pOwnerTop->IsHeadless())
        {
            auto* pOwnerBackend = static_cast<CGtkBackend*>(pOwnerTop->GetBackend());
            if (pOwnerBackend->m_toplevel)
                gtk_window_set_transient_for(GTK_WINDOW(m_toplevel), GTK_WINDOW(pOwnerBackend->m_toplevel));
        }
        gtk_window_set_modal(GTK_WINDOW(m_toplevel), TRUE);
        gtk_window_set_type_hint(GTK_WINDOW(m_toplevel), GDK_WINDOW_TYPE_HINT_DIALOG);
    }

    // May be called repeatedly: a null m_layout marks the work as done, which lets the destructor
    // call it after an explicit Destroy. The handlers go first, so that the signals GTK sends
    // while it tears the widgets down do not reach the window. The fields are cleared before
    // gtk_widget_destroy for the same reason: code that runs during it already sees a destroyed
    // back end.
    void Destroy() override
    {
        if (!m_layout)
            return;
        GtkWidget* pOuter = m_toplevel ? m_toplevel : m_layout;
        // This finds handlers by their data pointer, so a signal connected with other data than
        // this object would stay connected.
        g_signal_handlers_disconnect_by_data(m_layout, this);
        if (m_toplevel)
            g_signal_handlers_disconnect_by_data(m_toplevel, this);
        *m_alive = false;
        // OnDraw compares m_layout with the widget it was called for to notice that the paint
        // destroyed the window; clearing the field makes that comparison fail.
        m_layout = nullptr;
        m_toplevel = nullptr;
        m_box = nullptr;
        m_menuBar = nullptr;
        // Destroying the outermost widget takes the box, the menu bar and the layout with it, so
        // none of them is destroyed separately.
        gtk_widget_destroy(pOuter);
        if (m_cursor)
            g_object_unref(m_cursor);
        m_cursor = nullptr;
        m_pWnd = nullptr;
    }

    void SetTitle(const CString& title) override
    {
        if (m_toplevel)
            gtk_window_set_title(GTK_WINDOW(m_toplevel), DisplayUtf8(title.GetString()).c_str());
    }

    // Call it between Create and Destroy, since it uses m_layout without a test. A top level is
    // moved and resized through its GtkWindow, a child through its parent's layout.
    void Move(const CRect& rect) override
    {
        gtk_widget_set_size_request(m_layout, rect.Width(), rect.Height());
        if (m_toplevel)
        {
            gtk_window_move(GTK_WINDOW(m_toplevel), rect.left, rect.top);
            // gtk_window_resize accepts positive sizes only, so an empty rectangle becomes a
            // window of 1 by 1.
            gtk_window_resize(GTK_WINDOW(m_toplevel), std::max(rect.Width(), 1), std::max(rect.Height(), 1));
            return;
        }
        auto* pParentBackend = static_cast<CGtkBackend*>(m_pParent->GetBackend());
        gtk_layout_move(GTK_LAYOUT(pParentBackend->m_layout), m_layout, rect.left, rect.top);
        // The child takes its place at once. A dialog lays out its controls
        // in OnSize, called from its own size-allocate when the window
        // manager resized it; GTK drops the resize that the size request
        // queues there, and the controls would keep their old allocation
        // (a list clipped at its old width, its scroll bar beyond the clip).
        if (gtk_widget_get_realized(m_layout) && gtk_widget_get_visible(m_layout))
        {
            // GTK expects a widget to be measured before it is allocated and warns otherwise. The
            // call is made for that alone, so both results are dropped.
            gtk_widget_get_preferred_size(m_layout, nullptr, nullptr);
            GtkAllocation allocation = { rect.left, rect.top, std::max(rect.Width(), 1), std::max(rect.Height(), 1) };
            // When this changes the child's size, OnSizeAllocate runs inside the call, so the
            // window can get its DeliverSize before Move returns.
            gtk_widget_size_allocate(m_layout, &allocation);
        }
    }

    // The layout is shown before its top level, so the window appears with its client area in
    // place. Hiding touches the outer widget alone; the layout inside keeps its own visible flag.
    void Show(bool show) override
    {
        if (show)
        {
            gtk_widget_show(m_layout);
            if (m_toplevel)
                gtk_widget_show(m_toplevel);
        }
        else
        {
            gtk_widget_hide(m_toplevel ? m_toplevel : m_layout);
        }
    }

    // Reads the widget's own flag. A child whose parent is hidden still counts as shown;
    // IsDisplayCurrent asks for mapped instead, which does take the parents into account.
    bool IsShown() const override
    {
        return gtk_widget_get_visible(m_toplevel ? m_toplevel : m_layout);
    }

    // A realized layout asks GDK where its window really is, which includes the title bar and menu
    // bar above it. Before that the position follows from the placement, and a child goes up
    // through its parents by ClientToScreen.
    CPoint GetClientOrigin() const override
    {
        GdkWindow* pBin = gtk_widget_get_realized(m_layout) ? gtk_layout_get_bin_window(GTK_LAYOUT(m_layout)) : nullptr;
        if (pBin)
        {
            int x = 0;
            int y = 0;
            gdk_window_get_origin(pBin, &x, &y);
            return CPoint(x, y);
        }
        const CRect r = m_pWnd->GetPlacement();
        const CPoint own(r.left, r.top);
        return m_pParent ? m_pParent->ClientToScreen(own) : own;
    }

    void ShowScreen(const CRect& rect) override
    {
        // Marks the display as behind the surface until OnDraw has copied it; IsDisplayCurrent and
        // so WaitUntilShown depend on this.
        m_displayPending = true;
        // During OnDraw the surface is copied right after the paint anyway. Queuing another draw
        // from there would make each paint cause the next.
        if (!m_inDraw)
            gtk_widget_queue_draw_area(m_layout, rect.left, rect.top, rect.Width(), rect.Height());
    }

    void SchedulePaint() override
    {
        m_displayPending = true;
        gtk_widget_queue_draw(m_layout);
    }

    void TakeFocus() override { gtk_widget_grab_focus(m_layout); }

    // The flag lets only changes through, so gtk_grab_add and gtk_grab_remove stay paired when a
    // state is set twice. A GTK grab redirects the events of this application's widgets, not those
    // of other programs.
    void Grab(bool on) override
    {
        if (on == m_grabbed)
            return;
        m_grabbed = on;
        if (on)
            gtk_grab_add(m_layout);
        else
            gtk_grab_remove(m_layout);
    }

    // The object keeps one reference to its cursor and drops the old one before it takes the new.
    // The cursor is also kept while the layout is not realized; OnRealize applies it later.
    void SetCursor(CursorShape shape) override
    {
        if (m_cursor)
            g_object_unref(m_cursor);
        m_cursor = gdk_cursor_new_from_name(gtk_widget_get_display(m_layout), CursorName(shape));
        ApplyCursor();
    }

    // The hot spot is counted in pixels from the picture's top left corner. A picture without a
    // surface falls back to the arrow.
    void SetCursorPicture(const gfx::Bitmap& picture, CPoint hotSpot) override
    {
        cairo_surface_t* pSurface = gfx::GetBitmapSurface(picture);
        if (!pSurface)
        {
            SetCursor(CursorShape::Arrow);
            return;
        }
        if (m_cursor)
            g_object_unref(m_cursor);
        m_cursor = gdk_cursor_new_from_surface(gtk_widget_get_display(m_layout), pSurface, hotSpot.x, hotSpot.y);
        ApplyCursor();
    }

    bool IsHeadless() const override { return false; }

    std::unique_ptr<gfx::Bitmap> CaptureDisplay() const override;

    // Replaces the bar as a whole; null just removes it. The items share m_alive, by which a
    // command still waiting in the loop can tell that the window has gone.
    void SetMenuBar(const CMenu* pMenu) override
    {
        if (!m_box)
            return;
        if (m_menuBar)
            gtk_widget_destroy(m_menuBar);
        m_menuBar = nullptr;
        if (!pMenu)
            return;
        m_menuBar = BuildGtkMenuBar(*pMenu, m_pWnd, m_alive);
        gtk_box_pack_start(GTK_BOX(m_box), m_menuBar, FALSE, FALSE, 0);
        // BuildGtkMenuBar leaves the bar and its items hidden, so the whole tree is shown here.
        gtk_widget_show_all(m_menuBar);
    }

    // Pictures that are null or have no surface are skipped, and the others keep their order.
    void SetIconPictures(const std::vector<std::shared_ptr<const gfx::Bitmap>>& pictures) override
    {
        if (!m_toplevel)
            return;
        GList* pList = nullptr;
        for (const std::shared_ptr<const gfx::Bitmap>& picture : pictures)
        {
            cairo_surface_t* pSurface = picture ? gfx::GetBitmapSurface(*picture) : nullptr;
            GdkPixbuf* pPixbuf = pSurface ? gdk_pixbuf_get_from_surface(pSurface, 0, 0, int(picture->GetWidth()),
                                                                         int(picture->GetHeight()))
                                          : nullptr;
            if (pPixbuf)
                pList = g_list_append(pList, pPixbuf);
        }
        gtk_window_set_icon_list(GTK_WINDOW(m_toplevel), pList);
        // The window holds its own references to the icons, so the list and the references made
        // here are released.
        g_list_free_full(pList, g_object_unref);
    }

    // Maps 0..255 to GTK's 0.0..1.0: 255 is opaque and 51 gives 0.2.
    void SetOpacity(int alpha) override
    {
        if (m_toplevel)
            gtk_widget_set_opacity(m_toplevel, alpha / 255.0);
    }

    // Takes the title bar and borders away or brings them back; the size and position are left as
    // they are.
    void SetFullScreen(bool on) override
    {
        if (m_toplevel)
            gtk_window_set_decorated(GTK_WINDOW(m_toplevel), !on);
    }

    void SetFixedSize(bool fixed) override
    {
        if (m_toplevel)
            gtk_window_set_resizable(GTK_WINDOW(m_toplevel), !fixed);
    }

    GtkWidget* GetLayout() const { return m_layout; }
    // True once the window is mapped, OnDraw has copied the surface since the last request, and no
    // area is left to repaint. The window must not have been destroyed.
    bool IsDisplayCurrent() const
    {
        return gtk_widget_get_mapped(m_layout) && !m_displayPending && m_pWnd->GetUpdateRect().IsRectEmpty();
    }

private:
    // The handlers get this object as their data, which is also how Destroy finds them to
    // disconnect. Presses and releases share a handler, as do both focus changes; the handler
    // tells them apart by the event. A double click arrives through button-press-event too.
    void Connect()
    {
        g_signal_connect(m_layout, "draw", G_CALLBACK(OnDraw), this);
        g_signal_connect(m_layout, "size-allocate", G_CALLBACK(OnSizeAllocate), this);
        g_signal_connect(m_layout, "realize", G_CALLBACK(OnRealize), this);
        g_signal_connect(m_layout, "button-press-event", G_CALLBACK(OnButton), this);
        g_signal_connect(m_layout, "button-release-event", G_CALLBACK(OnButton), this);
        g_signal_connect(m_layout, "motion-notify-event", G_CALLBACK(OnMotion), this);
        g_signal_connect(m_layout, "scroll-event", G_CALLBACK(OnScroll), this);
        g_signal_connect(m_layout, "leave-notify-event", G_CALLBACK(OnLeave), this);
        g_signal_connect(m_layout, "key-press-event", G_CALLBACK(OnKey), this);
        g_signal_connect(m_layout, "key-release-event", G_CALLBACK(OnKey), this);
        g_signal_connect(m_layout, "focus-in-event", G_CALLBACK(OnFocus), this);
        g_signal_connect(m_layout, "focus-out-event", G_CALLBACK(OnFocus), this);
    }

    // Public for the pointer's hide and show.
public:
    // Does nothing before the layout is realized, because there is no GDK window to carry the
    // cursor; OnRealize calls it again then. With the pointer hidden a blank cursor is set and
    // m_cursor is left alone, so that showing the pointer brings the window's own cursor back.
    void ApplyCursor()
    {
        if (!m_layout || !gtk_widget_get_realized(m_layout))
            return;
        GdkWindow* pWindow = gtk_layout_get_bin_window(GTK_LAYOUT(m_layout));
        if (!s_pointerHidden)
        {
            // A null m_cursor is valid here: the window then shows its parent's cursor.
            gdk_window_set_cursor(pWindow, m_cursor);
            return;
        }
        GdkCursor* pBlank = gdk_cursor_new_for_display(gtk_widget_get_display(m_layout), GDK_BLANK_CURSOR);
        gdk_window_set_cursor(pWindow, pBlank);
        // The GDK window keeps its own reference, so the one made here is dropped at once.
        g_object_unref(pBlank);
    }

private:

    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<CGtkBackend*>(data);
        CWnd* pWnd = self->m_pWnd;
        // A C++ exception must not travel through GTK's C frames, so it is caught and reported
        // inside the handler. The lambda holds the window rather than the back end, which OnClose
        // may destroy.
        RunReportingExceptions([pWnd] { pWnd->OnClose(); });
        return TRUE;        // the window goes only through DestroyWindow
    }

    static void OnRealize(GtkWidget*, gpointer data)
    {
        static_cast<CGtkBackend*>(data)->ApplyCursor();
    }

    static gboolean OnDraw(GtkWidget* pWidget, cairo_t* cr, gpointer data)
    {
        auto* self = static_cast<CGtkBackend*>(data);
        // A layout has an outer window and a bin window that holds the contents. The surface
        // belongs to the bin window, so a draw for the outer one is passed over.
        if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(pWidget))))
            return FALSE;
        CWnd* pWnd = self->m_pWnd;
        self->m_inDraw = true;
        // The window paints into its surface first, so the copy below shows the new state.
        // m_inDraw is set around the call to keep ShowScreen from queuing another draw.
        pWnd->DeliverPaint();
        self->m_inDraw = false;
        // The paint may have destroyed the window.
        if (self->m_layout != pWidget)
            return FALSE;
        if (const gfx::Bitmap* pScreen = pWnd->GetScreenSurface())
        {
            if (cairo_surface_t* pSurface = gfx::GetBitmapSurface(*pScreen))
            {
                cairo_save(cr);
                // SOURCE replaces the pixels, alpha included, where the default operator would
                // blend the surface with whatever is there already.
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_surface(cr, pSurface, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
        // Cleared after the copy: requests made during the paint set the flag again, but their
        // pixels were in the surface that was just copied.
        self->m_displayPending = false;
        return FALSE;       // the layout draws the children on top
    }

    // Reports the size of the layout, which is the client area without a menu bar. It runs for a
    // resize by the user and for one by Move alike.
    static void OnSizeAllocate(GtkWidget*, GdkRectangle* pAllocation, gpointer data)
    {
        auto* self = static_cast<CGtkBackend*>(data);
        self->m_pWnd->DeliverSize(pAllocation->width, pAllocation->height);
    }

    // GDK queues the double click right behind the press it completes.
    static bool IsFollowedByDoubleClick(const GdkEventButton* pEvent)
    {
        // gdk_event_peek returns a copy and leaves the event in the queue, so the copy is freed
        // here and the double click still arrives on its own. An empty queue gives null, and the
        // press then counts as a plain one.
        GdkEvent* pNext = gdk_event_peek();
        const bool follows = pNext != nullptr && pNext->type == GDK_2BUTTON_PRESS &&
                             pNext->button.button == pEvent->button;
        if (pNext != nullptr)
            gdk_event_free(pNext);
        return follows;
    }

    // A double click reaches the window as Down, Up, Double, Up: the second press is dropped in
    // favour of the double click behind it. A third quick press is followed by GDK_3BUTTON_PRESS
    // instead, so it is delivered as Down and the triple click itself is dropped. TRUE keeps the
    // event from going on to the parent's layout, which would see the click again.
    static gboolean OnButton(GtkWidget*, GdkEventButton* pEvent, gpointer data)
    {
        auto* self = static_cast<CGtkBackend*>(data);
        if (pEvent->button < 1 || pEvent->button > 3)
            return TRUE;
        CWnd::ButtonAction action;
        // GDK reports the second press of a double click twice: as a press
        // and then as the double click. The double click stands for that
        // press, as the system's double-click message does, so a control
        // sees one press per click.
        if (pEvent->type == GDK_BUTTON_PRESS && IsFollowedByDoubleClick(pEvent))
            return TRUE;
        if (pEvent->type == GDK_BUTTON_PRESS)
            action = CWnd::ButtonAction::Down;
        else if (pEvent->type == GDK_2BUTTON_PRESS)
            action = CWnd::ButtonAction::Double;
        else if (pEvent->type == GDK_BUTTON_RELEASE)
            action = CWnd::ButtonAction::Up;
        else
            return TRUE;
        UpdateModifiers(pEvent->state);
        // Screen coordinates are passed because the event's own x and y depend on the GDK window
        // that received it.
        self->m_pWnd->DeliverButton(static_cast<int>(pEvent->button), action, RootPoint(pEvent->x_root, pEvent->y_root));
        return TRUE;
    }

    static gboolean OnMotion(GtkWidget*, GdkEventMotion* pEvent, gpointer data)
    {
        auto* self = static_cast<CGtkBackend*>(data);
        UpdateModifiers(pEvent->state);
        self->m_pWnd->DeliverMove(RootPoint(pEvent->x_root, pEvent->y_root));
        return TRUE;
    }

    // Turns scrolling into wheel units of 120 a notch, positive away from the user. GDK counts
    // smooth scrolling downwards as positive, hence the minus sign: a delta_y of 0.5 gives -60.
    static gboolean OnScroll(GtkWidget*, GdkEventScroll* pEvent, gpointer data)
    {
        auto* self = static_cast<CGtkBackend*>(data);
        short delta = 0;
        if (pEvent->direction == GDK_SCROLL_UP)
            delta = 120;
        else if (pEvent->direction == GDK_SCROLL_DOWN)
            delta = -120;
        else if (pEvent->direction == GDK_SCROLL_SMOOTH)
            delta = static_cast<short>(std::lround(-pEvent->delta_y * 120.0));
        // Sideways scrolling leaves delta at 0, and so does a smooth step too small to round to 1,
        // such as a delta_y of 0.004; neither is delivered.
        if (delta == 0)
            return TRUE;
        UpdateModifiers(pEvent->state);
        self->m_pWnd->DeliverWheel(delta, RootPoint(pEvent->x_root, pEvent->y_root));
        return TRUE;
    }

    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* pEvent, gpointer data)
    {
        // Crossings caused by a grab starting or ending are not real movements. INFERIOR means
        // that the pointer went into a window inside this one, such as a child control, and so is
        // still within its area.
        if (pEvent->mode == GDK_CROSSING_NORMAL && pEvent->detail != GDK_NOTIFY_INFERIOR)
            static_cast<CGtkBackend*>(data)->m_pWnd->DeliverLeave();
        return FALSE;
    }

    // Delivers the key first and then the character it types, in the order of the system's
    // messages. Pressing C gives virtual key 'C' and then character 'c'; with Control held just
    // the key comes. TRUE stops GTK's own handling, which would for instance move the focus on
    // Tab.
    static gboolean OnKey(GtkWidget*, GdkEventKey* pEvent, gpointer data)
    {
        auto* self = static_cast<CGtkBackend*>(data);
        const bool down = pEvent->type == GDK_KEY_PRESS;
        const unsigned vk = VirtualKeyOf(pEvent->keyval);
        UpdateModifiers(pEvent->state);
        CWnd* pWnd = self->m_pWnd;
        // The third argument marks a repeat: a press that finds its key already down. The state
        // has to be read before this press is delivered.
        if (vk != 0)
            pWnd->DeliverKey(vk, down, down && GetKeyState(vk) < 0);
        if (down)
        {
            if (const unsigned ch = CharacterOf(pEvent))
                pWnd->DeliverChar(ch);
        }
        return TRUE;
    }

    static gboolean OnFocus(GtkWidget*, GdkEventFocus* pEvent, gpointer data)
    {
        auto* self = static_cast<CGtkBackend*>(data);
        // Releases that happen while another window has the focus do not come here, so a key held
        // at this moment would otherwise count as down from then on.
        if (!pEvent->in)
            ClearKeyState();
        self->m_pWnd->DeliverFocus(pEvent->in != 0);
        return FALSE;
    }

    // Not owned; Destroy sets it to null.
    CWnd* m_pWnd = nullptr;
    // Null for a top level. Move and GetClientOrigin go through it to reach the parent.
    CWnd* m_pParent = nullptr;
    GtkWidget* m_layout = nullptr;          // owned by its container or the top level
    // Null for a child, which lives in its parent's layout.
    GtkWidget* m_toplevel = nullptr;
    GtkWidget* m_box = nullptr;             // a frame's menu bar and client area
    GtkWidget* m_menuBar = nullptr;
    // Set to false by Destroy. The menu bar's items hold it weakly, so it expires together with
    // the back end.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // One owned reference, or null until a cursor has been set.
    GdkCursor* m_cursor = nullptr;
    bool m_inDraw = false;
    bool m_grabbed = false;
    // Starts out true because nothing has been shown yet; the first OnDraw clears it.
    bool m_displayPending = true;
};

// ARGB words from a GdkPixbuf (RGB or RGBA bytes).
std::unique_ptr<gfx::Bitmap> BitmapFromPixbuf(GdkPixbuf* pPixbuf)
{
    const int w = gdk_pixbuf_get_width(pPixbuf);
    const int h = gdk_pixbuf_get_height(pPixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pPixbuf);
    // Rows may be padded, so a row starts at y * rowstride, not at y * w * channels.
    const int rowstride = gdk_pixbuf_get_rowstride(pPixbuf);
    const guchar* pPixels = gdk_pixbuf_read_pixels(pPixbuf);
    std::vector<uint32_t> argb(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; y++)
    {
        const guchar* p = pPixels + static_cast<size_t>(y) * rowstride;
        for (int x = 0; x < w; x++, p += channels)
        {
            const uint32_t a = channels == 4 ? p[3] : 0xFF;
            // The bytes come as red, green, blue and perhaps alpha; without alpha the pixel is
            // opaque. The bytes 0x10, 0x20, 0x30 become 0xFF102030.
            argb[static_cast<size_t>(y) * w + x] = (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    return std::make_unique<gfx::Bitmap>(w, h, w * 4, gfx::PixelFormat32bppARGB,
                                         reinterpret_cast<const uint8_t*>(argb.data()));
}

// Reads the pixels back from the window itself, not from the surface, so the result shows what GTK
// drew, child controls included. Null when the window is not mapped, has an empty client area or
// cannot be read.
std::unique_ptr<gfx::Bitmap> CGtkBackend::CaptureDisplay() const
{
    if (!gtk_widget_get_mapped(m_layout))
        return nullptr;
    GdkWindow* pBin = gtk_layout_get_bin_window(GTK_LAYOUT(m_layout));
    const CRect r = m_pWnd->GetClientRect();
    if (r.IsRectEmpty())
        return nullptr;
    // Waits until the display has processed the drawing requests sent so far, so that the read
    // below does not overtake them.
    gdk_display_sync(gtk_widget_get_display(m_layout));
    GdkPixbuf* pPixbuf = gdk_pixbuf_get_from_window(pBin, 0, 0, r.Width(), r.Height());
    if (!pPixbuf)
        return nullptr;
    std::unique_ptr<gfx::Bitmap> pBitmap = BitmapFromPixbuf(pPixbuf);
    g_object_unref(pPixbuf);
    return pBitmap;
}

// The checked way from a window to its GTK back end. The cast holds just for a created window that
// is not headless, so others, and null, give null.
CGtkBackend* GtkBackendOf(CWnd* pWnd)
{
    if (!pWnd || !pWnd->IsCreated() || pWnd->IsHeadless())
        return nullptr;
    return static_cast<CGtkBackend*>(pWnd->GetBackend());
}

// ---- Menus

struct CMenuRun
{
    // Stays 0 when the menu is dismissed, which makes an item with id 0 indistinguishable from no
    // choice.
    unsigned chosen = 0;
    GMainLoop* pLoop = nullptr;
};

void OnMenuItemActivate(GtkMenuItem* pItem, gpointer data)
{
    auto* pRun = static_cast<CMenuRun*>(data);
    pRun->chosen = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(pItem), "command-id"));
}

void OnMenuDeactivate(GtkMenuShell*, gpointer data)
{
    // The item's activation comes after the menu closes: let it arrive first.
    auto* pRun = static_cast<CMenuRun*>(data);
    // An idle callback runs after the events already under way, so chosen is set before the loop
    // ends. It gets the loop itself rather than the CMenuRun, which lives on TrackMenuGtk's stack.
    g_idle_add([](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }, pRun->pLoop);
}

// A GTK menu of the menu's items; connect hooks each command item up.
using ConnectMenuItem = std::function<void(GtkWidget* pItem, unsigned id)>;

// Converts to UTF-8 and swaps the mnemonic mark: "&Open" becomes "_Open".
std::string MenuLabel(const CString& text)
{
    // '&' marks the access key as '_' does for GTK.
    std::string label = DisplayUtf8(text.GetString());
    std::replace(label.begin(), label.end(), '&', '_');
    return label;
}

bool HasColumnBreaks(const CMenu& menu)
{
    for (int i = 0; i < menu.GetItemCount(); i++)
        if (menu.GetItem(i).flags & MF_MENUBARBREAK)
            return true;
    return false;
}

// Builds the menu recursively and passes the same connect down, so commands at any depth are
// hooked up alike. An item with a sub-menu gets no command, and a separator neither text nor
// command. The popup and the menu bar share this code and differ in connect alone.
GtkWidget* BuildGtkMenuWith(const CMenu& menu, const ConnectMenuItem& connect)
{
    GtkWidget* pMenu = gtk_menu_new();
    // A menu with column breaks is laid out as a grid: an item with the
    // break flag starts the next column at the top.
    const bool columns = HasColumnBreaks(menu);
    unsigned column = 0, row = 0;
    for (int i = 0; i < menu.GetItemCount(); i++)
    {
        const CMenu::CItem& item = menu.GetItem(i);
        GtkWidget* pItem = nullptr;
        if (item.flags & MF_SEPARATOR)
        {
            pItem = gtk_separator_menu_item_new();
        }
        else
        {
            const std::string label = MenuLabel(item.text);
            if (item.flags & MF_CHECKED)
            {
                pItem = gtk_check_menu_item_new_with_mnemonic(label.c_str());
                // Setting the check emits the item's activate signal, so it has to happen before
                // connect; afterwards, building the menu would already run the command.
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(pItem), TRUE);
            }
            else
            {
                pItem = gtk_menu_item_new_with_mnemonic(label.c_str());
            }
            gtk_widget_set_sensitive(pItem, !(item.flags & MF_GRAYED));
            if (item.pSubMenu)
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(pItem), BuildGtkMenuWith(*item.pSubMenu, connect));
            else
                connect(pItem, item.id);
        }
        gtk_widget_show(pItem);
        if (!columns)
        {
            gtk_menu_shell_append(GTK_MENU_SHELL(pMenu), pItem);
            continue;
        }
        // A break on the first item is ignored, as it would leave column 0 empty.
        if ((item.flags & MF_MENUBARBREAK) && i > 0)
        {
            column++;
            row = 0;
        }
        // The arguments are the cell's left, right, top and bottom edges. With items A, B, C and D
        // and a break on C, A and B go to rows 0 and 1 of column 0, C and D to rows 0 and 1 of
        // column 1.
        gtk_menu_attach(GTK_MENU(pMenu), pItem, column, column + 1, row, row + 1);
        row++;
    }
    return pMenu;
}

// For a popup menu. pRun has to outlive the menu, because the items' handlers write into it.
GtkWidget* BuildGtkMenu(const CMenu& menu, CMenuRun* pRun)
{
    return BuildGtkMenuWith(menu, [pRun](GtkWidget* pItem, unsigned id) {
        // The id is stored in the pointer value itself, so there is nothing to free.
        g_object_set_data(G_OBJECT(pItem), "command-id", GUINT_TO_POINTER(id));
        g_signal_connect(pItem, "activate", G_CALLBACK(OnMenuItemActivate), pRun);
    });
}

// What a menu bar item needs to send its command. Each item has its own, and the signal connection
// owns it.
struct CMenuBarItem
{
    CWnd* pOwner;
    std::weak_ptr<bool> alive;
    unsigned id;
};

void OnMenuBarItemActivate(GtkMenuItem*, gpointer data)
{
    // A copy, because the original is deleted with the item, and the bar may be gone by the time
    // the posted command runs.
    const CMenuBarItem item = *static_cast<CMenuBarItem*>(data);
    // From the loop: the command may destroy the window and its bar.
    PostToMainThread([item] {
        auto alive = item.alive.lock();
        // Two cases are caught: the pointer has expired when the back end is deleted, and it reads
        // false when Destroy has run but the object still exists.
        if (alive && *alive)
            item.pOwner->SendCommand(item.id);
    });
}

GtkWidget* BuildGtkMenuBarMenu(const CMenu& menu, CWnd* pOwner, const std::shared_ptr<bool>& alive)
{
    return BuildGtkMenuWith(menu, [pOwner, alive](GtkWidget* pItem, unsigned id) {
        auto* pData = new CMenuBarItem { pOwner, alive, id };
        // The closure's destroy callback deletes pData once the handler is disconnected, which
        // also happens when the item is destroyed with its bar.
        g_signal_connect_data(pItem, "activate", G_CALLBACK(OnMenuBarItemActivate), pData,
                              [](gpointer data, GClosure*) { delete static_cast<CMenuBarItem*>(data); },
                              GConnectFlags(0));
    });
}

// Just the entries inside the sub-menus send commands; an item placed directly on the bar without
// a sub-menu is shown but not hooked up.
GtkWidget* BuildGtkMenuBar(const CMenu& menu, CWnd* pOwner, const std::shared_ptr<bool>& alive)
{
    GtkWidget* pBar = gtk_menu_bar_new();
    for (int i = 0; i < menu.GetItemCount(); i++)
    {
        const CMenu::CItem& item = menu.GetItem(i);
        GtkWidget* pItem = gtk_menu_item_new_with_mnemonic(MenuLabel(item.text).c_str());
        if (item.pSubMenu)
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(pItem), BuildGtkMenuBarMenu(*item.pSubMenu, pOwner, alive));
        gtk_menu_shell_append(GTK_MENU_SHELL(pBar), pItem);
    }
    return pBar;
}
}

// ---- The display side (named only through GtkWindowDisplay)

namespace gtkside
{
// The primary monitor comes first and the others follow in GDK's order. If the second of two
// monitors is primary and starts at x = 1920, its rectangle is element 0 and the one at x = 0 is
// element 1. Without a display the list is empty; without a primary monitor GDK's order stands.
std::vector<CRect> GetGtkMonitorRects()
{
    std::vector<CRect> rects;
    GdkDisplay* pDisplay = gdk_display_get_default();
    if (!pDisplay)
        return rects;
    GdkMonitor* pPrimary = gdk_display_get_primary_monitor(pDisplay);
    const int count = gdk_display_get_n_monitors(pDisplay);
    for (int i = 0; i < count; i++)
    {
        GdkMonitor* pMonitor = gdk_display_get_monitor(pDisplay, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(pMonitor, &g);
        const CRect r(g.x, g.y, g.x + g.width, g.y + g.height);
        if (pMonitor == pPrimary)
            rects.insert(rects.begin(), r);
        else
            rects.push_back(r);
    }
    return rects;
}

// The primary monitor's area without panels and docks, or the first monitor's when none is marked
// primary. An empty rectangle means there is no display or no monitor.
CRect GetGtkWorkArea()
{
    GdkDisplay* pDisplay = gdk_display_get_default();
    if (!pDisplay)
        return CRect();
    GdkMonitor* pMonitor = gdk_display_get_primary_monitor(pDisplay);
    if (!pMonitor && gdk_display_get_n_monitors(pDisplay) > 0)
        pMonitor = gdk_display_get_monitor(pDisplay, 0);
    if (!pMonitor)
        return CRect();
    GdkRectangle r;
    gdk_monitor_get_workarea(pMonitor, &r);
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

// Null without a display, so the caller has to be ready for that.
std::unique_ptr<CWndBackend> CreateGtkBackend()
{
    if (!HasDisplay())
        return nullptr;
    return std::make_unique<CGtkBackend>();
}

// The position counts only if *pKnown comes back true; (0, 0) alone does not tell a failure from
// the screen's corner.
CPoint GetGtkCursorPos(bool* pKnown)
{
    *pKnown = false;
    GdkDisplay* pDisplay = gdk_display_get_default();
    if (!pDisplay)
        return CPoint();
    GdkDevice* pPointer = gdk_seat_get_pointer(gdk_display_get_default_seat(pDisplay));
    if (!pPointer)
        return CPoint();
    int x = 0;
    int y = 0;
    gdk_device_get_position(pPointer, nullptr, &x, &y);
    *pKnown = true;
    return CPoint(x, y);
}

// The flag is set first, as ApplyCursor reads it. Back ends that are not realized yet skip the
// call and pick the flag up in OnRealize.
void SetGtkPointerHidden(bool hidden)
{
    s_pointerHidden = hidden;
    for (CGtkBackend* pBackend : s_liveBackends)
        pBackend->ApplyCursor();
}

bool WarpGtkPointer(CPoint screen)
{
    GdkDisplay* pDisplay = gdk_display_get_default();
    if (!pDisplay)
        return false;
    GdkDevice* pPointer = gdk_seat_get_pointer(gdk_display_get_default_seat(pDisplay));
    if (!pPointer)
        return false;
    gdk_device_warp(pPointer, gdk_display_get_default_screen(pDisplay), screen.x, screen.y);
    // GDK buffers its requests; the flush sends the warp now instead of with the next batch.
    gdk_display_flush(pDisplay);
    return true;
}

}

// Null until the layout is realized, since the GDK window does not exist before that.
GdkWindow* GetClientGdkWindow(CWnd* pWnd)
{
    CGtkBackend* pBackend = GtkBackendOf(pWnd);
    if (!pBackend || !gtk_widget_get_realized(pBackend->GetLayout()))
        return nullptr;
    return gtk_layout_get_bin_window(GTK_LAYOUT(pBackend->GetLayout()));
}

GtkWidget* GetClientLayout(CWnd* pWnd)
{
    CGtkBackend* pBackend = GtkBackendOf(pWnd);
    return pBackend ? pBackend->GetLayout() : nullptr;
}

// Runs the main loop while it waits, so other events and handlers run inside this call. The window
// must outlive the wait, because the condition keeps using its back end. False means that there is
// no GTK back end or that the time ran out.
bool WaitUntilShown(CWnd* pWnd, int timeoutMs)
{
    CGtkBackend* pBackend = GtkBackendOf(pWnd);
    if (!pBackend)
        return false;
    const bool shown = RunMainLoopUntil([pBackend] { return pBackend->IsDisplayCurrent(); }, timeoutMs);
    gdk_display_sync(gdk_display_get_default());
    return shown;
}

namespace gtkside
{
// Shows the menu and returns when it has closed, with the chosen id or 0. It blocks in a loop of
// its own: deactivate schedules the quit, the item's activate stores the id, and then the loop
// ends. The owner must be realized, as its window anchors the menu.
unsigned TrackMenuGtk(const CMenu& menu, CPoint screen, CWnd* pOwner)
{
    CGtkBackend* pBackend = GtkBackendOf(pOwner);
    if (!pBackend || !gtk_widget_get_realized(pBackend->GetLayout()))
        return 0;
    CMenuRun run;
    run.pLoop = g_main_loop_new(nullptr, FALSE);
    GtkWidget* pMenu = BuildGtkMenu(menu, &run);
    g_signal_connect(pMenu, "deactivate", G_CALLBACK(OnMenuDeactivate), &run);
    // The anchor rectangle counts from the owner's bin window, so the screen point is converted
    // first. It is one pixel in size, and the two NORTH_WEST gravities put the menu's top left
    // corner on it.
    const CPoint client = pOwner->ScreenToClient(screen);
    GdkRectangle anchor = { client.x, client.y, 1, 1 };
    gtk_menu_popup_at_rect(GTK_MENU(pMenu), gtk_layout_get_bin_window(GTK_LAYOUT(pBackend->GetLayout())), &anchor,
                           GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    // A menu that could not be shown will not send deactivate either, and the loop would then have
    // nothing to end it.
    if (gtk_widget_get_visible(pMenu))
        g_main_loop_run(run.pLoop);
    g_main_loop_unref(run.pLoop);
    // The handlers hold the address of run, so the menu has to go before this function returns.
    gtk_widget_destroy(pMenu);
    return run.chosen;
}

// ---- Colour dialog

bool ChooseColourGtk(uint32_t* pColour, CWnd* pOwner)
{
    CGtkBackend* pBackend = pOwner ? GtkBackendOf(pOwner) : nullptr;
    GtkWindow* pParent = nullptr;
    if (pBackend)
        pParent = GTK_WINDOW(gtk_widget_get_toplevel(pBackend->GetLayout()));
    GtkWidget* pDialog = gtk_color_chooser_dialog_new("Color", pParent);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(pDialog), FALSE);
    // The colour holds red in the lowest byte, then green, then blue. 0x00336699 gives red 0x99 /
    // 255 = 0.6, green 0.4 and blue 0.2.
    const GdkRGBA initial = { (*pColour & 0xFF) / 255.0, ((*pColour >> 8) & 0xFF) / 255.0,
                              ((*pColour >> 16) & 0xFF) / 255.0, 1.0 };
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(pDialog), &initial);
    // Blocks in a nested loop until the dialog is answered. Cancelling or closing it leaves
    // *pColour unchanged.
    const bool ok = gtk_dialog_run(GTK_DIALOG(pDialog)) == GTK_RESPONSE_OK;
    if (ok)
    {
        GdkRGBA chosen;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(pDialog), &chosen);
        // Rounds rather than truncates, so a value like 0.6 that falls a hair below 153 after the
        // multiplication still returns as 153.
        const auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255.0)) & 0xFF; };
        *pColour = byte(chosen.red) | (byte(chosen.green) << 8) | (byte(chosen.blue) << 16);
    }
    gtk_widget_destroy(pDialog);
    return ok;
}

// ---- Clipboard

bool SetGtkClipboardBitmap(const gfx::Bitmap& bitmap)
{
    cairo_surface_t* pSurface = gfx::GetBitmapSurface(bitmap);
    if (!pSurface)
        return false;
    GdkPixbuf* pPixbuf = gdk_pixbuf_get_from_surface(pSurface, 0, 0, static_cast<int>(bitmap.GetWidth()),
                                                     static_cast<int>(bitmap.GetHeight()));
    if (!pPixbuf)
        return false;
    gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pPixbuf);
    // The clipboard keeps its own reference to the picture.
    g_object_unref(pPixbuf);
    return true;
}

// Waits for the clipboard's owner with the main loop running, so other handlers may run before it
// returns. Null when the clipboard holds no picture.
std::unique_ptr<gfx::Bitmap> GetGtkClipboardBitmap()
{
    GdkPixbuf* pPixbuf = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!pPixbuf)
        return nullptr;
    std::unique_ptr<gfx::Bitmap> pBitmap = BitmapFromPixbuf(pPixbuf);
    g_object_unref(pPixbuf);
    return pBitmap;
}

bool SetGtkClipboardText(const CString& text)
{
    const std::string utf8 = Windows1252ToUtf8(std::string_view(text.GetString(), text.GetLength()));
    // With -1 GTK measures the text up to its terminator, so a zero byte inside it ends what is
    // copied.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), utf8.c_str(), -1);
    return true;
}

bool GetGtkClipboardText(CString* pText)
{
    gchar* pUtf8 = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!pUtf8)
        return false;
    // Characters the code page lacks become '?'; broken sequences end the text.
    const std::string_view utf8(pUtf8);
    std::string text;
    size_t i = 0;
    char32_t cp = 0;
    // DecodeUtf8 moves i past each character it reads. The five bytes C3 A9 E2 82 AC, an accented
    // e and a euro sign, become the two bytes E9 80.
    while (i < utf8.size() && DecodeUtf8(utf8, i, cp))
        text += CodePointToCp1252(cp);
    g_free(pUtf8);
    *pText = CString(text.c_str(), static_cast<int>(text.size()));
    return true;
}
}

namespace gtkside
{
void BeepGtk()
{
    if (GdkDisplay* pDisplay = gdk_display_get_default())
        gdk_display_beep(pDisplay);
}
}

// The table through which the rest of the program reaches the functions above. The entries are
// matched by position, so their order must follow the members of CWindowDisplay. It is built on
// the first call and lasts until the program ends, so the reference may be kept.
const CWindowDisplay& GtkWindowDisplay()
{
    static const CWindowDisplay display =
    {
        &gtkside::CreateGtkBackend, &gtkside::GetGtkCursorPos, &gtkside::SetGtkPointerHidden,
        &gtkside::WarpGtkPointer, &gtkside::GetGtkMonitorRects, &gtkside::TrackMenuGtk,
        &gtkside::ChooseColourGtk, &gtkside::ChooseFileGtk, &gtkside::SetGtkClipboardBitmap,
        &gtkside::GetGtkClipboardBitmap, &gtkside::SetGtkClipboardText, &gtkside::GetGtkClipboardText,
        &gtkside::BeepGtk, &gtkside::GetGtkWorkArea,
    };
    return display;
}
