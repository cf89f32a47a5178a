#include "website_data.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "private_folder.h"
#include "storage_folder.h"

namespace quolvex::gtk {
namespace {

// The client supports no downloads. WebKit would otherwise save them silently to
// the download folder; cancelled here, nothing is written.
void on_network_session_download_started(WebKitNetworkSession*, WebKitDownload* download,
                                         gpointer) noexcept {
    webkit_download_cancel(download);
}

folder_state state_of(const char* path) {
    folder_state state;
    struct stat info {};
    if (stat(path, &info) != 0) return state;
    state.kind = S_ISDIR(info.st_mode) ? folder_kind::directory : folder_kind::not_a_directory;
    // access() also answers for a file system mounted read-only.
    state.writable = access(path, W_OK) == 0;
    struct statvfs space {};
    if (statvfs(path, &space) == 0) {
        state.free_bytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    }
    return state;
}

// Makes `folder` when it is missing: the engine would make it at its first write.
bool can_keep_writes(const char* folder) {
    (void)g_mkdir_with_parents(folder, 0700);
    return keeps_writes(state_of(folder));
}

}  // namespace

stand_in_homes stand_in_for_impossible_homes() {
    stand_in_homes made;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const char* home = g_getenv(variable);
        if (home == nullptr || *home == '\0' || !g_path_is_absolute(home)) continue;
        if (g_mkdir_with_parents(home, 0700) == 0) continue;
        g_autofree char* pattern =
            g_build_filename(g_get_tmp_dir(), "quolvex-home-XXXXXX", nullptr);
        if (g_mkdtemp(pattern) == nullptr) continue;
        if (std::string_view(variable) == "XDG_DATA_HOME") made.replaced_data_home = home;
        g_setenv(variable, pattern, TRUE);
        made.folders.emplace_back(pattern);
    }
    return made;
}

void remove_folders(const std::vector<std::string>& folders) noexcept {
    for (const std::string& folder : folders) remove_private_folder(folder.c_str());
}

data_folder website_data_folder(std::string_view application_id,
                                const std::optional<std::string>& replaced_data_home) {
    const std::string id(application_id);
    if (replaced_data_home) {
        g_autofree char* named = g_build_filename(replaced_data_home->c_str(), id.c_str(), nullptr);
        return {named, false};
    }
    g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    return {data_dir, can_keep_writes(data_dir)};
}

// The engine's sandbox needs every folder it is given to exist: a folder it
// cannot use would keep its web processes from starting at all. So a data folder
// that cannot keep writes gives a session that keeps nothing (the window says
// so), and a cache folder that cannot gives a private one.
result<gobject_ptr<WebKitNetworkSession>> persistent_network_session(
    std::string_view application_id, const data_folder& data) {
    const std::string id(application_id);
    const char* data_dir = data.path.c_str();
    g_autofree char* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);

    gobject_ptr<WebKitNetworkSession> session;
    if (!data.kept) {
        session = gobject_ptr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
    } else if (can_keep_writes(cache_dir)) {
        session = gobject_ptr<WebKitNetworkSession>::adopt(
            webkit_network_session_new(data_dir, cache_dir));
    } else {
        // The folder is made before the session, which then owns it.
        auto holder = gobject_ptr<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
        auto private_cache = make_private_folder(holder.get(), "cache");
        session = gobject_ptr<WebKitNetworkSession>::adopt(
            webkit_network_session_new(data_dir, private_cache ? private_cache->c_str() : nullptr));
        if (session) {
            g_object_set_data_full(G_OBJECT(session.get()), "quolvex-private-cache",
                                   holder.release(), g_object_unref);
        }
    }
    if (!session) return error{error_kind::platform, "cannot create the website data store"};

    // Cookies persist only with storage given explicitly; session cookies never do.
    if (data.kept) {
        g_autofree char* cookies = g_build_filename(data_dir, "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(
            webkit_network_session_get_cookie_manager(session.get()), cookies,
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }

    g_signal_connect(session.get(), "download-started",
                     G_CALLBACK(on_network_session_download_started), nullptr);
    return session;
}

}  // namespace quolvex::gtk
