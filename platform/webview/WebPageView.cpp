// CWebPageView: a WebKit view inside a window's client area that shows one
// page given as text and nothing beyond it. The page comes from a
// schematic, so it is untrusted: its scripts run (that is what the page is
// for) but reach nothing outside it. Every navigation away from the page,
// every new window and every request for anything but inline and data:
// content is refused (a default content security policy, and the
// navigation policy); no data is kept (an ephemeral context); no
// permission, file chooser or context menu is granted. The only way out of
// the page is the click on "ButtonOK" or "ButtonCancel", seen by a script
// in a world of its own, which page scripts cannot reach.
#include "platform/webview/WebPageView.h"

#include "platform/base/CodePage.h"
#include "platform/window/HtmlPageView.h"
#include "platform/window/WindowGtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace
{
constexpr size_t kButtonCount = 2;
const char* const kButtonIds[kButtonCount] = { "ButtonOK", "ButtonCancel" };
const char* const kDialogWorld = "dialog";

// Inline and data: content only.
const char* const kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline' 'unsafe-eval' data:; style-src 'unsafe-inline' data:; "
    "img-src data:; font-src data:; media-src data:; frame-src data:; child-src data:; worker-src data:; "
    "connect-src 'none'; form-action 'none'; base-uri 'none'; object-src 'none'";

// In the dialog's world, ahead of every listener of the page: a left click
// on a button element, or inside one, is told to the dialog; a link clicked
// (any button) does not start to leave the page: the navigation would be
// refused, but WebKit would already have connected to the link's server.
const char* const kButtonScript =
    "(function () {\n"
    "    function clicked(event, buttons) {\n"
    "        for (var node = event.target; node; node = node.parentNode) {\n"
    "            if (buttons && (node.id === 'ButtonOK' || node.id === 'ButtonCancel')) {\n"
    "                window.webkit.messageHandlers[node.id].postMessage('');\n"
    "                return;\n"
    "            }\n"
    "            if ((node.localName === 'a' || node.localName === 'area') && node.href &&\n"
    "                node.protocol !== 'about:' && node.protocol !== 'javascript:')\n"
    "                event.preventDefault();\n"
    "        }\n"
    "    }\n"
    "    window.addEventListener('click', function (event) { clicked(event, event.button === 0); }, true);\n"
    "    window.addEventListener('auxclick', function (event) { clicked(event, false); }, true);\n"
    "})();\n";

// The page's own loads: the text given (about:blank, no base address) and
// empty frames.
bool IsPageAddress(const char* uri)
{
    return uri && (std::strcmp(uri, "about:blank") == 0 || std::strcmp(uri, "about:srcdoc") == 0);
}

// One for the process: nothing is written to disk, and every view shares
// its web process.
WebKitWebContext* PageContext()
{
    static WebKitWebContext* s_pContext = [] {
        WebKitWebContext* pContext = webkit_web_context_new_ephemeral();
        webkit_web_context_set_cache_model(pContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        return pContext;
    }();
    return s_pContext;
}

WebKitSettings* PageSettings()
{
    WebKitSettings* pSettings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(pSettings, FALSE);
    webkit_settings_set_enable_developer_extras(pSettings, FALSE);
    webkit_settings_set_enable_page_cache(pSettings, FALSE);
    webkit_settings_set_enable_html5_local_storage(pSettings, FALSE);
    webkit_settings_set_enable_html5_database(pSettings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(pSettings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(pSettings, FALSE);
    webkit_settings_set_enable_webgl(pSettings, FALSE);
    // A dialog's page needs no GPU (and a virtual display has none).
    webkit_settings_set_hardware_acceleration_policy(pSettings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return pSettings;
}

class CWebPageView : public CHtmlPageView
{
public:
    CWebPageView(GtkWidget* pLayout, HtmlPageButtonHandler onButton) : m_onButton(std::move(onButton))
    {
        m_pManager = webkit_user_content_manager_new();
        for (size_t i = 0; i < kButtonCount; i++)
        {
            m_buttons[i] = { this, kButtonIds[i] };
            webkit_user_content_manager_register_script_message_handler_in_world(m_pManager, kButtonIds[i], kDialogWorld);
            const std::string signal = std::string("script-message-received::") + kButtonIds[i];
            g_signal_connect(m_pManager, signal.c_str(), G_CALLBACK(OnButtonMessage), &m_buttons[i]);
        }
        WebKitUserScript* pScript = webkit_user_script_new_for_world(kButtonScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                     kDialogWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_pManager, pScript);
        webkit_user_script_unref(pScript);

        WebKitSettings* pSettings = PageSettings();
        m_pView = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", PageContext(), "user-content-manager",
                                          m_pManager, "settings", pSettings, "default-content-security-policy",
                                          kPagePolicy, nullptr));
        g_object_unref(pSettings);
        g_signal_connect(m_pView, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
        g_signal_connect(m_pView, "permission-request", G_CALLBACK(OnPermissionRequest), this);
        g_signal_connect(m_pView, "run-file-chooser", G_CALLBACK(OnRunFileChooser), this);
        g_signal_connect(m_pView, "context-menu", G_CALLBACK(OnContextMenu), this);
        gtk_layout_put(GTK_LAYOUT(pLayout), m_pView, 0, 0);
        gtk_widget_show(m_pView);
    }

    ~CWebPageView() override
    {
        for (Button& button : m_buttons)
            g_signal_handlers_disconnect_by_data(m_pManager, &button);
        g_signal_handlers_disconnect_by_data(m_pView, this);
        gtk_widget_destroy(m_pView);
        g_object_unref(m_pManager);
    }

    void Load(const CString& html) override
    {
        const std::string page = Windows1252ToUtf8(html.Std());
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(m_pView), page.c_str(), nullptr);
    }

    void Resize(int width, int height) override
    {
        gtk_widget_set_size_request(m_pView, width > 0 ? width : 1, height > 0 ? height : 1);
    }

private:
    // A button's message handler, and the view it reports to.
    struct Button
    {
        CWebPageView* pView = nullptr;
        const char* id = nullptr;
    };

    static void OnButtonMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data)
    {
        const auto* pButton = static_cast<const Button*>(data);
        if (pButton->pView->m_onButton)
            pButton->pView->m_onButton(pButton->id);
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* pDecision, WebKitPolicyDecisionType type,
                                   gpointer)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        {
            WebKitNavigationAction* pAction =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(pDecision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(pAction));
            if (IsPageAddress(uri))
                webkit_policy_decision_use(pDecision);
            else
                webkit_policy_decision_ignore(pDecision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        {
            webkit_policy_decision_ignore(pDecision);
            return TRUE;
        }
        return FALSE;
    }

    static gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* pRequest, gpointer)
    {
        webkit_permission_request_deny(pRequest);
        return TRUE;
    }

    static gboolean OnRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* pRequest, gpointer)
    {
        webkit_file_chooser_request_cancel(pRequest);
        return TRUE;
    }

    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
    {
        return TRUE;
    }

    HtmlPageButtonHandler m_onButton;
    Button m_buttons[kButtonCount];
    WebKitUserContentManager* m_pManager = nullptr;
    GtkWidget* m_pView = nullptr;
};

std::unique_ptr<CHtmlPageView> MakeWebPageView(CWnd& host, HtmlPageButtonHandler onButton)
{
    GtkWidget* pLayout = GetClientLayout(&host);
    if (!pLayout)
        return nullptr;
    return std::make_unique<CWebPageView>(pLayout, std::move(onButton));
}
}

void InstallWebPageView()
{
    SetHtmlPageViewFactory(&MakeWebPageView);
}
