#pragma once

// Semantic Versioning 2.0.0: parsing and precedence.
// https://semver.org/spec/v2.0.0.html

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quolvex {

struct semantic_version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // Dot-separated identifiers after "-"; numeric ones keep their digits as text.
    std::vector<std::string> pre_release;
    // Dot-separated identifiers after "+"; they play no part in precedence.
    std::vector<std::string> build;

    // Equal in every part, build metadata included.
    friend bool operator==(const semantic_version&, const semantic_version&) = default;

    // The version written back as text, e.g. "1.0.0-alpha.1+build.5".
    std::string to_string() const;
};

// Parses the whole text as a version; surrounding spaces or a leading "v" are errors.
result<semantic_version> parse_semantic_version(std::string_view text);

// Precedence (rule 11): build metadata is ignored, so two versions that differ
// only in it are `equivalent` although operator== tells them apart.
std::weak_ordering compare_precedence(const semantic_version& left,
                                      const semantic_version& right) noexcept;

}  // namespace quolvex
