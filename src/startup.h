#pragma once

// Pieces of start-up that tests drive on their own.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "application_context.h"
#include "result.h"

namespace quolvex {

inline constexpr int startup_failure_exit_status = 101;
inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
inline constexpr const char* context_thread_name = "gen-app-context";
inline constexpr std::string_view context_creation_failed_line =
    "the generated application context failed during its creation";
inline constexpr std::string_view setup_hook_failed_prefix =
    "Failed to setup app: error encountered during setup hook: ";

// Writes one line of a start-up failure to standard error.
void report_startup_failure(std::string_view line);

// What the context creation thread handed back: the context, or nothing when
// creating it failed (the thread has then reported its own failure).
using context_factory = std::function<application_context()>;

// Runs `factory` on a new thread with an explicit 8 MiB stack and waits for it.
// Returns an error when the thread cannot be started.
result<std::optional<application_context>> create_context_on_thread(
    context_factory factory, std::size_t stack_size = context_thread_stack_size);

}  // namespace quolvex
