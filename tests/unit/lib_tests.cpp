/*
 * Checks the thread on which the application context is created and the lines reported when
 * startup fails. create_context_on_thread runs a factory on a named thread with a large stack. It
 * keeps two failures apart: not_started is set when there was no thread, while created carries the
 * factory's own result or error. startup_failure_lines words an error according to the step that
 * failed.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "startup.h"

namespace quolvex {
namespace {

TEST(context_creation_thread, runs_the_factory_on_a_thread_with_an_eight_mebibyte_stack) {
    std::size_t stack_size = 0;
    std::string name;
    // The factory writes to this test's locals from the other thread. They are read without a lock
    // afterwards, so the call must not return before that thread is done.
    auto created = create_context_on_thread([&] {
        pthread_attr_t attributes;
        // Asks for the attributes of the running thread rather than the defaults. The object it
        // fills has to be destroyed again.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        // Linux limits a thread name to 15 characters and a NUL, so a longer context_thread_name
        // could not match below.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        return result<application_context>(application_context{});
    });
    EXPECT_FALSE(created.not_started);
    EXPECT_TRUE(created.created);
    EXPECT_EQ(stack_size, 8u * 1024 * 1024);
    EXPECT_EQ(name, context_thread_name);
}

TEST(context_creation_thread, a_failing_factory_hands_its_error_back_unchanged) {
    const error failure{error_kind::invalid_input, "version does not parse"};
    auto returned =
        create_context_on_thread([&]() -> result<application_context> { return failure; });
    EXPECT_FALSE(returned.not_started);
    ASSERT_FALSE(returned.created);
    EXPECT_EQ(returned.created.error(), failure);

    // An exception leaving the thread would end the process, so it has to be caught there and come
    // back as an error with its what() text.
    auto thrown = create_context_on_thread(
        []() -> result<application_context> { throw std::runtime_error("out of luck"); });
    EXPECT_FALSE(thrown.not_started);
    ASSERT_FALSE(thrown.created);
    EXPECT_EQ(thrown.created.error().message, "out of luck");
}

TEST(context_creation_thread, a_thread_that_cannot_start_is_an_error) {
    // No machine can give a thread a stack this large.
    auto created = create_context_on_thread(
        [] { return result<application_context>(application_context{}); }, std::size_t{1} << 62);
    ASSERT_TRUE(created.not_started);
    // The words 8MiB are fixed text and do not follow the size passed in, here 2^62 bytes. The
    // system's reason after the prefix is not compared.
    EXPECT_TRUE(
        created.not_started->message.starts_with("unable to create thread with 8MiB stack: "))
        << created.not_started->message;
}

TEST(startup_failure, each_step_puts_its_words_before_the_message_as_it_came) {
    const std::string_view message = "QUOLVEX_URL: invalid URL: `x`";
    using lines = std::vector<std::string>;
    EXPECT_EQ(startup_failure_lines(startup_step::context_thread, message),
              lines{std::string(message)});
    EXPECT_EQ(startup_failure_lines(startup_step::shell_run, message),
              lines{"failed to run Quolvex desktop application: " + std::string(message)});
    EXPECT_EQ(
        startup_failure_lines(startup_step::setup, message),
        lines{"Failed to setup app: error encountered during setup hook: " + std::string(message)});
    // The thread's report first, naming the thread; the fixed line last.
    const lines creation = startup_failure_lines(startup_step::context_creation, message);
    // The only step here that gives two lines; the count is asserted before either is indexed.
    ASSERT_EQ(creation.size(), 2u);
    EXPECT_NE(creation[0].find(context_thread_name), std::string::npos);
    EXPECT_TRUE(creation[0].ends_with(message)) << creation[0];
    EXPECT_EQ(creation[1], context_creation_failed_line);
}

}  // namespace
}  // namespace quolvex
