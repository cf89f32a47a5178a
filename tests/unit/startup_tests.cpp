/*
 * Checks create_context_on_thread, which runs a factory on a separate thread and answers in two
 * layers. The outer result holds an error when the thread cannot start; the optional inside it is
 * empty when the factory threw.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "startup.h"

namespace quolvex {
namespace {

TEST(ContextCreationThread, RunsTheFactoryOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack_size = 0;
    std::string name;
    auto created = create_context_on_thread([&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        // Linux limits a thread's name to 16 bytes, the terminating zero included.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        return application_context{};
    });
    // The locals written by the factory are read below without a lock, which relies on the factory
    // having finished before the call returns.
    ASSERT_TRUE(created);
    EXPECT_TRUE(created.value().has_value());
    EXPECT_EQ(stack_size, 8u * 1024 * 1024);
    EXPECT_EQ(name, context_thread_name);
}

TEST(ContextCreationThread, AFailingFactoryIsReportedAndYieldsNoContext) {
    // Capturing starts before the call because the exception's text is expected on stderr, not in
    // the returned value.
    testing::internal::CaptureStderr();
    auto created = create_context_on_thread(
        []() -> application_context { throw std::runtime_error("version does not parse"); });
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(created);
    EXPECT_FALSE(created.value().has_value());
    EXPECT_NE(report.find("version does not parse"), std::string::npos) << report;
}

TEST(ContextCreationThread, AThreadThatCannotStartIsAnError) {
    // No machine can give a thread a stack this large.
    auto created =
        create_context_on_thread([] { return application_context{}; }, std::size_t{1} << 62);
    ASSERT_FALSE(created);
    EXPECT_TRUE(created.error().message.starts_with("unable to create thread with 8MiB stack: "))
        << created.error().message;
}

}  // namespace
}  // namespace quolvex
