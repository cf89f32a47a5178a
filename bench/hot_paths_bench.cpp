// Work the client does on its way to the first page and for each request:
// building the injected script, parsing addresses and deciding a page's command.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "access_authority.h"
#include "checked_benchmarks.h"
#include "initialization_script.h"
#include "whatwg/url.h"

namespace {

void build_initialization_script(benchmark::State& state) {
    auto app_url = whatwg::parse("https://app.quolvex.ru/");
    if (!app_url) {
        state.SkipWithError("cannot parse the application URL");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto script = quolvex::initialization_script(*app_url);
        if (!script) {
            state.SkipWithError("the script was not built");
            break;
        }
        bytes += script.value().size();
        benchmark::DoNotOptimize(script);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(build_initialization_script);

// Before timing: parsing `address` gives `href`, or the benchmark reports an error.
bool parses_to(benchmark::State& state, const char* address, const whatwg::url* base,
               std::string_view href) {
    const auto url = whatwg::parse(address, base);
    if (url && url->href() == href) return true;
    const std::string problem =
        std::string(address) +
        (url ? " gave " + std::string(url->href()) : std::string(" was not parsed")) +
        ", expected " + std::string(href);
    state.SkipWithError(problem.c_str());
    return false;
}

void parse_url(benchmark::State& state, const char* address, std::string_view href) {
    if (!parses_to(state, address, nullptr, href)) return;
    for (auto _ : state) {
        auto url = whatwg::parse(address);
        benchmark::DoNotOptimize(url);
    }
}
// What the navigation guard parses for a typical in-app link.
BENCHMARK_CAPTURE(parse_url, typical_address,
                  "https://app.quolvex.ru/projects/42/tasks?filter=open&sort=due#task-7",
                  "https://app.quolvex.ru/projects/42/tasks?filter=open&sort=due#task-7");
BENCHMARK_CAPTURE(parse_url, origin_only, "https://app.quolvex.ru/", "https://app.quolvex.ru/");
BENCHMARK_CAPTURE(parse_url, idn_host, "https://пример.рф/путь?q=значение",
                  "https://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C"
                  "?q=%D0%B7%D0%BD%D0%B0%D1%87%D0%B5%D0%BD%D0%B8%D0%B5");

void parse_relative_url(benchmark::State& state) {
    auto base = whatwg::parse("https://app.quolvex.ru/projects/42/");
    if (!base) {
        state.SkipWithError("cannot parse the base");
        return;
    }
    if (!parses_to(state, "../17/files?page=2", &base.value(),
                   "https://app.quolvex.ru/projects/17/files?page=2")) {
        return;
    }
    for (auto _ : state) {
        auto url = whatwg::parse("../17/files?page=2", &base.value());
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(parse_relative_url);

// One decision of the client's access authority for a command a remote page sends
// with the right key (a wrong key writes a line to standard error, so it is left out).
void decide_access(benchmark::State& state, const char* command,
                   quolvex::invocation_outcome expected) {
    const quolvex::access_authority authority = quolvex::make_client_access_authority().value();
    const quolvex::invocation call{.document_url = "https://app.quolvex.ru/projects/42",
                                   .command = command,
                                   .key = authority.invocation_key().text()};
    if (authority.decide(call).outcome != expected) {
        state.SkipWithError("unexpected outcome");
        return;
    }
    for (auto _ : state) {
        quolvex::decision answer = authority.decide(call);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK_CAPTURE(decide_access, unknown_command, "greet", quolvex::invocation_outcome::refused);
BENCHMARK_CAPTURE(decide_access, built_in_not_granted, "plugin:window|close",
                  quolvex::invocation_outcome::refused);
BENCHMARK_CAPTURE(decide_access, channel_fetch, "plugin:channel|fetch",
                  quolvex::invocation_outcome::answered_by_shell);

}  // namespace

int main(int argc, char** argv) { return checked_benchmarks::run(argc, argv); }
