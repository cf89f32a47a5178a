// The navigation decision the window makes for every request, and proof that it
// allocates nothing: this program replaces the global operator new with one that
// counts, reports the count per decision and exits non-zero when it is not zero.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "checked_benchmarks.h"
#include "navigation.h"
#include "whatwg/url.h"
#include "window_shell.h"

namespace {

// Counts calls to the replaced operator new from the whole process, the benchmark library
// included, so only a difference between two readings means anything.
std::atomic<std::size_t> allocation_count{0};
// Makes main exit with 1. A wrong decision sets it too, not just an allocation.
std::atomic<bool> allocation_seen{false};

// malloc(0) may return null, but operator new must return a block or throw, so a request for 0
// bytes becomes one for 1.
void* counted_allocation(std::size_t size) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
// The nothrow forms report failure by returning null, so they call malloc themselves instead of
// going through counted_allocation, which throws.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
// Blocks now come from malloc, so every replaced delete must end in free. The sized forms ignore
// the size.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

constexpr const char* app_address = "https://app.quolvex.ru/";

// Exits with 2 on an address that does not parse, which keeps a broken set-up apart from the 1
// that main returns for a failed check.
whatwg::url parsed(const char* address) {
    auto result = whatwg::parse(address);
    if (!result) {
        std::fprintf(stderr, "navigation_bench: cannot parse %s\n", address);
        std::exit(2);
    }
    return *result;
}

// One decision per iteration; the URLs are parsed before timing starts.
void decide(benchmark::State& state, const char* target_address, bool expected) {
    const whatwg::url app_url = parsed(app_address);
    const whatwg::url target = parsed(target_address);
    // The answer is checked once before timing, so a fast but wrong decision is never reported as
    // a result.
    if (quolvex::is_internal_navigation(target, app_url) != expected) {
        state.SkipWithError("unexpected decision");
        allocation_seen = true;
        return;
    }
    // Read after both URLs are parsed, so the strings they allocate are not charged to the
    // decision.
    const std::size_t before = allocation_count.load(std::memory_order_relaxed);
    for (auto _ : state) {
        // Making the inputs opaque in each iteration keeps the compiler from working out the
        // decision once and moving it out of the loop.
        benchmark::DoNotOptimize(target);
        benchmark::DoNotOptimize(app_url);
        bool internal = quolvex::is_internal_navigation(target, app_url);
        benchmark::DoNotOptimize(internal);
    }
    const std::size_t allocations = allocation_count.load(std::memory_order_relaxed) - before;
    // kAvgIterations divides by the iteration count: 2000 allocations in 1000 iterations show as
    // 2. The plain total beside it still reveals a single allocation that the average would round
    // away.
    state.counters["allocs_per_decision"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["allocs_total"] = static_cast<double>(allocations);
    if (allocations != 0) {
        allocation_seen = true;
        state.SkipWithError("the navigation decision allocated");
    }
}

BENCHMARK_CAPTURE(decide, same_host_path, "https://app.quolvex.ru/projects/42?tab=files#top", true);
BENCHMARK_CAPTURE(decide, www_variant, "https://WWW.App.Quolvex.ru/inbox", true);
BENCHMARK_CAPTURE(decide, other_host, "https://docs.example.org/help/article-1", false);
// The host is the application's own, so the scheme alone must make this external.
BENCHMARK_CAPTURE(decide, other_scheme, "http://app.quolvex.ru/", false);
BENCHMARK_CAPTURE(decide, mailto, "mailto:someone@example.org", false);
BENCHMARK_CAPTURE(decide, about_blank, "about:blank", true);
BENCHMARK_CAPTURE(decide, local_page, "quolvex://localhost/index.html", true);

}  // namespace

int main(int argc, char** argv) {
    const int status = checked_benchmarks::run(argc, argv);
    // Tested after the run and ahead of its status, so a failed decision gives a non-zero exit
    // whatever run returned.
    if (allocation_seen) {
        std::fprintf(stderr,
                     "navigation_bench: FAILED: the navigation decision allocated or decided "
                     "wrongly (see allocs_total above)\n");
        return 1;
    }
    return status;
}
