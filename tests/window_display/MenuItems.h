// The items of the GTK menus a test opens on the display, found by label.
#pragma once
#include <gtk/gtk.h>

#include <cstring>
#include <functional>

// The menu item labelled text inside a mapped menu; null when none.
inline GtkWidget* FindMenuItem(const char* text)
{
    GtkWidget* pFound = nullptr;
    GList* pWindows = gtk_window_list_toplevels();
    for (GList* p = pWindows; p && !pFound; p = p->next)
    {
        GtkWidget* pTop = GTK_WIDGET(p->data);
        if (!gtk_widget_get_mapped(pTop) || !GTK_IS_CONTAINER(pTop))
            continue;
        std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
            if (pFound)
                return;
            if (GTK_IS_MENU_ITEM(w) && gtk_widget_get_mapped(w))
            {
                const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(w));
                if (label && std::strcmp(label, text) == 0)
                {
                    pFound = w;
                    return;
                }
            }
            if (GTK_IS_CONTAINER(w))
            {
                GList* pChildren = gtk_container_get_children(GTK_CONTAINER(w));
                for (GList* c = pChildren; c; c = c->next)
                    walk(GTK_WIDGET(c->data));
                g_list_free(pChildren);
            }
        };
        walk(pTop);
    }
    g_list_free(pWindows);
    return pFound;
}
