// The default handler through GIO.
#include "platform/process/DefaultHandler.h"

#include <gio/gio.h>

bool HasUriScheme(const std::string& text)
{
    // GLib hands back an allocated copy of the scheme, or null without one, so it is freed on both
    // outcomes.
    char* pScheme = g_uri_parse_scheme(text.c_str());
    const bool has = pScheme != nullptr && std::string(pScheme).size() > 1;
    g_free(pScheme);
    return has;
}

bool OpenWithDefaultHandler(const std::string& target, std::string* pError)
{
    std::string uri = target;
    GError* pGError = nullptr;
    if (!HasUriScheme(target))
    {
        // GIO builds the URI because it escapes what a path may hold: a space becomes %20.
        GFile* pFile = g_file_new_for_path(target.c_str());
        char* pUri = g_file_get_uri(pFile);
        uri = pUri;
        g_free(pUri);
        g_object_unref(pFile);
    }
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &pGError))
        return true;
    // The message belongs to pGError, so it is copied before the error is cleared.
    if (pError)
        *pError = pGError ? pGError->message : "no handler";
    g_clear_error(&pGError);
    return false;
}
