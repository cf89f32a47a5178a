#include "website_data.h"

#include <string>

namespace quolvex::gtk {
namespace {

// The client supports no downloads. WebKit would otherwise save them silently to
// the download folder; cancelled here, nothing is written.
void on_network_session_download_started(WebKitNetworkSession*, WebKitDownload* download,
                                         gpointer) noexcept {
    webkit_download_cancel(download);
}

}  // namespace

result<gobject_ptr<WebKitNetworkSession>> persistent_network_session(
    std::string_view application_id) {
    const std::string id(application_id);
    g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    g_autofree char* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);

    auto session =
        gobject_ptr<WebKitNetworkSession>::adopt(webkit_network_session_new(data_dir, cache_dir));
    if (!session) return error{error_kind::platform, "cannot create the website data store"};

    // Cookies persist only with storage given explicitly; session cookies never do.
    g_autofree char* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(session.get()), cookies,
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    g_signal_connect(session.get(), "download-started",
                     G_CALLBACK(on_network_session_download_started), nullptr);
    return session;
}

}  // namespace quolvex::gtk
