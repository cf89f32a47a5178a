// Serving each startup-page file as the webview would ask for it: lookup,
// Brotli decompression, policy building for the document, headers.

#include <benchmark/benchmark.h>

#include "app_config.h"
#include "asset_serving.h"
#include "checked_benchmarks.h"

namespace {

// The policy is fixed here rather than taken from the client's configuration, so the figures do
// not move when that changes.
quolvex::security_config startup_security() {
    quolvex::security_config security;
    security.content_security_policy =
        "default-src 'self'; style-src 'self'; img-src 'self' data:; script-src 'self'";
    return security;
}

void serve(benchmark::State& state, const char* url) {
    // The security settings and the table are fetched before the loop, so only answering the
    // request is timed.
    const quolvex::security_config security = startup_security();
    const quolvex::asset_table& table = quolvex::built_in_asset_table();
    std::size_t bytes = 0;
    for (auto _ : state) {
        quolvex::asset_response response =
            quolvex::serve_asset_request(url, table, security, quolvex::local_page_origin);
        // An error response also has a body; without this test a failed lookup would be timed as a
        // fast success. After SkipWithError the loop must be left at once.
        if (response.status != 200) {
            state.SkipWithError("request not served");
            break;
        }
        // Sums the bodies of all iterations, so the reported rate is in bytes of response body per
        // second.
        bytes += response.body.size();
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK_CAPTURE(serve, index_html, "quolvex://localhost")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(serve, bootstrap_js, "quolvex://localhost/bootstrap.js")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(serve, bootstrap_css, "quolvex://localhost/bootstrap.css")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return checked_benchmarks::run(argc, argv); }
