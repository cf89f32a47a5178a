// Percent-encode sets and percent-decoding.
// https://url.spec.whatwg.org/#percent-encoded-bytes
#include "internal.h"

namespace whatwg::detail {

void append_encoded(std::string& out, std::string_view input, encode_set set) {
  const auto& table = percent_encode_sets.sets[static_cast<std::size_t>(set)];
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

}  // namespace whatwg::detail

namespace whatwg {

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(
          static_cast<char>(hex_digit_value(input[i + 1]) * 16 + hex_digit_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace whatwg
