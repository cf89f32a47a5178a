#pragma once

// The failure page's decisions, apart from the engine: which failed load it
// stands in for, when it tries again, and what a crash of the page's process
// calls for. The shell reads the engine's reports in these terms and carries
// out the answers.

#include <chrono>
#include <optional>
#include <vector>

#include "crash_limit.h"
#include "load_failure.h"

namespace quolvex {

// A failed load as the engine reports it, without the engine's error types.
enum class engine_load_error {
    transport,          // the engine's own transport failure, or a failure it gives no name
    other_network,      // another network error of the engine's (a bad address, a scheme)
    not_a_load,         // a refused navigation, a download, a media error
    cancelled,          // the engine stopped the load (a stop, another navigation)
    name_not_resolved,  // the resolver's
    refused,
    timed_out,
    host_not_found,
    unreachable,      // the network or the host
    restricted_port,  // the engine never connects to the address's port
    broken_off,       // the connection was closed or never made
    other_io,
    other,
};

// What the failure page says for it; nothing for what is no failure of the
// network. Without a network every such failure is "offline".
std::optional<load_error> classify_load_error(engine_load_error error,
                                              bool network_available) noexcept;

// A load of the application's document that ended with neither a document nor
// a failure of the network (the server answered 204, or sent a file): the failure
// page says so when nothing of the application is shown (the startup page, the
// failure page), which would otherwise stay for ever. Over a page of the
// application, which stays as in any browser, it says nothing.
bool shows_answer_without_page(engine_load_error error, bool client_page_shown) noexcept;

// The pause before the next automatic retry of a page showing `kind` after
// `attempt` retries; nothing when this failure waits for the user. The pause a
// server asked for (`server_pause`, already bounded) takes the place of the
// client's own. A page reloading after a crash tries at once: its reload was
// under way already.
std::optional<std::chrono::milliseconds> next_retry_pause(
    failure_kind kind, unsigned attempt, bool timed_retries,
    std::optional<std::chrono::seconds> server_pause = std::nullopt) noexcept;

// How long the reload of a page whose process ended may leave the view empty
// before the failure page says what is happening and takes the reload over.
inline constexpr std::chrono::milliseconds reload_patience{1000};

// How the page's web process ended.
enum class process_end { asked_by_client, memory_limit, crashed };

struct recovery {
    enum class action { nothing, reload, show_failure_page };
    action what = action::nothing;
    stop_reason reason = stop_reason::crashed_repeatedly;  // for the failure page

    friend bool operator==(const recovery&, const recovery&) = default;
};

// Answers the ends of the page's process: reload, within the crash limit, and
// the failure page once it is reached or the memory limit ended the page. The
// failure page itself is reloaded within the same limit, and left alone past it.
class crash_recovery {
public:
    recovery answer(process_end end, bool failure_page_shown,
                    crash_limit::clock::time_point when) noexcept;
    std::vector<crash_limit::clock::time_point> recent() const { return crashes_.recent(); }

private:
    crash_limit crashes_;
};

}  // namespace quolvex
