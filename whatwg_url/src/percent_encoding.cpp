// Percent-encode sets and percent-decoding.
// https://url.spec.whatwg.org/#percent-encoded-bytes
#include "internal.h"

namespace whatwg::detail {
namespace {

encode_tables make_tables() {
  encode_tables t;
  auto& c0 = t.sets[static_cast<std::size_t>(encode_set::c0_control)];
  // "The C0 control percent-encode set are the C0 controls and all code points
  // greater than U+007E (~)." Every byte of a non-ASCII code point is >= 0x80.
  for (unsigned b = 0; b < 256; ++b) c0[b] = b < 0x20 || b > 0x7E;

  auto extend = [&](encode_set to, encode_set from, std::string_view extra) {
    auto& set = t.sets[static_cast<std::size_t>(to)];
    set = t.sets[static_cast<std::size_t>(from)];
    for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  };
  extend(encode_set::fragment, encode_set::c0_control, " \"<>`");
  extend(encode_set::query, encode_set::c0_control, " \"#<>");
  extend(encode_set::special_query, encode_set::query, "'");
  extend(encode_set::path, encode_set::query, "?^`{}");
  extend(encode_set::userinfo, encode_set::path, "/:;=@[\\]|");
  extend(encode_set::component, encode_set::userinfo, "$%&+,");
  return t;
}

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace

const encode_tables& tables() noexcept {
  static const encode_tables instance = make_tables();
  return instance;
}

void append_encoded(std::string& out, std::string_view input, encode_set set) {
  const auto& table = tables().sets[static_cast<std::size_t>(set)];
  std::size_t run = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (!table[byte]) continue;
    out.append(input.substr(run, i - run));
    append_encoded(out, byte, set);
    run = i + 1;
  }
  out.append(input.substr(run));
}

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace whatwg::detail
