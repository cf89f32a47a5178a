#include "asset_serving.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include "content_security_policy.h"
#include "content_type.h"
#include "load_failure.h"
#include "unicode_text.h"
#include "whatwg/ascii.h"
#include "whatwg/url.h"

namespace quolvex {
namespace {

constexpr std::string_view not_found_prefix = "asset not found: ";

const asset_file* find_file(const asset_table& table, std::string_view key) noexcept {
    for (const asset_file& file : table.files) {
        if (file.key == key) return &file;
    }
    return nullptr;
}

std::string key_of(std::string_view name) {
    if (name.starts_with('/')) return std::string(name);
    std::string key = "/";
    key += name;
    return key;
}

struct found_file {
    std::string key;
    std::string body;
};

// Tries the keys in order; a file that does not decompress counts as absent. The
// failure page answers at its own path alone: elsewhere it would be a page that
// the client never fills, so other spellings fall back like unknown names.
std::optional<found_file> look_up(const asset_table& table, std::string_view name,
                                  bool failure_page_path) {
    const std::array<std::string, 4> keys = {key_of(name), key_of(std::string(name) + ".html"),
                                             key_of(std::string(name) + "/index.html"),
                                             "/index.html"};
    for (const std::string& key : keys) {
        if (key == quolvex::failure_page_path && !failure_page_path) continue;
        const asset_file* file = find_file(table, key);
        if (file == nullptr) continue;
        auto body = brotli_decompress(file->brotli);
        if (body) return found_file{key, std::move(body).value()};
    }
    return std::nullopt;
}

// Every answer of the scheme is for the window's own pages only: another origin
// can neither run it as a script or style, nor frame it, nor make it sniff.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> confinement_headers = {{
    {"cross-origin-resource-policy", "same-origin"},
    {"x-content-type-options", "nosniff"},
    {"x-frame-options", "DENY"},
}};

void add_confinement_headers(asset_response& response) {
    for (const auto& [name, value] : confinement_headers) {
        response.headers.emplace_back(std::string(name), std::string(value));
    }
}

bool is_confinement_header(std::string_view lower_name) noexcept {
    for (const auto& header : confinement_headers) {
        if (header.first == lower_name) return true;
    }
    return false;
}

asset_response error_response(std::string message, std::string_view window_origin) {
    asset_response response;
    response.status = 500;
    response.headers = {{"content-type", "text/plain"},
                        {"access-control-allow-origin", std::string(window_origin)}};
    add_confinement_headers(response);
    response.body = std::move(message);
    return response;
}

}  // namespace

result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return error{error_kind::platform, "cannot create a Brotli decoder"};
    std::string out;
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    BrotliDecoderResult outcome = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // One pass over the input; the output grows in chunks as the decoder asks.
    while (outcome == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        const std::size_t used = out.size();
        out.resize(used + std::max<std::size_t>(4096, compressed.size() * 4));
        std::size_t available_out = out.size() - used;
        auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
        outcome = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                &available_out, &next_out, nullptr);
        out.resize(out.size() - available_out);
    }
    // Trailing bytes after the end of the stream also mean the data is not what was packed.
    if (outcome != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
        return error{error_kind::invalid_input, "invalid Brotli data"};
    }
    return out;
}

std::string_view request_path(std::string_view request_url) noexcept {
    // The engine hands the address over serialized, so a local page's starts with
    // the origin as it is written.
    const std::string_view text = request_url.substr(0, request_url.find_first_of("?#"));
    if (!text.starts_with(local_page_origin) || !is_local_page(request_url)) return {};
    const std::string_view path = text.substr(local_page_origin.size());
    return path.empty() || path.front() == '/' ? path : std::string_view{};
}

result<served_file> resolve_asset(const asset_table& table, const security_config& security,
                                  std::string_view path) {
    const bool failure_page = is_failure_page_path(path);
    if (path.ends_with('/')) path.remove_suffix(1);
    const std::string decoded = utf8_decode_lossy(whatwg::percent_decode(path));
    std::string_view name = decoded;
    if (name.empty()) {
        name = "index.html";
    } else if (name.starts_with('/')) {
        name.remove_prefix(1);
    }

    auto found = look_up(table, name, failure_page);
    if (!found)
        return error{error_kind::invalid_input, std::string(not_found_prefix) + std::string(name)};

    served_file file{std::move(found->key), std::string(name), std::move(found->body), {}, {}};
    if (file.key.ends_with(".html") && security.content_security_policy) {
        auto page = apply_content_security_policy(utf8_decode_lossy(file.body), file.key, table,
                                                  security, *security.content_security_policy);
        if (!page) return std::move(page).error();
        file.body = std::move(page->body);
        file.content_security_policy = std::move(page->policy);
    }
    file.content_type = std::string(asset_content_type(file.body, file.name));
    return file;
}

asset_response serve_asset_request(std::string_view request_url, const asset_table& table,
                                   const security_config& security,
                                   std::string_view window_origin) noexcept {
    try {
        auto file = resolve_asset(table, security, request_path(request_url));
        if (!file) return error_response(std::move(file).error().message, window_origin);

        asset_response response;
        response.status = 200;
        for (const auto& [name, value] : security.extra_headers) {
            std::string lower = whatwg::ascii_lowercase(name);
            if (!is_confinement_header(lower))
                response.headers.emplace_back(std::move(lower), value);
        }
        response.headers.emplace_back("access-control-allow-origin", std::string(window_origin));
        response.headers.emplace_back("content-type", std::move(file->content_type));
        if (file->content_security_policy) {
            response.headers.emplace_back("content-security-policy",
                                          std::move(*file->content_security_policy));
        }
        add_confinement_headers(response);
        response.body = std::move(file->body);
        return response;
    } catch (const std::exception& failure) {
        return error_response(failure.what(), window_origin);
    }
}

}  // namespace quolvex
