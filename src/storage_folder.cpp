/*
 * Judges a folder from findings handed in, without touching the disk, and words the notice that
 * names it.
 */
#include "storage_folder.h"

namespace quolvex {

bool keeps_writes(const folder_state& folder) noexcept {
    // Exactly 1 MiB free still counts.
    return folder.kind == folder_kind::directory && folder.writable &&
           folder.free_bytes >= least_free_bytes;
}

std::string unkept_login_notice(std::string_view folder) {
    std::string text = "Не получается записать данные в папку «";
    text.append(folder);
    text.append("». Вход не сохранится: после закрытия программы придётся войти снова.");
    return text;
}

}  // namespace quolvex
