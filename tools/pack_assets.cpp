// Build-time packer for the startup page: compresses each file with Brotli into a
// constexpr byte array keyed by its absolute path, and computes the SHA-256
// hash source of the page script so that the served policy always admits the
// script actually shipped.
//
// Usage: pack_assets [--function NAME] OUTPUT.cpp ROOT_DIR SCRIPT_NAME FILE... [PAGE=SCRIPT...]
//   NAME        the function in namespace quolvex that returns the table
//               (built_in_asset_table unless given); a test's own table gets a
//               name of its own and is passed to whatever serves it
//   FILE        a name relative to ROOT_DIR; its key is "/" + FILE
//   SCRIPT_NAME the FILE whose digest forms the one global script hash entry
//   PAGE=SCRIPT a page whose own list holds the digest of SCRIPT (both among
//               the FILEs): a script that only that page may run
//
// Every ".html" file gets a per-page hash list, empty unless named by PAGE=SCRIPT:
// the documents hold no inline script or style.

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct packed_file {
    std::string key;
    std::vector<std::uint8_t> compressed;
    std::size_t original_size = 0;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "pack_assets: %s\n", message.c_str());
    std::exit(1);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> brotli_compress(const std::string& data, const std::string& name) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) fail("file too large to compress: " + name);
    std::vector<std::uint8_t> out(size);
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                              data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                              &size, out.data()) == BROTLI_FALSE) {
        fail("Brotli compression failed: " + name);
    }
    out.resize(size);
    return out;
}

// The content-security-policy hash-source form: 'sha256-' + standard Base64 + "'".
std::string sha256_hash_source(const std::string& data) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(data.data()),
                      static_cast<gssize>(data.size()));
    guint8 digest[32];
    gsize digest_length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &digest_length);
    g_checksum_free(checksum);
    if (digest_length != sizeof digest) fail("unexpected SHA-256 digest length");
    gchar* base64 = g_base64_encode(digest, digest_length);
    std::string source = "'sha256-" + std::string(base64) + "'";
    g_free(base64);
    if (source.size() != 53) fail("unexpected hash source length");
    return source;
}

// A C++ string literal for plain ASCII keys and hash sources; anything else is refused
// so the generated code never depends on the compiler's source character set.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') fail("unsupported character in " + text);
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    std::string function_name = "built_in_asset_table";
    if (argc > 2 && std::string_view(argv[1]) == "--function") {
        function_name = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 5)
        fail("usage: pack_assets [--function NAME] OUTPUT.cpp ROOT_DIR SCRIPT_NAME FILE...");
    const std::filesystem::path output = argv[1];
    const std::filesystem::path root = argv[2];
    const std::string script_name = argv[3];

    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> page_scripts;  // page, script
    for (int i = 4; i < argc; ++i) {
        const std::string argument = argv[i];
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            page_scripts.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
        } else {
            names.push_back(argument);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (std::find(names.begin(), names.end(), script_name) == names.end()) {
        fail("the hashed script is not among the packed files: " + script_name);
    }

    for (const auto& [page, script] : page_scripts) {
        for (const std::string* name : {&page, &script}) {
            if (std::find(names.begin(), names.end(), *name) == names.end()) {
                fail("a page script entry names a file that is not packed: " + *name);
            }
        }
        if (!page.ends_with(".html")) fail("a page script entry names no page: " + page);
    }

    std::vector<packed_file> files;
    std::string script_hash;
    std::vector<std::pair<std::string, std::string>> file_hashes;  // name, hash source
    for (const std::string& name : names) {
        const std::string data = read_file(root / name);
        files.push_back({"/" + name, brotli_compress(data, name), data.size()});
        if (name == script_name) script_hash = sha256_hash_source(data);
        file_hashes.emplace_back(name, sha256_hash_source(data));
    }
    const auto hash_of = [&](const std::string& name) {
        return std::find_if(file_hashes.begin(), file_hashes.end(),
                            [&](const auto& entry) { return entry.first == name; })
            ->second;
    };

    std::ostringstream code;
    code << "// Generated by pack_assets from " << root.string() << "; do not edit.\n"
         << "#include <cstdint>\n\n#include \"asset_table.h\"\n\n"
         << "namespace quolvex {\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        code << "// " << files[i].key << ": " << files[i].original_size << " bytes, "
             << files[i].compressed.size() << " compressed\n"
             << "constexpr std::uint8_t file_" << i << "[] = {";
        for (std::size_t j = 0; j < files[i].compressed.size(); ++j) {
            code << (j % 16 == 0 ? "\n    " : " ") << unsigned{files[i].compressed[j]} << ",";
        }
        code << "\n};\n\n";
    }
    // Each page's own script hashes, for the pages named by PAGE=SCRIPT.
    std::vector<std::vector<std::string>> own_hash_lists(files.size());
    for (const auto& [page, script] : page_scripts) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i].key == "/" + page) own_hash_lists[i].push_back(hash_of(script));
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (own_hash_lists[i].empty()) continue;
        code << "constexpr csp_hash page_" << i << "_hashes[] = {\n";
        for (const std::string& hash : own_hash_lists[i]) {
            code << "    {hash_kind::script, " << literal(hash) << "},\n";
        }
        code << "};\n\n";
    }
    code << "constexpr asset_file files[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        code << "    {" << literal(files[i].key) << ", file_" << i << "},\n";
    }
    code << "};\n\n"
         << "constexpr csp_hash global_hashes[] = {\n"
         << "    {hash_kind::script, " << literal(script_hash) << "},\n"
         << "};\n\n"
         << "constexpr page_hashes page_hash_lists[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].key.ends_with(".html")) continue;
        code << "    {" << literal(files[i].key) << ", ";
        if (own_hash_lists[i].empty()) {
            code << "{}},\n";
        } else {
            code << "page_" << i << "_hashes},\n";
        }
    }
    code << "};\n\n"
         << "constexpr asset_table table{files, global_hashes, page_hash_lists};\n\n"
         << "}  // namespace\n\n"
         << "const asset_table& " << function_name << "() noexcept { return table; }\n\n"
         << "}  // namespace quolvex\n";

    // Written beside the target and renamed, so an interrupted build never leaves a
    // truncated source that looks up to date.
    std::filesystem::path temporary = output;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << code.str();
        if (!out.flush()) fail("cannot write " + temporary.string());
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error) fail("cannot write " + output.string() + ": " + error.message());
    return 0;
}
