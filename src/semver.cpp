/*
 * Turns version text into its parts, writes the parts back as text and ranks two versions. Parsing
 * cuts the text at the first "+", then cuts what stands before it at the first "-", checks the
 * three core numbers before the identifier lists, and stops at the first error, quoting the whole
 * input. The ranking leans on that checking: numeric pre-release identifiers carry no leading
 * zeros, so they are compared as text without being converted. Writing back checks nothing, so a
 * version filled in by hand comes out as it stands.
 */
#include "semver.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace quolvex {
namespace {

// Plain range checks rather than std::isdigit, whose behaviour is undefined for a negative char
// such as a byte of UTF-8 text.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_character(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
// Also true for an empty identifier, since all_of holds over nothing; the parsing functions
// therefore turn empty ones away before they ask.
bool is_numeric(std::string_view identifier) {
    return std::all_of(identifier.begin(), identifier.end(), is_digit);
}

// `text` is the whole version, not the failing part: "1.02.3" gives `invalid semantic version
// "1.02.3": minor version has a leading zero`.
error invalid(std::string_view text, std::string_view reason) {
    return error{error_kind::invalid_input,
                 "invalid semantic version \"" + std::string(text) + "\": " + std::string(reason)};
}

// <numeric identifier> ::= "0" | <positive digit> | <positive digit> <digits>
result<std::uint64_t> parse_version_core_part(std::string_view text, std::string_view part,
                                              std::string_view name) {
    // Has to come first: an empty part, as in "1..3", would pass both checks below and come out as
    // 0.
    if (part.empty()) return invalid(text, std::string(name) + " version is missing");
    if (!is_numeric(part)) {
        return invalid(text, std::string(name) + " version is not a number");
    }
    if (part.size() > 1 && part.front() == '0') {
        return invalid(text, std::string(name) + " version has a leading zero");
    }
    std::uint64_t value = 0;
    for (const char c : part) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently. With value
        // 1844674407370955161 the digit 5 still fits and gives the 64-bit maximum, while for the
        // digit 6 the limit drops to 1844674407370955160 and the part is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return invalid(text, std::string(name) + " version is too large");
        }
        value = value * 10 + digit;
    }
    return value;
}

// Splits a pre-release or build section at "." and checks each identifier.
// Pre-release numeric identifiers must not have leading zeros (rule 9); build
// identifiers may (rule 10).
result<std::vector<std::string>> parse_identifiers(std::string_view text, std::string_view section,
                                                   std::string_view name, bool numeric_rules) {
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        // No further dot gives npos, which min turns into the section's end, so the last
        // identifier needs no case of its own. "alpha.1" yields "alpha" with dot = 5, then "1"
        // with dot = 7, the size, and the loop returns.
        const std::size_t dot = std::min(section.find('.', start), section.size());
        const std::string_view identifier = section.substr(start, dot - start);
        // Covers an empty section ("1.0.0-"), a doubled dot and a trailing one. After "alpha."
        // start equals the section's size, where substr gives an empty view instead of throwing.
        if (identifier.empty())
            return invalid(text, std::string(name) + " has an empty identifier");
        if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_character)) {
            return invalid(text, std::string(name) + " identifier \"" + std::string(identifier) +
                                     "\" has a character other than [0-9A-Za-z-]");
        }
        // A lone "0" and mixed identifiers such as "0a1" pass; "01" does not.
        if (numeric_rules && identifier.size() > 1 && identifier.front() == '0' &&
            is_numeric(identifier)) {
            return invalid(text, std::string(name) + " identifier \"" + std::string(identifier) +
                                     "\" has a leading zero");
        }
        identifiers.emplace_back(identifier);
        if (dot == section.size()) return identifiers;
        start = dot + 1;
    }
}

// Numeric identifiers have no leading zeros, so the longer one is the larger.
std::weak_ordering compare_numeric(std::string_view left, std::string_view right) {
    // Plain text order would put "9" after "10"; comparing the lengths first, 1 against 2, puts it
    // before. Nothing is converted, so numbers beyond 64 bits are ranked too.
    if (left.size() != right.size()) return left.size() <=> right.size();
    return left.compare(right) <=> 0;
}

}  // namespace

// https://semver.org/spec/v2.0.0.html#backusnaur-form-grammar-for-valid-semver-versions
// <valid semver> ::= <version core> | <version core> "-" <pre-release>
//                  | <version core> "+" <build> | <version core> "-" <pre-release> "+" <build>
result<semantic_version> parse_semantic_version(std::string_view text) {
    // The first "+" ends the pre-release: build identifiers cannot contain "+",
    // while "-" is an ordinary identifier character after the first one.
    const std::size_t plus = std::min(text.find('+'), text.size());
    const std::string_view before_build = text.substr(0, plus);
    // Searched only before the "+", so the dash in "1.0.0+b-1" does not start a pre-release.
    // "1.0.0-x-y+b-1" has plus = 9 and dash = 5: core "1.0.0", pre-release "x-y", build "b-1".
    const std::size_t dash = std::min(before_build.find('-'), before_build.size());
    const std::string_view core = before_build.substr(0, dash);

    semantic_version version;
    // <version core> ::= <major> "." <minor> "." <patch>
    const std::size_t first_dot = core.find('.');
    // A missing first dot is passed on as a missing second one, so the single test below covers
    // "1" and "1.2" alike. Past that test second_dot is greater than first_dot, and the length of
    // the minor part cannot wrap below zero.
    const std::size_t second_dot =
        first_dot == std::string_view::npos ? first_dot : core.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos) {
        return invalid(text, "expected major.minor.patch");
    }
    auto major = parse_version_core_part(text, core.substr(0, first_dot), "major");
    if (!major) return std::move(major).error();
    auto minor = parse_version_core_part(
        text, core.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
    if (!minor) return std::move(minor).error();
    auto patch = parse_version_core_part(text, core.substr(second_dot + 1), "patch");
    if (!patch) return std::move(patch).error();
    version.major = major.value();
    version.minor = minor.value();
    version.patch = patch.value();

    // Asks whether a "-" was found, not whether anything follows it, so "1.0.0-" goes on to
    // parse_identifiers and fails there instead of passing as "1.0.0". The "+" below is treated
    // the same way.
    if (dash < before_build.size()) {
        auto pre_release =
            parse_identifiers(text, before_build.substr(dash + 1), "pre-release", true);
        if (!pre_release) return std::move(pre_release).error();
        version.pre_release = std::move(pre_release).value();
    }
    if (plus < text.size()) {
        auto build = parse_identifiers(text, text.substr(plus + 1), "build metadata", false);
        if (!build) return std::move(build).error();
        version.build = std::move(build).value();
    }
    return version;
}

// https://semver.org/spec/v2.0.0.html#spec-item-11
std::weak_ordering compare_precedence(const semantic_version& left,
                                      const semantic_version& right) noexcept {
    // 11.2: major, minor and patch, compared numerically.
    if (const auto order = std::tie(left.major, left.minor, left.patch) <=>
                           std::tie(right.major, right.minor, right.patch);
        order != 0) {
        return order;
    }
    // 11.3: a pre-release version has lower precedence than the normal version.
    if (left.pre_release.empty() || right.pre_release.empty()) {
        // false orders before true, so the side that has a pre-release is the lesser: "1.0.0-rc"
        // comes before "1.0.0". Two empty lists are equivalent.
        return left.pre_release.empty() <=> right.pre_release.empty();
    }
    // 11.4: identifier by identifier from left to right.
    const std::size_t shared = std::min(left.pre_release.size(), right.pre_release.size());
    for (std::size_t i = 0; i < shared; ++i) {
        const std::string& a = left.pre_release[i];
        const std::string& b = right.pre_release[i];
        const bool a_numeric = is_numeric(a);
        const bool b_numeric = is_numeric(b);
        // In the mixed case the operands are swapped: for a = "7" and b = "rc", b_numeric <=>
        // a_numeric is false <=> true, which is less, so the number ranks lower.
        std::weak_ordering order = std::weak_ordering::equivalent;
        if (a_numeric && b_numeric) {
            // 11.4.1: numerically.
            order = compare_numeric(a, b);
        } else if (a_numeric != b_numeric) {
            // 11.4.3: numeric identifiers have lower precedence than alphanumeric ones.
            order = b_numeric <=> a_numeric;
        } else {
            // 11.4.2: lexically in ASCII sort order.
            order = a.compare(b) <=> 0;
        }
        // The first difference settles the order whatever the lengths: "alpha.beta" outranks
        // "alpha.1.5".
        if (order != 0) return order;
    }
    // 11.4.4: a larger set of fields has higher precedence when all before are equal.
    return left.pre_release.size() <=> right.pre_release.size();
}

std::string semantic_version::to_string() const {
    std::string text =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    // The separator goes before the first identifier only, and an empty list writes nothing, so a
    // plain version gets no stray "-" or "+".
    const auto append = [&text](char separator, const std::vector<std::string>& identifiers) {
        for (std::size_t i = 0; i < identifiers.size(); ++i) {
            text += i == 0 ? separator : '.';
            text += identifiers[i];
        }
    };
    // The pre-release must be written first, since the parser takes everything after the first "+"
    // as build metadata.
    append('-', pre_release);
    append('+', build);
    return text;
}

}  // namespace quolvex
