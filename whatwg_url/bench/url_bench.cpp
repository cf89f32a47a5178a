// Parsing speed over the WPT inputs and over typical web addresses.
//
//   whatwg_url_bench [--urltestdata=<path>] [--typical-urls=<path>] [benchmark flags]
//
// Reports time per URL (each iteration parses one URL) and bytes per second.
// The typical addresses (one per line) are split into those whose host is an
// international domain name and the rest, which are plain ASCII.
// Before a benchmark is timed, every one of its inputs is parsed once and its
// href compared with the expected one (the WPT vectors' own, or the table's); a
// mismatch is reported as the benchmark's error and fails the program.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checked_benchmarks.h"
#include "whatwg/url.h"

namespace {

// What parsing an input must give.
enum class expected { href, failure, its_own_href };

struct input {
    std::string text;
    std::optional<whatwg::url> base;
    expected outcome = expected::its_own_href;
    std::string href;  // when `outcome` is `href`
};

input with_href(std::string text, std::string href) {
    return {std::move(text), std::nullopt, expected::href, std::move(href)};
}

// Typical addresses, each with the href the standard gives it.
const std::vector<input> typical = {
    with_href("https://www.example.com/", "https://www.example.com/"),
    with_href("https://example.org/path/to/a/page.html", "https://example.org/path/to/a/page.html"),
    with_href(
        "http://user:secret@shop.example.net:8080/cart/checkout?step=2&coupon=SPRING#summary",
        "http://user:secret@shop.example.net:8080/cart/checkout?step=2&coupon=SPRING#summary"),
    with_href(
        "https://www.search.example/search?q=whatwg+url+parser&hl=en&source=hp&ei=abcdEFGH1234"
        "&oq=whatwg&gs_lcp=Cgdnd3Mtd2l6EAMyBQgAEIAEMgUIABCABDoHCAAQsQMQQ1CpA1iTD2DWEWgAcAB4AIAB"
        "ewGIAfwEkgEDMC41mAEAoAEB&sclient=gws-wiz",
        "https://www.search.example/search?q=whatwg+url+parser&hl=en&source=hp&ei=abcdEFGH1234"
        "&oq=whatwg&gs_lcp=Cgdnd3Mtd2l6EAMyBQgAEIAEMgUIABCABDoHCAAQsQMQQ1CpA1iTD2DWEWgAcAB4AIAB"
        "ewGIAfwEkgEDMC41mAEAoAEB&sclient=gws-wiz"),
    with_href("https://b\xC3\xBC"
              "cher.example/katalog?seite=3",
              "https://xn--bcher-kva.example/katalog?seite=3"),
    with_href("https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
              "https://xn--r8jz45g.xn--zckzah/"),
    with_href("http://[2001:db8::8a2e:370:7334]:8080/index.html",
              "http://[2001:db8::8a2e:370:7334]:8080/index.html"),
    with_href("https://192.168.1.10/admin/", "https://192.168.1.10/admin/"),
    with_href("file:///home/user/Documents/report.pdf", "file:///home/user/Documents/report.pdf"),
    with_href("https://api.example.com/v2/users/12345/repos?per_page=100&page=7",
              "https://api.example.com/v2/users/12345/repos?per_page=100&page=7"),
    with_href("wss://realtime.example.com/socket?token=eyJhbGciOiJIUzI1NiJ9",
              "wss://realtime.example.com/socket?token=eyJhbGciOiJIUzI1NiJ9"),
    with_href("mailto:someone@example.com?subject=Hello",
              "mailto:someone@example.com?subject=Hello"),
    // Pasted with the spaces and the line end around it.
    with_href("  https://www.example.com/ \t\n", "https://www.example.com/"),
};

// Why parsing `in` did not give what it must, or nothing when it did. Addresses
// with no expected href (the typical file's) must give an href that parses back
// to itself.
std::optional<std::string> mismatch(const input& in) {
    const auto result = whatwg::parse(in.text, in.base ? &*in.base : nullptr);
    if (in.outcome == expected::failure) {
        if (!result) return std::nullopt;
        return "parsed as " + std::string(result->href()) + ", expected a failure";
    }
    if (!result) return std::string("not parsed");
    const std::string href(result->href());
    const std::string& want = in.outcome == expected::href ? in.href : href;
    if (href != want) return "gave " + href + ", expected " + want;
    if (in.outcome == expected::its_own_href) {
        const auto again = whatwg::parse(href);
        if (!again || again->href() != href) return "its href " + href + " does not parse back";
    }
    return std::nullopt;
}

std::vector<input> load_wpt(const std::string& path) {
    std::vector<input> inputs;
    std::ifstream file(path, std::ios::binary);
    if (!file) return inputs;
    std::stringstream text;
    text << file.rdbuf();
    // Lone surrogates cannot be read by the JSON library; such cases are
    // dropped here rather than altered.
    const auto vectors = nlohmann::json::parse(text.str(), nullptr, false);
    if (vectors.is_discarded()) {
        std::cerr << "could not read " << path << " (lone surrogates?)\n";
        return inputs;
    }
    for (const auto& test : vectors) {
        if (!test.is_object() || !test.contains("input")) continue;
        input in{test.at("input").get<std::string>(), std::nullopt, expected::its_own_href, {}};
        if (test.value("failure", false)) {
            in.outcome = expected::failure;
        } else if (test.contains("href") && test.at("href").is_string()) {
            in.outcome = expected::href;
            in.href = test.at("href").get<std::string>();
        }
        if (test.contains("base") && test.at("base").is_string()) {
            auto base = whatwg::parse(test.at("base").get<std::string>());
            if (!base) continue;
            in.base = std::move(base).value();
        }
        inputs.push_back(std::move(in));
    }
    return inputs;
}

std::string testdata_path = WHATWG_URL_TESTDATA;
std::string typical_path = WHATWG_URL_TYPICAL;

void run(benchmark::State& state, const std::vector<input>& inputs) {
    if (inputs.empty()) {
        state.SkipWithError("no inputs");
        return;
    }
    for (const input& in : inputs) {
        if (const auto problem = mismatch(in)) {
            // The input as a JSON string, so that its control characters show.
            const std::string shown = nlohmann::json(in.text).dump(
                -1, ' ', false, nlohmann::json::error_handler_t::replace);
            state.SkipWithError((shown + ": " + *problem).c_str());
            return;
        }
    }
    std::int64_t bytes = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const input& in = inputs[i];
        auto result = whatwg::parse(in.text, in.base ? &*in.base : nullptr);
        benchmark::DoNotOptimize(result);
        bytes += static_cast<std::int64_t>(in.text.size());
        if (++i == inputs.size()) i = 0;
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
}

// An address has an IDN host when its serialised host has a Punycode label,
// whether the input spelt it in Unicode or already as "xn--".
bool has_idn_host(const whatwg::url& url) {
    std::string_view host = url.hostname();
    while (!host.empty()) {
        const auto dot = host.find('.');
        if (host.substr(0, 4) == "xn--") return true;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return false;
}

struct typical_set {
    bool found = false;
    std::vector<input> ascii;
    std::vector<input> idn;
};

const typical_set& typical_file() {
    static const typical_set set = [] {
        typical_set s;
        std::ifstream file(typical_path, std::ios::binary);
        if (!file) return s;
        s.found = true;
        for (std::string line; std::getline(file, line);) {
            if (line.empty()) continue;
            const auto parsed = whatwg::parse(line);
            (parsed && has_idn_host(*parsed) ? s.idn : s.ascii)
                .push_back({line, std::nullopt, expected::its_own_href, {}});
        }
        return s;
    }();
    return set;
}

void run_typical_file(benchmark::State& state, const std::vector<input>& inputs) {
    state.SetLabel(std::to_string(inputs.size()) + " addresses");
    run(state, inputs);
}

void bm_typical(benchmark::State& state) { run(state, typical); }

void bm_typical_ascii_https(benchmark::State& state) {
    static const std::vector<input> inputs = {
        with_href("https://www.example.com/path/page.html?a=1&b=2#top",
                  "https://www.example.com/path/page.html?a=1&b=2#top")};
    run(state, inputs);
}

void bm_typical_file_ascii(benchmark::State& state) {
    run_typical_file(state, typical_file().ascii);
}

void bm_typical_file_idn(benchmark::State& state) { run_typical_file(state, typical_file().idn); }

void bm_urltestdata(benchmark::State& state) {
    static const std::vector<input> inputs = load_wpt(testdata_path);
    run(state, inputs);
}

void bm_accessors(benchmark::State& state) {
    const auto parsed = whatwg::parse(typical[2].text);
    if (!parsed || parsed->hostname() != "shop.example.net" ||
        parsed->pathname() != "/cart/checkout" || parsed->search() != "?step=2&coupon=SPRING") {
        state.SkipWithError("the accessors do not give the address's parts");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(parsed->hostname());
        benchmark::DoNotOptimize(parsed->pathname());
        benchmark::DoNotOptimize(parsed->search());
    }
}

BENCHMARK(bm_typical);
BENCHMARK(bm_typical_ascii_https);
BENCHMARK(bm_accessors);

bool readable(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view flag = "--urltestdata=";
    constexpr std::string_view typical_flag = "--typical-urls=";
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]).substr(0, flag.size()) == flag) {
            testdata_path = argv[i] + flag.size();
        } else if (std::string_view(argv[i]).substr(0, typical_flag.size()) == typical_flag) {
            typical_path = argv[i] + typical_flag.size();
        } else {
            rest.push_back(argv[i]);
        }
    }
    // The benchmarks over the input files are left out when a file is missing,
    // and the program then ends with 77, which ctest reports as skipped.
    bool inputs_missing = false;
    if (typical_file().found) {
        benchmark::RegisterBenchmark("bm_typical_file_ascii", bm_typical_file_ascii);
        benchmark::RegisterBenchmark("bm_typical_file_idn", bm_typical_file_idn);
    } else {
        std::cout << "skipped: typical addresses not found: " << typical_path << "\n";
        inputs_missing = true;
    }
    if (readable(testdata_path)) {
        benchmark::RegisterBenchmark("bm_urltestdata", bm_urltestdata);
    } else {
        std::cout << "skipped: WPT inputs not found: " << testdata_path << "\n";
        inputs_missing = true;
    }
    const int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    const int status = checked_benchmarks::run(count, rest.data());
    return status == 0 && inputs_missing ? 77 : status;
}
