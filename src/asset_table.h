#pragma once

// The startup page's files, Brotli-compressed and compiled into the executable,
// with the Content-Security-Policy hash sources the served pages get.

#include <cstdint>
#include <span>
#include <string_view>

namespace quolvex {

struct asset_file {
    std::string_view key;  // absolute path, e.g. "/index.html"
    std::span<const std::uint8_t> brotli;
};

enum class hash_kind { script, style };

struct csp_hash {
    hash_kind kind;
    std::string_view source;  // "'sha256-<44 base64 characters>'"
};

struct page_hashes {
    std::string_view key;
    std::span<const csp_hash> hashes;
};

struct asset_table {
    std::span<const asset_file> files;
    std::span<const csp_hash> global_hashes;
    std::span<const page_hashes> page_hash_lists;
};

// The table generated from frontend/ at build time.
const asset_table& built_in_asset_table() noexcept;

}  // namespace quolvex
