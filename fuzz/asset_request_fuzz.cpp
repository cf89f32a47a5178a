// libFuzzer target: a request URL under the local-page scheme, answered from the
// built-in asset table. Whatever the URL, the answer is one of the table's files
// with the content type its bytes and name give, or the error response; never
// anything else.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "application_context.h"
#include "asset_serving.h"
#include "content_type.h"
#include "fuzz_check.h"

namespace {

using namespace quolvex;
using quolvex::fuzz::check;

constexpr std::string_view window_origin = "quolvex://localhost";

// Holds what the checks compare against: the client's context and each built-in file decompressed
// once, so that inputs do not pay for it again.
struct fixture {
    application_context context = create_context(built_in_asset_table()).value();
    // The transparent std::less<> lets find and contains take a string_view without building a
    // std::string.
    std::map<std::string, std::string, std::less<>> bodies;  // key -> decompressed file

    fixture() {
        for (const asset_file& file : built_in_asset_table().files) {
            auto body = brotli_decompress(file.brotli);
            check(body.has_value(), "every built-in file decompresses", file.key);
            bodies.emplace(std::string(file.key), std::move(body).value());
        }
    }
};

// Returns a pointer into the response, valid only while that response lives, or null when the
// header is absent. The comparison is exact, so names are given in lower case.
const std::string* header(const asset_response& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Sends one URL through the whole serving path, then repeats its lookup alone and checks that the
// two agree.
void check_response(const fixture& f, std::string_view url) {
    const asset_response response =
        serve_asset_request(url, built_in_asset_table(), f.context.config.security, window_origin);
    const std::string* allowed_origin = header(response, "access-control-allow-origin");
    // Checked before the branch on the lookup, because error responses need this header as well.
    check(allowed_origin != nullptr && *allowed_origin == window_origin,
          "every answer names the window's origin", url);
    const std::string* type = header(response, "content-type");
    check(type != nullptr && !type->empty(), "every answer has a content type", url);

    // The same lookup through resolve_asset tells which file was chosen.
    auto file = resolve_asset(built_in_asset_table(), f.context.config.security, request_path(url));
    // A missing file is answered with 500, not 404, and the error's message is the body. The
    // remaining checks need a file, so this branch returns.
    if (!file) {
        check(response.status == 500 && response.body == file.error().message,
              "a failed lookup is answered with its message", url);
        check(file.error().message.starts_with("asset not found: "), "only a missing file fails",
              url);
        return;
    }
    check(response.status == 200, "a found file is answered with 200", url);
    const auto known = f.bodies.find(file->key);
    check(known != f.bodies.end(), "the served key is a key of the built-in table", file->key);
    check(response.body == known->second, "the body is the table's file, byte for byte", url);
    // The name passed here is the one looked up, which can differ from the key of the file that
    // was chosen.
    check(*type == asset_content_type(response.body, file->name),
          "the content type comes from the body and the looked-up name", url);
    // Comparing the two booleans checks both directions: an HTML page without a policy fails, and
    // so does any other file with one.
    const bool html = file->key.ends_with(".html");
    check((header(response, "content-security-policy") != nullptr) == html,
          "HTML pages, and only they, carry a policy", url);
    // Paths with '%' are left out, since the key as written and the key after decoding could
    // differ.
    if (!request_path(url).empty() && request_path(url).find('%') == std::string_view::npos &&
        f.bodies.contains(request_path(url))) {
        check(file->key == request_path(url), "an exact key is served as itself", url);
    }
    if (!url.starts_with(window_origin)) {
        check(file->key == "/index.html", "a URL of another origin gets the startup page", url);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first call and kept for the process, since decompressing the table for every
    // input would slow fuzzing.
    static const fixture f;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Arbitrary bytes seldom begin with the window's origin, so the input is tried as a whole URL
    // and then again as a path under that origin.
    check_response(f, input);
    check_response(f, std::string(window_origin) + "/" + std::string(input));

    // The content type of arbitrary bytes under an arbitrary name.
    std::string_view rest = input;
    const std::string_view name = quolvex::fuzz::take_field(rest);
    const std::string_view type = asset_content_type(rest, name);
    // The type goes into a header, so a line break must not appear in it; a space or semicolon
    // would mean parameters such as a charset.
    check(!type.empty() && type.find_first_of(" ;\r\n") == std::string_view::npos,
          "a content type is one bare type", input);
    if (name.ends_with(".svg")) check(type == "image/svg+xml", "an SVG name is SVG", input);
    return 0;
}
