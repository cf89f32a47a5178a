/*
 * Starts the client and decides how its process ends. `run` passes through `run_client`, which
 * registers the setup hook, has the application context made on a separate thread and gives it to
 * the builder to run. Failures travel up as values: the thread's outcome tells a thread that did
 * not start from a factory that failed, and `run_client` reports either and returns a
 * `process_end`. The public `run` acts on that value after the start-up objects are gone.
 */
#include "lib.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "application_context.h"
#include "setup_hook.h"
#include "startup.h"

namespace quolvex {
namespace {

// What the new thread works on. `outcome` refers to a local of create_context_on_thread, so the
// thread must be joined before that function returns.
struct context_thread_work {
    context_factory factory;
    context_thread_outcome& outcome;
};

// The thread's start routine. Exceptions have to stop here: one that left a noexcept function
// would call std::terminate instead of reaching the caller as an error in `outcome`.
void* create_context_entry(void* argument) noexcept {
    auto& work = *static_cast<context_thread_work*>(argument);
    pthread_setname_np(pthread_self(), context_thread_name);
    try {
        work.outcome.created = work.factory();
    } catch (const std::exception& failure) {
        work.outcome.created = error{error_kind::platform, failure.what()};
    } catch (...) {
        work.outcome.created = error{error_kind::platform, "unknown exception"};
    }
    return nullptr;
}

// On Linux, code 11 gives "Resource temporarily unavailable (os error 11)".
std::string os_error_text(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// How the process ends.
struct process_end {
    int status = 0;
    // At once, with no exit handler run: a context creation that failed ends
    // the process as its thread's fatal error would.
    bool at_once = false;
};

// Reports the failure and picks the manner of the end: a failed context creation ends the process
// at once, the other steps end it through std::exit.
process_end failed_at(startup_step step, std::string_view message) noexcept {
    report_startup_failure(step, message);
    return {startup_failure_exit_status, step == startup_step::context_creation};
}

// Every object of the start-up lives in this frame or below, so all of it is
// released before the process ends.
process_end run_client(std::unique_ptr<application_builder> builder, context_factory create) {
    builder->setup(setup_main_window);

    auto outcome = create_context_on_thread(std::move(create));
    // Checked first: when the thread did not start, no factory ran and `created` holds no result
    // of one.
    if (outcome.not_started) {
        return failed_at(startup_step::context_thread, outcome.not_started->message);
    }
    if (!outcome.created) {
        return failed_at(startup_step::context_creation, outcome.created.error().message);
    }

    auto ran = builder->run(std::move(outcome.created).value());
    if (!ran) return failed_at(startup_step::shell_run, ran.error().message);
    // A run that returned a value may still carry the setup hook's error, so this comes before its
    // exit status is used.
    if (!ran->setup) return failed_at(startup_step::setup, ran->setup.error().message);
    return {ran->exit_status};
}

}  // namespace

std::vector<std::string> startup_failure_lines(startup_step step, std::string_view message) {
    switch (step) {
        case startup_step::context_thread: return {std::string(message)};
        case startup_step::context_creation:
            return {
                std::string("thread '") + context_thread_name + "' failed: " + std::string(message),
                std::string(context_creation_failed_line)};
        case startup_step::shell_run:
            return {"failed to run Quolvex desktop application: " + std::string(message)};
        case startup_step::setup:
            return {"Failed to setup app: error encountered during setup hook: " +
                    std::string(message)};
    }
    return {std::string(message)};
}

void report_startup_failure(startup_step step, std::string_view message) noexcept {
    try {
        for (const std::string& line : startup_failure_lines(step, message)) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    } catch (...) {
        // Building the lines allocates and may throw. The fallback prints the bare message by its
        // length, as a string_view need not end in a null.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    }
    std::fflush(stderr);
}

context_thread_outcome create_context_on_thread(context_factory factory, std::size_t stack_size) {
    context_thread_outcome outcome;
    // The pthread functions return their error code and do not set errno, so the code is passed
    // in. `outcome` is moved out, so a caller must return right after.
    const auto unable = [&outcome](int code) {
        outcome.not_started =
            error{error_kind::platform,
                  "unable to create thread with 8MiB stack: " + os_error_text(code)};
        return std::move(outcome);
    };

    pthread_attr_t attributes;
    if (const int code = pthread_attr_init(&attributes); code != 0) return unable(code);
    // Declared after the init succeeded, so that attributes are destroyed on each later return but
    // not when they were never set up.
    struct attributes_guard {
        pthread_attr_t& attributes;
        ~attributes_guard() { pthread_attr_destroy(&attributes); }
    } guard{attributes};
    if (const int code = pthread_attr_setstacksize(&attributes, stack_size); code != 0) {
        return unable(code);
    }

    context_thread_work work{std::move(factory), outcome};
    pthread_t thread;
    if (const int code = pthread_create(&thread, &attributes, create_context_entry, &work);
        code != 0) {
        return unable(code);
    }
    // The join keeps `work` and `outcome` alive while the thread uses them, and makes its writes
    // visible here.
    pthread_join(thread, nullptr);
    return outcome;
}

void run(std::unique_ptr<application_builder> shell) {
    // The lambda is called on the context thread, so the asset table is obtained there too.
    run(std::move(shell), [] { return create_context(built_in_asset_table()); });
}

// The one place where the process ends; a normal end returns to `main`.
void run(std::unique_ptr<application_builder> shell, context_factory create) {
    const process_end end = run_client(std::move(shell), std::move(create));
    // std::_Exit skips exit handlers and static destructors; report_startup_failure has already
    // flushed the message to stderr.
    if (end.at_once) std::_Exit(end.status);
    std::fflush(stdout);
    if (end.status != 0) std::exit(end.status);
}

}  // namespace quolvex
