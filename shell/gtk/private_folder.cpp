/*
 * Makes uniquely named folders that last as long as a GObject, and deletes folder trees.
 * make_private_folder attaches the path to its owner as keyed data; when that data is destroyed,
 * remove_folder passes the path through remove_private_folder to the recursive remove_tree.
 * Deletion errors are ignored, so whatever cannot be deleted stays on disk.
 */
#include "private_folder.h"

#include <gio/gio.h>

namespace quolvex::gtk {
namespace {

// The folder holds the engine's files and nothing deeper than a level or two;
// links are removed, never followed.
void remove_tree(GFile* folder) noexcept {
    g_autoptr(GFileEnumerator) entries = g_file_enumerate_children(
        folder, G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    // A missing folder gives no enumerator: the loop is skipped.
    while (entries != nullptr) {
        GFileInfo* info = nullptr;
        GFile* child = nullptr;
        // The enumerator owns `info` and `child`, so neither is freed here; a null `info` marks
        // the end.
        if (!g_file_enumerator_iterate(entries, &info, &child, nullptr, nullptr) ||
            info == nullptr) {
            break;
        }
        if (g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY) {
            remove_tree(child);
        } else {
            (void)g_file_delete(child, nullptr, nullptr);
        }
    }
    (void)g_file_delete(folder, nullptr, nullptr);
}

void remove_folder(gpointer path) noexcept {
    remove_private_folder(static_cast<char*>(path));
    g_free(path);
}

}  // namespace

void remove_private_folder(const char* path) noexcept {
    g_autoptr(GFile) folder = g_file_new_for_path(path);
    remove_tree(folder);
}

std::optional<std::string> make_private_folder(GObject* owner, const char* purpose) {
    for (const char* parent : {g_get_tmp_dir(), g_get_user_runtime_dir()}) {
        g_autofree char* name = g_strdup_printf("quolvex-%s-XXXXXX", purpose);
        g_autofree char* pattern = g_build_filename(parent, name, nullptr);
        // g_mkdtemp fills in the X's within `pattern`, which from here on is the real path.
        if (g_mkdtemp(pattern) == nullptr) continue;
        g_autofree char* key = g_strdup_printf("quolvex-private-%s-folder", purpose);
        // remove_folder frees this copy. A second call with the same owner and purpose replaces
        // the entry, which removes the earlier folder at once.
        g_object_set_data_full(owner, key, g_strdup(pattern), remove_folder);
        return std::string(pattern);
    }
    return std::nullopt;
}

}  // namespace quolvex::gtk
