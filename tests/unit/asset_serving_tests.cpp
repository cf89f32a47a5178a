#include <brotli/encode.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "asset_serving.h"
#include "content_security_policy.h"

namespace quolvex {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;

constexpr std::string_view configured_policy =
    "default-src 'self'; style-src 'self'; img-src 'self' data:; script-src 'self'";
constexpr std::string_view origin = "quolvex://localhost";

security_config startup_security() {
    security_config security;
    security.content_security_policy = std::string(configured_policy);
    return security;
}

std::string read_frontend_file(std::string_view name) {
    std::ifstream in(std::string(QUOLVEX_FRONTEND_DIR) + "/" + std::string(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> compress(std::string_view data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
        reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// A small asset table built in the test; raw entries are stored as given, so a
// corrupt file can be placed under any key.
class test_table {
public:
    test_table& add(std::string key, std::string_view content) {
        return add_raw(std::move(key), compress(content));
    }
    test_table& add_raw(std::string key, std::vector<std::uint8_t> bytes) {
        keys_.push_back(std::move(key));
        data_.push_back(std::move(bytes));
        return *this;
    }
    test_table& global_hash(hash_kind kind, std::string source) {
        hash_texts_.push_back(std::move(source));
        global_kinds_.push_back(kind);
        return *this;
    }

    const asset_table& table() {
        files_.clear();
        for (std::size_t i = 0; i < keys_.size(); ++i) files_.push_back({keys_[i], data_[i]});
        hashes_.clear();
        for (std::size_t i = 0; i < hash_texts_.size(); ++i) {
            hashes_.push_back({global_kinds_[i], hash_texts_[i]});
        }
        table_ = asset_table{files_, hashes_, {}};
        return table_;
    }

private:
    std::vector<std::string> keys_;
    std::vector<std::vector<std::uint8_t>> data_;
    std::vector<std::string> hash_texts_;
    std::vector<hash_kind> global_kinds_;
    std::vector<asset_file> files_;
    std::vector<csp_hash> hashes_;
    asset_table table_{};
};

const std::string* header(const asset_response& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::map<std::string, std::vector<std::string>> policy_map(std::string_view text) {
    std::map<std::string, std::vector<std::string>> out;
    for (auto& directive : parse_csp(text)) out[directive.name] = directive.sources;
    return out;
}

// ---------------------------------------------------------------------------
// Request URL to served file, on the built-in table.

struct request_case {
    const char* label;
    std::string_view url;
    std::string_view served_file;  // name in frontend/
    std::string_view content_type;
};
// Names the case in test listings.
void PrintTo(const request_case& c, std::ostream* out) {
    std::ostream& os = *out;
    os << c.label;
}

class built_in_requests : public ::testing::TestWithParam<request_case> {};

TEST_P(built_in_requests, serve_the_expected_file) {
    const request_case& c = GetParam();
    const asset_response response =
        serve_asset_request(c.url, built_in_asset_table(), startup_security(), origin);
    ASSERT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(response.body, read_frontend_file(c.served_file));
    ASSERT_NE(header(response, "content-type"), nullptr);
    EXPECT_EQ(*header(response, "content-type"), c.content_type);
    const bool html = c.served_file == "index.html";
    EXPECT_EQ(header(response, "content-security-policy") != nullptr, html);
    ASSERT_NE(header(response, "access-control-allow-origin"), nullptr);
    EXPECT_EQ(*header(response, "access-control-allow-origin"), origin);
}

INSTANTIATE_TEST_SUITE_P(
    table, built_in_requests,
    ::testing::Values(
        request_case{"origin_with_empty_path", "quolvex://localhost", "index.html", "text/html"},
        request_case{"root_slash", "quolvex://localhost/", "index.html", "text/html"},
        request_case{"index_with_query_and_fragment", "quolvex://localhost/index.html?a=1#top",
                     "index.html", "text/html"},
        request_case{"fragment_before_query", "quolvex://localhost/bootstrap.css#x?y",
                     "bootstrap.css", "text/css"},
        request_case{"query_hides_the_path", "quolvex://localhost?/bootstrap.js", "index.html",
                     "text/html"},
        request_case{"script", "quolvex://localhost/bootstrap.js", "bootstrap.js",
                     "text/javascript"},
        request_case{"one_trailing_slash_dropped", "quolvex://localhost/bootstrap.js/",
                     "bootstrap.js", "text/javascript"},
        request_case{"two_trailing_slashes_fall_back", "quolvex://localhost/bootstrap.js//",
                     "index.html", "text/html"},
        request_case{"percent_escaped_letter", "quolvex://localhost/b%6Fotstrap.js", "bootstrap.js",
                     "text/javascript"},
        request_case{"percent_escaped_uppercase_hex", "quolvex://localhost/bootstrap%2Ecss",
                     "bootstrap.css", "text/css"},
        request_case{"stylesheet", "quolvex://localhost/bootstrap.css", "bootstrap.css",
                     "text/css"},
        request_case{"index_without_extension", "quolvex://localhost/index", "index.html",
                     "text/html"},
        request_case{"missing_without_extension", "quolvex://localhost/settings/profile",
                     "index.html", "text/html"},
        request_case{"missing_js_sniffed_as_html", "quolvex://localhost/missing.js", "index.html",
                     "text/html"},
        request_case{"missing_svg_by_name", "quolvex://localhost/missing.svg", "index.html",
                     "image/svg+xml"},
        request_case{"another_host", "quolvex://otherhost/bootstrap.js", "index.html", "text/html"},
        request_case{"origin_as_prefix_of_longer_host", "quolvex://localhost.evil/bootstrap.js",
                     "index.html", "text/html"},
        request_case{"another_scheme", "https://localhost/bootstrap.js", "index.html", "text/html"},
        // The failure page answers at its own path alone; other spellings of it
        // fall back like any unknown name.
        request_case{"failure_page_with_a_slash", "quolvex://localhost/failure.html/", "index.html",
                     "text/html"},
        request_case{"failure_page_without_extension", "quolvex://localhost/failure", "index.html",
                     "text/html"},
        request_case{"failure_page_after_two_slashes", "quolvex://localhost//failure.html",
                     "index.html", "text/html"},
        request_case{"failure_page_escaped", "quolvex://localhost/%66ailure.html", "index.html",
                     "text/html"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// ---------------------------------------------------------------------------
// Lookup order and fallbacks, on a test table.

TEST(asset_serving, lookup_tries_name_then_html_then_index_then_root_index) {
    test_table fixture;
    fixture.add("/index.html", "<!DOCTYPE html>root")
        .add("/page.html", "page")
        .add("/dir/index.html", "dir index")
        .add("/both", "both plain")
        .add("/both.html", "both html")
        .add_raw("/broken", {0x1b, 0x00, 0x42})  // truncated stream
        .add("/broken.html", "broken fallback")
        .add("/x", "slashed x");
    const asset_table& table = fixture.table();
    const security_config none;

    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"/page", "/page.html"},
        {"/dir", "/dir/index.html"},
        {"/dir/", "/dir/index.html"},
        {"/both", "/both"},
        {"/broken", "/broken.html"},
        {"//x", "/x"},  // only one leading slash is dropped, but a key keeps its own
        {"/nothing", "/index.html"},
        {"", "/index.html"},
    };
    for (const auto& [path, key] : cases) {
        auto file = resolve_asset(table, none, path);
        ASSERT_TRUE(file) << path;
        EXPECT_EQ(file->key, key) << path;
    }
}

TEST(asset_serving, missing_or_corrupt_index_gives_500_with_the_name) {
    security_config security = startup_security();
    security.extra_headers = {{"X-Frame-Options", "DENY"}};

    test_table without_index;
    without_index.add("/other.html", "<p>other</p>");
    test_table corrupt_index;
    corrupt_index.add_raw("/index.html", {0xde, 0xad, 0xbe, 0xef, 0x00});

    struct case_ {
        test_table* table;
        std::string_view url;
        std::string body;
    };
    const case_ cases[] = {
        {&without_index, "quolvex://localhost/nothing/", "asset not found: nothing"},
        {&without_index, "quolvex://localhost/x%FFy", "asset not found: x\xEF\xBF\xBDy"},
        {&corrupt_index, "quolvex://localhost", "asset not found: index.html"},
        {&corrupt_index, "quolvex://localhost/about", "asset not found: about"},
    };
    for (const case_& c : cases) {
        const asset_response response =
            serve_asset_request(c.url, c.table->table(), security, "http://127.0.0.1:8080");
        EXPECT_EQ(response.status, 500) << c.url;
        EXPECT_EQ(response.body, c.body) << c.url;
        EXPECT_THAT(response.headers,
                    ::testing::UnorderedElementsAre(
                        std::pair("content-type"s, "text/plain"s),
                        std::pair("access-control-allow-origin"s, "http://127.0.0.1:8080"s),
                        std::pair("cross-origin-resource-policy"s, "same-origin"s),
                        std::pair("x-content-type-options"s, "nosniff"s),
                        std::pair("x-frame-options"s, "DENY"s)))
            << c.url;
    }
}

// The confinement headers cannot be configured away or doubled.
TEST(asset_serving, success_headers_in_lower_case_with_extra_headers_first) {
    security_config security = startup_security();
    security.extra_headers = {{"X-Frame-Options", "SAMEORIGIN"},
                              {"Cross-Origin-Opener-Policy", "same-origin"}};
    const asset_response response = serve_asset_request("quolvex://localhost/bootstrap.css",
                                                        built_in_asset_table(), security, "null");
    ASSERT_EQ(response.status, 200);
    EXPECT_THAT(response.headers,
                ElementsAre(std::pair("cross-origin-opener-policy"s, "same-origin"s),
                            std::pair("access-control-allow-origin"s, "null"s),
                            std::pair("content-type"s, "text/css"s),
                            std::pair("cross-origin-resource-policy"s, "same-origin"s),
                            std::pair("x-content-type-options"s, "nosniff"s),
                            std::pair("x-frame-options"s, "DENY"s)));
}

// ---------------------------------------------------------------------------
// Content-Security-Policy

TEST(asset_serving, startup_page_policy_is_the_configured_one_plus_the_script_digest) {
    const asset_table& table = built_in_asset_table();
    ASSERT_EQ(table.global_hashes.size(), 1u);
    const asset_response response =
        serve_asset_request("quolvex://localhost", table, startup_security(), origin);
    ASSERT_EQ(response.status, 200);
    ASSERT_NE(header(response, "content-security-policy"), nullptr);
    const std::string& policy = *header(response, "content-security-policy");

    EXPECT_EQ(policy.find("nonce"), std::string::npos) << policy;
    const auto directives = policy_map(policy);
    EXPECT_EQ(directives.size(), 4u);
    EXPECT_THAT(directives.at("script-src"),
                ElementsAre("'self'", std::string(table.global_hashes[0].source)));
    EXPECT_THAT(directives.at("default-src"), ElementsAre("'self'"));
    EXPECT_THAT(directives.at("style-src"), ElementsAre("'self'"));
    EXPECT_THAT(directives.at("img-src"), ElementsAre("'self'", "data:"));
}

TEST(asset_serving, no_configured_policy_serves_html_unchanged_without_header) {
    test_table fixture;
    fixture.add("/index.html", "<p nonce=\"__quolvex_script_nonce__\">")
        .global_hash(hash_kind::script, "'sha256-abc'");
    const asset_response response =
        serve_asset_request("quolvex://localhost/", fixture.table(), security_config{}, origin);
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "<p nonce=\"__quolvex_script_nonce__\">");
    EXPECT_EQ(header(response, "content-security-policy"), nullptr);
    EXPECT_EQ(*header(response, "content-type"), "text/html");
}

std::vector<std::string> nonces_in(const std::string& text) {
    static const std::regex nonce(R"(nonce="([0-9]+)\")");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), nonce);
         it != std::sregex_iterator(); ++it) {
        out.push_back((*it)[1]);
    }
    return out;
}

TEST(asset_serving, every_placeholder_gets_its_own_nonce_admitted_by_the_policy) {
    const std::string page =
        "<!DOCTYPE html><script nonce=\"__quolvex_script_nonce__\"></script>"
        "<style nonce=\"__quolvex_style_nonce__\"></style>"
        "<script nonce=\"__quolvex_script_nonce__\"></script>\xFF";
    test_table fixture;
    fixture.add("/index.html", page)
        .global_hash(hash_kind::script, "'sha256-script'")
        .global_hash(hash_kind::style, "'sha256-style'");
    security_config security;
    security.content_security_policy = "default-src 'none'; script-src https://cdn.example";

    const asset_response first =
        serve_asset_request("quolvex://localhost", fixture.table(), security, origin);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.body.find("__quolvex_"), std::string::npos);
    EXPECT_TRUE(first.body.ends_with("</script>\xEF\xBF\xBD")) << "invalid UTF-8 becomes U+FFFD";
    const auto nonces = nonces_in(first.body);
    ASSERT_EQ(nonces.size(), 3u);
    EXPECT_EQ(std::set(nonces.begin(), nonces.end()).size(), 3u);

    const auto directives = policy_map(*header(first, "content-security-policy"));
    EXPECT_THAT(directives.at("script-src"),
                ElementsAre("https://cdn.example", "'self'", "'nonce-" + nonces[0] + "'",
                            "'nonce-" + nonces[2] + "'", "'sha256-script'"));
    EXPECT_THAT(directives.at("style-src"),
                ElementsAre("'self'", "'nonce-" + nonces[1] + "'", "'sha256-style'"));
    EXPECT_THAT(directives.at("default-src"), ElementsAre("'none'"));

    const asset_response second =
        serve_asset_request("quolvex://localhost", fixture.table(), security, origin);
    EXPECT_NE(nonces_in(second.body), nonces) << "nonces are made anew for every request";
}

TEST(asset_serving, directives_whose_modification_is_disabled_stay_as_configured) {
    test_table fixture;
    fixture
        .add("/index.html",
             "<script nonce=\"__quolvex_script_nonce__\"></script>"
             "<style nonce=\"__quolvex_style_nonce__\"></style>")
        .global_hash(hash_kind::script, "'sha256-script'");
    security_config security;
    security.content_security_policy = "script-src 'self'";
    security.csp_modification_disabled = {"script-src"};

    const asset_response response =
        serve_asset_request("quolvex://localhost", fixture.table(), security, origin);
    ASSERT_EQ(response.status, 200);
    EXPECT_NE(response.body.find("__quolvex_script_nonce__"), std::string::npos);
    EXPECT_EQ(response.body.find("__quolvex_style_nonce__"), std::string::npos);
    const auto directives = policy_map(*header(response, "content-security-policy"));
    EXPECT_THAT(directives.at("script-src"), ElementsAre("'self'"));
    ASSERT_EQ(nonces_in(response.body).size(), 1u);
    EXPECT_THAT(directives.at("style-src"),
                ElementsAre("'self'", "'nonce-" + nonces_in(response.body)[0] + "'"));
}

TEST(asset_serving, brotli_rejects_truncated_and_trailing_data) {
    std::vector<std::uint8_t> whole = compress(std::string(5000, 'q') + "end");
    auto good = brotli_decompress(whole);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->size(), 5003u);

    std::vector<std::uint8_t> truncated(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(brotli_decompress(truncated));
    whole.push_back(0);
    EXPECT_FALSE(brotli_decompress(whole));
    EXPECT_FALSE(brotli_decompress({}));
}

// ---------------------------------------------------------------------------
// The packed table matches frontend/.

std::string sha256_hash_source(const std::string& data) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(data.data()),
                      static_cast<gssize>(data.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    std::string source = "'sha256-"s + base64 + "'";
    g_free(base64);
    return source;
}

TEST(asset_serving, packed_table_holds_the_frontend_files_and_the_script_digest) {
    const asset_table& table = built_in_asset_table();
    std::set<std::string_view> keys;
    for (const asset_file& file : table.files) {
        keys.insert(file.key);
        auto body = brotli_decompress(file.brotli);
        ASSERT_TRUE(body) << file.key;
        EXPECT_EQ(body.value(), read_frontend_file(file.key.substr(1))) << file.key;
    }
    EXPECT_EQ(keys, (std::set<std::string_view>{"/index.html", "/bootstrap.js", "/bootstrap.css",
                                                "/failure.html", "/failure.js", "/failure.css"}));

    ASSERT_EQ(table.global_hashes.size(), 1u);
    EXPECT_EQ(table.global_hashes[0].kind, hash_kind::script);
    EXPECT_EQ(table.global_hashes[0].source.size(), 53u);
    EXPECT_EQ(table.global_hashes[0].source,
              sha256_hash_source(read_frontend_file("bootstrap.js")));

    // The failure page's script is admitted on the failure page alone.
    ASSERT_EQ(table.page_hash_lists.size(), 2u);
    EXPECT_EQ(table.page_hash_lists[0].key, "/failure.html");
    ASSERT_EQ(table.page_hash_lists[0].hashes.size(), 1u);
    EXPECT_EQ(table.page_hash_lists[0].hashes[0].kind, hash_kind::script);
    EXPECT_EQ(table.page_hash_lists[0].hashes[0].source,
              sha256_hash_source(read_frontend_file("failure.js")));
    EXPECT_EQ(table.page_hash_lists[1].key, "/index.html");
    EXPECT_TRUE(table.page_hash_lists[1].hashes.empty());
}

TEST(asset_serving, failure_page_policy_adds_its_own_script_digest_and_the_startup_page_does_not) {
    const asset_table& table = built_in_asset_table();
    const std::string failure_digest = sha256_hash_source(read_frontend_file("failure.js"));
    const std::string startup_digest = sha256_hash_source(read_frontend_file("bootstrap.js"));

    const asset_response failure = serve_asset_request("quolvex://localhost/failure.html?x#y",
                                                       table, startup_security(), origin);
    ASSERT_EQ(failure.status, 200);
    EXPECT_EQ(failure.body, read_frontend_file("failure.html"));
    ASSERT_NE(header(failure, "content-security-policy"), nullptr);
    const auto failure_policy = policy_map(*header(failure, "content-security-policy"));
    EXPECT_THAT(failure_policy.at("script-src"),
                ElementsAre("'self'", startup_digest, failure_digest));
    EXPECT_THAT(failure_policy.at("style-src"), ElementsAre("'self'"));

    const asset_response startup =
        serve_asset_request("quolvex://localhost", table, startup_security(), origin);
    ASSERT_NE(header(startup, "content-security-policy"), nullptr);
    EXPECT_THAT(policy_map(*header(startup, "content-security-policy")).at("script-src"),
                ElementsAre("'self'", startup_digest));
}

}  // namespace
}  // namespace quolvex
