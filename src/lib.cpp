#include "lib.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "application_context.h"
#include "setup_hook.h"
#include "startup.h"

namespace quolvex {
namespace {

struct context_thread_work {
    context_factory factory;
    result<application_context> context = error{error_kind::platform, "no context was made"};
};

void* create_context_entry(void* argument) noexcept {
    auto& work = *static_cast<context_thread_work*>(argument);
    pthread_setname_np(pthread_self(), context_thread_name);
    try {
        work.context = work.factory();
    } catch (const std::exception& failure) {
        work.context = error{error_kind::platform, failure.what()};
    } catch (...) {
        work.context = error{error_kind::platform, "unknown exception"};
    }
    return nullptr;
}

std::string os_error_text(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// Returns the exit status. Every object of the start-up lives in this frame or
// below, so all of it is released before the process ends.
int run_client(std::unique_ptr<application_builder> builder, context_factory create) {
    builder->setup(setup_main_window);

    auto created = create_context_on_thread(std::move(create));
    if (!created) {
        report_startup_failure(startup_step::context_thread, created.error().message);
        return startup_failure_exit_status;
    }
    if (!created.value()) {
        // Nothing of the start-up is released: the process ends here.
        report_startup_failure(startup_step::context_creation, created.value().error().message);
        std::_Exit(startup_failure_exit_status);
    }

    auto ran = builder->run(std::move(created.value()).value());
    if (!ran) {
        report_startup_failure(startup_step::shell_run, ran.error().message);
        return startup_failure_exit_status;
    }
    return ran.value();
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
        case startup_step::setup_hook:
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
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    }
    std::fflush(stderr);
}

result<result<application_context>> create_context_on_thread(context_factory factory,
                                                             std::size_t stack_size) {
    const auto unable = [](int code) {
        return error{error_kind::platform,
                     "unable to create thread with 8MiB stack: " + os_error_text(code)};
    };

    pthread_attr_t attributes;
    if (const int code = pthread_attr_init(&attributes); code != 0) return unable(code);
    struct attributes_guard {
        pthread_attr_t& attributes;
        ~attributes_guard() { pthread_attr_destroy(&attributes); }
    } guard{attributes};
    if (const int code = pthread_attr_setstacksize(&attributes, stack_size); code != 0) {
        return unable(code);
    }

    context_thread_work work{std::move(factory)};
    pthread_t thread;
    if (const int code = pthread_create(&thread, &attributes, create_context_entry, &work);
        code != 0) {
        return unable(code);
    }
    pthread_join(thread, nullptr);
    return std::move(work.context);
}

void run(std::unique_ptr<application_builder> shell) {
    run(std::move(shell), [] { return create_context(built_in_asset_table()); });
}

void run(std::unique_ptr<application_builder> shell, context_factory create) {
    const int exit_status = run_client(std::move(shell), std::move(create));
    std::fflush(stdout);
    if (exit_status != 0) std::exit(exit_status);
}

}  // namespace quolvex
