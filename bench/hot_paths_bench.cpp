// Work the client does on its way to the first page and for each request:
// building the injected script and parsing addresses.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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

void parse_url(benchmark::State& state, const char* address) {
    for (auto _ : state) {
        auto url = whatwg::parse(address);
        if (!url) {
            state.SkipWithError("not parsed");
            break;
        }
        benchmark::DoNotOptimize(url);
    }
}
// What the navigation guard parses for a typical in-app link.
BENCHMARK_CAPTURE(parse_url, typical_address,
                  "https://app.quolvex.ru/projects/42/tasks?filter=open&sort=due#task-7");
BENCHMARK_CAPTURE(parse_url, origin_only, "https://app.quolvex.ru/");
BENCHMARK_CAPTURE(parse_url, idn_host, "https://пример.рф/путь?q=значение");

void parse_relative_url(benchmark::State& state) {
    auto base = whatwg::parse("https://app.quolvex.ru/projects/42/");
    if (!base) {
        state.SkipWithError("cannot parse the base");
        return;
    }
    for (auto _ : state) {
        auto url = whatwg::parse("../17/files?page=2", &base.value());
        if (!url) {
            state.SkipWithError("not parsed");
            break;
        }
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(parse_relative_url);

}  // namespace
