/*
 * Feeds sequences of top-level load events to a startup_progress and checks what it answers to
 * each: a phase text, whether to swap processes and whether to reveal. One object lives through
 * all the steps of a test, so every expected answer depends on the events before it and the rows
 * cannot be reordered freely. The window, frame and web process calls return their phase text
 * directly and are checked without the step table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup_progress.h"

namespace quolvex {
namespace {

constexpr const char* startup_page = "quolvex://localhost/";
// Shares its scheme and host with the startup page, so telling the two apart takes the path as
// well.
constexpr const char* failure_page = "quolvex://localhost/failure.html";
constexpr const char* app_page = "https://app.example.com/";

// An omitted `swap` or `reveal` is still checked: the row then demands that nothing is swapped or
// revealed. An empty phase likewise demands silence.
struct step {
    top_load_event event;
    const char* address;
    std::string phase;  // empty: none
    bool swap = false;
    bool reveal = false;
};

// Plays `steps` on one start and checks each step's effects, naming the step.
void play(startup_progress& progress, const std::vector<step>& steps) {
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const step& each = steps[index];
        SCOPED_TRACE("step " + std::to_string(index) + ": " + each.address);
        const auto effects = progress.load_changed(each.event, each.address);
        EXPECT_EQ(std::string(effects.phase), each.phase);
        EXPECT_EQ(effects.swap_processes, each.swap);
        EXPECT_EQ(effects.reveal, each.reveal);
    }
}

using enum top_load_event;

// A started event carries the address still on view, not the one being loaded: the first has none,
// and the app's load starts with the startup page's address. That second start is where the swap
// is asked for, while the reveal comes earlier, when the card finishes.
TEST(startup_progress,
     a_start_swaps_once_as_the_app_leaves_the_card_reveals_once_and_ends_the_timeline) {
    startup_progress progress;
    play(progress, {
                       {started, "", "startup page load started"},
                       {committed, startup_page, "startup page committed"},
                       {finished, startup_page, "startup page load finished", false, true},
                       {started, startup_page, "app page load started", true},
                       {redirected, startup_page, ""},
                       {committed, app_page, "app page committed"},
                       {finished, app_page, "app page load finished"},
                       // The start is over: later loads say nothing and change nothing.
                       {started, app_page, ""},
                       {committed, startup_page, ""},
                       {finished, startup_page, ""},
                   });
}

// Here the app's load starts before the card has finished, so the swap comes before the reveal.
// Leaving the failure page says "app page load started" a second time but asks for no second swap.
// The silent steps in between do not end the timeline, as the app's commit and finish are still
// reported after them.
TEST(startup_progress, the_failure_page_and_blank_are_neither_the_card_nor_the_app) {
    startup_progress progress;
    play(progress, {
                       {started, "", "startup page load started"},
                       {committed, startup_page, "startup page committed"},
                       {started, startup_page, "app page load started", true},
                       // The app's load failed before the card finished: the
                       // failure page takes the card's place.
                       {finished, startup_page, "startup page load finished", false, true},
                       {committed, failure_page, ""},
                       {finished, failure_page, ""},
                       {committed, "about:blank", ""},
                       {finished, "about:blank", ""},
                       {started, failure_page, "app page load started"},
                       {committed, app_page, "app page committed"},
                       {finished, app_page, "app page load finished"},
                   });
}

// A finish with no address stands for a load that ended without a document: it has no phase, yet
// it reveals. Once the failure page has committed, the next start counts as the app's and takes
// the swap, which the failed load had not used up.
TEST(startup_progress, a_first_load_that_fails_before_committing_reveals_and_keeps_the_swap_off) {
    startup_progress progress;
    play(progress, {
                       {started, "", "startup page load started"},
                       {finished, "", "", false, true},
                       // Still the first load: the swap waits for a document.
                       {started, "", "startup page load started"},
                       {committed, failure_page, ""},
                       {started, failure_page, "app page load started", true},
                   });
}

// A frame painted before any commit returns nothing and leaves waits_for_frame() true, so an early
// frame does not use up the single report. The first frame after the commit gives the text and
// ends the wait.
TEST(startup_progress, window_phases_are_said_once_and_the_frame_only_after_the_first_commit) {
    startup_progress progress;
    EXPECT_EQ(progress.window_mapped(), "window mapped");
    EXPECT_EQ(progress.window_mapped(), "");
    EXPECT_EQ(progress.frame_painted(), "");
    EXPECT_TRUE(progress.waits_for_frame());
    (void)progress.load_changed(committed, startup_page);
    EXPECT_EQ(progress.frame_painted(), "first frame after the startup page committed");
    EXPECT_FALSE(progress.waits_for_frame());
    EXPECT_EQ(progress.frame_painted(), "");
    // Launches are numbered from 1 and reported each time, unlike the phases above, which fall
    // silent after the first.
    EXPECT_EQ(progress.web_process_launched(), "web process #1 launched");
    EXPECT_EQ(progress.web_process_launched(), "web process #2 launched");
}

}  // namespace
}  // namespace quolvex
