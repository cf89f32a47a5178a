#pragma once

// Whether a folder can keep what the client writes into it, decided from what
// the shell found on disk, and what the user is told when the data folder cannot.

#include <cstdint>
#include <string>
#include <string_view>

namespace quolvex {

enum class folder_kind { missing, directory, not_a_directory };

// The folder after the shell tried to make it.
struct folder_state {
    folder_kind kind = folder_kind::missing;
    bool writable = false;         // the system allows writing into it
    std::uint64_t free_bytes = 0;  // what an unprivileged writer may still use
};

// Below this the engine's databases cannot grow by a page: the disk is full.
inline constexpr std::uint64_t least_free_bytes = std::uint64_t{1} << 20;

bool keeps_writes(const folder_state& folder) noexcept;

// The bar above the page when the login cannot be kept in `folder`.
std::string unkept_login_notice(std::string_view folder);

}  // namespace quolvex
