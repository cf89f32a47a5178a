#pragma once

// Pieces of start-up that tests drive on their own.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application_context.h"
#include "result.h"

namespace quolvex {

inline constexpr int startup_failure_exit_status = 101;
inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
inline constexpr const char* context_thread_name = "gen-app-context";
inline constexpr std::string_view context_creation_failed_line =
    "the generated application context failed during its creation";

// The steps of start-up that can fail, each with its own words on standard error.
enum class startup_step { context_thread, context_creation, shell_run, setup };

// The lines a failure at `step` writes to standard error: the step's words
// before the error's message, which is kept as it came. A failed context
// creation is the thread's report followed by the line that says so.
std::vector<std::string> startup_failure_lines(startup_step step, std::string_view message);

// Writes those lines.
void report_startup_failure(startup_step step, std::string_view message) noexcept;

using context_factory = std::function<result<application_context>()>;

// What became of the context creation thread.
struct context_thread_outcome {
    // The thread could not be started.
    std::optional<error> not_started;
    // What the factory gave when the thread ran; a factory that threw gives its
    // exception's text.
    result<application_context> created = error{error_kind::platform, "no context was made"};
};

// Runs `factory` on a new thread with an explicit 8 MiB stack and waits for it.
context_thread_outcome create_context_on_thread(context_factory factory,
                                                std::size_t stack_size = context_thread_stack_size);

}  // namespace quolvex
