// Every point at which the basic URL parser, the host parser and the IP
// address parsers can fail, named after the validation error the standard
// reports there, and the user-facing parse_error each one maps to.
//
// This table is the only place where that mapping is decided.
#pragma once

#include <cstddef>
#include <iterator>

#include "whatwg/url.h"

namespace whatwg::detail {

enum class failure : unsigned char {
    missing_scheme_non_relative_url_without_base,  // no scheme and no base URL
    missing_scheme_non_relative_url_opaque_base,   // no scheme, base URL has an opaque path
    host_missing,                                  // "https://", "https://user@", "https://:443"
    port_out_of_range,                             // port above 65535
    port_invalid,                                  // port with a non-digit
    domain_to_ascii,                               // UTS #46 ToASCII failed, or gave ""
    domain_invalid_code_point,                     // forbidden domain code point in a domain
    host_invalid_code_point,                       // forbidden host code point in an opaque host
    ipv4_too_many_parts,                           // more than four dotted parts
    ipv4_non_numeric_part,                         // a part that is not a number
    ipv4_out_of_range_part,                        // a part too large for its position
    ipv6_unclosed,                                 // '[' without a closing ']'
    ipv6_invalid_compression,                      // leading single ':'
    ipv6_too_many_pieces,                          // more than eight pieces
    ipv6_multiple_compression,                     // "::" twice
    ipv6_invalid_code_point,                       // not a hex digit, ':' or '.'
    ipv6_too_few_pieces,                           // fewer than eight pieces and no "::"
    ipv4_in_ipv6_too_many_pieces,                  // embedded IPv4 after the sixth piece
    ipv4_in_ipv6_invalid_code_point,               // bad character in the embedded IPv4
    ipv4_in_ipv6_out_of_range_part,                // embedded IPv4 part above 255
    ipv4_in_ipv6_too_few_parts,                    // embedded IPv4 with fewer than four parts
    input_too_long,                                // input or result beyond 4 GB (our limit)
    count_,
};

inline constexpr parse_error failure_table[] = {
    parse_error::relative_url_without_base,  // missing_scheme_non_relative_url_without_base
    parse_error::
        relative_url_with_cannot_be_a_base_base,     // missing_scheme_non_relative_url_opaque_base
    parse_error::empty_host,                         // host_missing
    parse_error::invalid_port_number,                // port_out_of_range
    parse_error::invalid_port_number,                // port_invalid
    parse_error::invalid_international_domain_name,  // domain_to_ascii
    parse_error::invalid_domain_character,           // domain_invalid_code_point
    parse_error::invalid_domain_character,           // host_invalid_code_point
    parse_error::invalid_ipv4_address,               // ipv4_too_many_parts
    parse_error::invalid_ipv4_address,               // ipv4_non_numeric_part
    parse_error::invalid_ipv4_address,               // ipv4_out_of_range_part
    parse_error::invalid_ipv6_address,               // ipv6_unclosed
    parse_error::invalid_ipv6_address,               // ipv6_invalid_compression
    parse_error::invalid_ipv6_address,               // ipv6_too_many_pieces
    parse_error::invalid_ipv6_address,               // ipv6_multiple_compression
    parse_error::invalid_ipv6_address,               // ipv6_invalid_code_point
    parse_error::invalid_ipv6_address,               // ipv6_too_few_pieces
    parse_error::invalid_ipv6_address,               // ipv4_in_ipv6_too_many_pieces
    parse_error::invalid_ipv6_address,               // ipv4_in_ipv6_invalid_code_point
    parse_error::invalid_ipv6_address,               // ipv4_in_ipv6_out_of_range_part
    parse_error::invalid_ipv6_address,               // ipv4_in_ipv6_too_few_parts
    parse_error::url_too_long,                       // input_too_long
};

static_assert(std::size(failure_table) == static_cast<std::size_t>(failure::count_),
              "every failure point needs exactly one entry");

constexpr parse_error to_parse_error(failure point) noexcept {
    return failure_table[static_cast<std::size_t>(point)];
}

}  // namespace whatwg::detail
