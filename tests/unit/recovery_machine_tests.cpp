#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "recovery_machine.h"
#include "simulated_window.h"

namespace quolvex {
namespace {

using namespace std::chrono_literals;
using testing::simulated_window;
using testing::step;

std::string played(const std::vector<step>& steps) {
    std::string out;
    for (step s : steps) out.append(testing::step_name(s)).append("; ");
    return out;
}

std::string broken(const simulated_window& window) {
    std::string out;
    for (const std::string& v : window.violations()) out.append(v).append("\n");
    return out;
}

// ---------------------------------------------------------------------------
// Every sequence of up to `depth` steps. A state reached before with as many
// steps left has the same futures, so it is walked once.

struct walk {
    std::size_t depth;
    std::size_t steps_played = 0;
    std::unordered_set<std::string> seen;
    std::vector<std::string> failures;
    std::set<std::string> met;

    void from(const simulated_window& window, std::size_t left) {
        if (left == 0 || failures.size() >= 5) return;
        for (std::size_t i = 0; i < testing::step_count; ++i) {
            simulated_window next = window;
            next.play(static_cast<step>(i));
            ++steps_played;
            met.insert(next.promises_met().begin(), next.promises_met().end());
            if (!next.violations().empty()) {
                failures.push_back(broken(next));
                continue;
            }
            if (!seen.insert(std::to_string(left) + next.key()).second) continue;
            from(next, left - 1);
        }
    }
};

// A few seconds in an optimised build. AddressSanitizer runs it some twenty times
// slower: there the walk, there for memory errors, is two steps shorter.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOLVEX_WALK_UNDER_SANITIZER 1
#endif
#endif
#if defined(QUOLVEX_WALK_UNDER_SANITIZER) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t default_walk_depth = 5;
#else
constexpr std::size_t default_walk_depth = 7;
#endif

TEST(recovery_walk, every_sequence_keeps_every_promise) {
    // QUOLVEX_RECOVERY_WALK_DEPTH walks deeper by hand.
    const char* asked = std::getenv("QUOLVEX_RECOVERY_WALK_DEPTH");
    walk all{asked != nullptr ? std::stoul(asked) : default_walk_depth, 0, {}, {}, {}};
    all.from(simulated_window{}, all.depth);
    for (const std::string& failure : all.failures) ADD_FAILURE() << failure;
    // Every promise of the fault sequence's table that the machine has a part in
    // came up somewhere in the walk.
    EXPECT_EQ(all.met, (std::set<std::string>{"certificate", "crash", "elsewhere-unpressed",
                                              "failure-off-root", "retry-press", "silent-card"}));
    std::printf("walked %zu steps to depth %zu; %zu states\n", all.steps_played, all.depth,
                all.seen.size());
}

// ---------------------------------------------------------------------------
// Longer random sequences; a failure shrinks to a short one, which then joins
// the table below.

RC_GTEST_PROP(recovery_random, long_sequences_keep_every_promise, ()) {
    const auto steps = *rc::gen::container<std::vector<step>>(
        rc::gen::map(rc::gen::inRange<int>(0, static_cast<int>(testing::step_count)),
                     [](int i) { return static_cast<step>(i); }));
    simulated_window window;
    for (step s : steps) {
        window.play(s);
        if (!window.violations().empty()) break;
    }
    RC_LOG() << broken(window);
    RC_ASSERT(window.violations().empty());
}

// ---------------------------------------------------------------------------
// Sequences that broke a promise once, in the engine or in the model.

struct regression {
    const char* label;
    std::vector<step> steps;
};
void PrintTo(const regression& r, std::ostream* out) { *out << r.label; }

class recovery_regressions : public ::testing::TestWithParam<regression> {};

TEST_P(recovery_regressions, keep_every_promise) {
    simulated_window window;
    for (step s : GetParam().steps) window.play(s);
    EXPECT_TRUE(window.violations().empty()) << played(GetParam().steps) << "\n" << broken(window);
}

INSTANTIATE_TEST_SUITE_P(
    table, recovery_regressions,
    ::testing::Values(
        // A press on the app's link answered by 503 stayed unspent; the timed
        // retry, which the engine counts as a gesture, then spent it on a
        // redirect to the sign-on host.
        regression{"press_of_a_failed_link_is_spent_with_it",
                   {step::server_up, step::server_unavailable, step::click_link,
                    step::server_elsewhere, step::timer}},
        // The app's script sent to a sign-on host retried by itself, loaded the
        // app again, whose script went there again.
        regression{"redirect_away_waits_for_a_press",
                   {step::server_up, step::server_elsewhere, step::script_navigates, step::timer,
                    step::timer, step::timer}},
        regression{"retry_press_hands_nothing_over",
                   {step::server_elsewhere, step::press_retry, step::press_open, step::press_open}},
        regression{"refused_port_gets_the_clients_page",
                   {step::server_restricted_port, step::timer, step::press_retry}},
        regression{"crash_while_the_server_hangs",
                   {step::server_up, step::server_hanging, step::crash, step::timer, step::timer,
                    step::server_up}},
        regression{"client_page_crashing_past_the_limit_comes_back",
                   {step::server_refusing, step::crash, step::crash, step::crash, step::crash,
                    step::timer, step::network_up}},
        regression{
            "attempt_from_the_client_page_to_a_silent_server_ends",
            {step::server_refusing, step::server_hanging, step::timer, step::timer, step::timer}}));

// ---------------------------------------------------------------------------
// The machine's answers themselves, where the sequence alone says too little.

whatwg::url app() { return whatwg::parse("https://app.test/").value(); }

template <class T>
const T* find(const recovery_actions& actions) {
    for (const auto& action : actions) {
        if (const auto* found = std::get_if<T>(&action)) return found;
    }
    return nullptr;
}

TEST(recovery_machine, a_gateway_error_is_refused_and_its_retry_follows_retry_after) {
    recovery_machine machine(app());
    const auto t = recovery_machine::clock::time_point{} + 1h;
    machine.handle(recovery_event::load_committed{"quolvex://localhost"}, t);
    machine.handle(recovery_event::load_finished{"quolvex://localhost"}, t);
    machine.handle(recovery_event::navigation_asked{"https://app.test/"}, t);
    machine.handle(recovery_event::load_started{}, t);
    EXPECT_TRUE(find<recovery_action::refuse>(machine.handle(
        recovery_event::response{"https://app.test/", 503, 20, std::chrono::seconds(7)}, t)));
    const auto shown = machine.handle(
        recovery_event::load_failed{"https://app.test/", engine_load_error::not_a_load}, t);
    const auto* page = find<recovery_action::load_client_page>(shown);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->way, recovery_action::load_client_page::how::replace_shown_page);
    machine.handle(recovery_event::load_committed{std::string(failure_page_address)}, t);
    const auto filled =
        machine.handle(recovery_event::load_finished{std::string(failure_page_address)}, t);
    const auto* fill = find<recovery_action::fill_client_page>(filled);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->content.kind, failure_kind::server_error);
    EXPECT_EQ(fill->retry_target, "https://app.test/");
    EXPECT_EQ(fill->next_retry, std::chrono::milliseconds(7000));
    EXPECT_EQ(find<recovery_action::arm_timer>(filled)->delay, 7000ms);
}

TEST(recovery_machine, a_restricted_port_is_named_and_waits_for_a_press) {
    recovery_machine machine(app());
    const auto t = recovery_machine::clock::time_point{} + 1h;
    machine.handle(recovery_event::load_committed{"quolvex://localhost"}, t);
    machine.handle(recovery_event::load_finished{"quolvex://localhost"}, t);
    const auto shown = machine.handle(
        recovery_event::load_failed{"https://app.test:1/", engine_load_error::restricted_port}, t);
    EXPECT_TRUE(find<recovery_action::refuse>(shown));
    machine.handle(recovery_event::load_committed{std::string(failure_page_address)}, t);
    const auto filled =
        machine.handle(recovery_event::load_finished{std::string(failure_page_address)}, t);
    const auto* fill = find<recovery_action::fill_client_page>(filled);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->content.kind, failure_kind::restricted_port);
    EXPECT_EQ(fill->content.title, "Порт закрыт");
    EXPECT_EQ(fill->content.status,
              "Приложение не подключается к адресу «app.test:1»: порт 1 закрыт для веб-страниц.");
    EXPECT_FALSE(fill->next_retry);
    EXPECT_FALSE(find<recovery_action::arm_timer>(filled));
}

TEST(recovery_machine, an_application_url_on_a_port_the_engine_refuses_is_named_at_once) {
    recovery_machine machine(whatwg::parse("http://127.0.0.1:25/").value());
    const auto t = recovery_machine::clock::time_point{} + 1h;
    machine.handle(recovery_event::load_committed{"quolvex://localhost"}, t);
    // The engine drops the startup page's own step there without a word: the
    // client's page is asked for as soon as the startup page has loaded.
    const auto loaded = machine.handle(recovery_event::load_finished{"quolvex://localhost"}, t);
    ASSERT_TRUE(find<recovery_action::load_client_page>(loaded));
    EXPECT_EQ(machine.failure()->kind, failure_kind::restricted_port);
    // Should the step reach the engine's question after all, it goes no further.
    const auto asked = machine.handle(recovery_event::navigation_asked{"http://127.0.0.1:25/"}, t);
    EXPECT_TRUE(find<recovery_action::refuse>(asked));
    EXPECT_FALSE(find<recovery_action::load_client_page>(asked));
    EXPECT_EQ(machine.retry_target(), "http://127.0.0.1:25/");
    // Any other port is the server's to answer.
    recovery_machine other(whatwg::parse("http://127.0.0.1:8025/").value());
    other.handle(recovery_event::load_committed{"quolvex://localhost"}, t);
    EXPECT_TRUE(
        other.handle(recovery_event::navigation_asked{"http://127.0.0.1:8025/"}, t).empty());
}

TEST(recovery_machine, a_crash_during_a_slow_reload_shows_the_client_page_after_its_patience) {
    recovery_machine machine(app());
    auto t = recovery_machine::clock::time_point{} + 1h;
    machine.handle(recovery_event::load_committed{"https://app.test/chat"}, t);
    machine.handle(recovery_event::load_finished{"https://app.test/chat"}, t);
    const auto after_crash = machine.handle(recovery_event::process_ended{process_end::crashed}, t);
    ASSERT_TRUE(find<recovery_action::load_address>(after_crash));
    EXPECT_EQ(find<recovery_action::load_address>(after_crash)->way,
              recovery_action::load_address::how::reload);
    EXPECT_EQ(find<recovery_action::arm_timer>(after_crash)->delay, reload_patience);
    machine.handle(recovery_event::load_started{}, t);
    t += reload_patience;
    const auto watched = machine.handle(recovery_event::timer_fired{}, t);
    const auto* page = find<recovery_action::load_client_page>(watched);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->way, recovery_action::load_client_page::how::load);
    EXPECT_EQ(machine.failure()->kind, failure_kind::reloading);
    EXPECT_EQ(machine.retry_target(), "https://app.test/chat");
}

}  // namespace
}  // namespace quolvex
