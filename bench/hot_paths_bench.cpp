// Work the client does on its way to the first page and for each request:
// building the injected script, parsing addresses and deciding a page's command.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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
