#include "web_context.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include "asset_scheme.h"
#include "crash_limit.h"
#include "dev_settings.h"
#include "local_page.h"

namespace quolvex::gtk {
namespace {

// In MiB, from the machine's physical memory.
unsigned web_process_memory_limit() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    const std::uint64_t physical_mib =
        pages > 0 && page_size > 0
            ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) >> 20
            : 0;
    unsigned limit = web_process_memory_limit_mib(physical_mib);
#ifdef QUOLVEX_DEV_BUILD
    limit = dev_number("QUOLVEX_DEV_WEB_PROCESS_MEMORY_LIMIT_MIB", limit);
#endif
    return limit;
}

}  // namespace

WebKitWebContext* make_web_context(std::shared_ptr<const application_context> context) {
    g_autoptr(WebKitMemoryPressureSettings) settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, web_process_memory_limit());
    // Past the limit itself the process is ended; below it the engine frees
    // what it can at the default conservative and strict thresholds.
    // The engine's own poll interval (30 s) is kept: a poll every 2 s cost the
    // web process about ten times the CPU of a page at rest.
    webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
    // Kept to the end of the process, as the engine's default context is; the
    // windows and the network process have ended before (see end_orderly).
    auto* web_context = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings, nullptr));
    // The pages' origin is the local-page origin, whatever page a window opens first.
    register_asset_scheme(web_context, std::move(context), std::string(local_page_origin));
    return web_context;
}

}  // namespace quolvex::gtk
