/*
 * Checks when a storage folder counts as keeping what is written to it, and that the notice about
 * an unkept login shows the folder's path.
 */
#include <gtest/gtest.h>

#include "storage_folder.h"

namespace quolvex {
namespace {

TEST(storage_folder, keeps_writes_only_in_a_writable_directory_with_room_left) {
    // The first row has exactly least_free_bytes and passes, the full disk has one byte less and
    // fails, so the limit is inclusive. The last two rows are refused although marked writable.
    struct {
        const char* name;
        folder_state folder;
        bool keeps;
    } const cases[] = {
        {"writable directory", {folder_kind::directory, true, least_free_bytes}, true},
        {"read-only directory", {folder_kind::directory, false, 1u << 30}, false},
        {"full disk", {folder_kind::directory, true, least_free_bytes - 1}, false},
        {"regular file in the way", {folder_kind::not_a_directory, true, 1u << 30}, false},
        {"could not be made", {folder_kind::missing, true, 1u << 30}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(keeps_writes(c.folder), c.keeps) << c.name;
}

TEST(storage_folder, notice_names_the_folder_as_it_is) {
    const std::string notice = unkept_login_notice("/home/юля/.local/share/com.quolvex.desktop");
    // The Cyrillic part of the path must come through unescaped.
    EXPECT_NE(notice.find("«/home/юля/.local/share/com.quolvex.desktop»"), std::string::npos)
        << notice;
    EXPECT_NE(notice.find("Вход не сохранится"), std::string::npos) << notice;
}

}  // namespace
}  // namespace quolvex
