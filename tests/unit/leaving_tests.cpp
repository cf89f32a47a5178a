/*
 * Plays lists of events through the state machine that decides how a window closes or the
 * application quits. next_leave_step takes the state and one event, updates the state and returns
 * the action to carry out. A request first asks the page; if the page objects or stays silent the
 * user is asked, and the answer either ends it or returns to rest, ready for another request.
 * After the end no further action follows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "leaving.h"

namespace quolvex {
namespace {

using event = leave_event;
using action = leave_action;

struct leave_case {
    const char* name;
    std::vector<event> events;
    std::vector<action> actions;  // one per event
    // Compared after the last event even when the run never reached the end. In the last row the
    // window ends by a close, yet true is expected, because a quit arriving afterwards is still
    // noted although its action is nothing.
    bool quits;                   // what `end` means at the last step
};

TEST(leaving, asks_the_page_then_the_user_and_never_twice) {
    // The engine's close does not count as the page's consent: it leads to confirm_with_page, and
    // the page's next answer decides. With no request pending, answers from the page, the engine
    // or the user do nothing, so a late one cannot close the window.
    const leave_case cases[] = {
        {"a page without beforeunload closes at once",
         {event::close_requested, event::page_agreed},
         {action::ask_page, action::end},
         false},
        {"quit asks the page too",
         {event::quit_requested, event::page_agreed},
         {action::ask_page, action::end},
         true},
        {"a page that does not answer leaves the choice to the user",
         {event::close_requested, event::page_silent, event::user_left},
         {action::ask_page, action::ask_user_unanswered, action::end},
         false},
        {"the engine's close is checked with the page, which may still want to stay",
         {event::close_requested, event::engine_closed, event::page_wants_to_stay,
          event::user_stayed},
         {action::ask_page, action::confirm_with_page, action::ask_user, action::dismiss_user},
         false},
        {"the engine's close ends once the page confirms it",
         {event::quit_requested, event::engine_closed, event::page_agreed},
         {action::ask_page, action::confirm_with_page, action::end},
         true},
        {"the user keeps the window, then leaves by quitting",
         {event::close_requested, event::page_wants_to_stay, event::user_stayed,
          event::quit_requested, event::page_wants_to_stay, event::user_left},
         {action::ask_page, action::ask_user, action::dismiss_user, action::ask_page,
          action::ask_user, action::end},
         true},
        {"a quit after staying is not remembered",
         {event::quit_requested, event::page_wants_to_stay, event::user_stayed,
          event::close_requested, event::page_agreed},
         {action::ask_page, action::ask_user, action::dismiss_user, action::ask_page, action::end},
         false},
        {"a second quit while the user is asked ends it",
         {event::close_requested, event::page_wants_to_stay, event::quit_requested},
         {action::ask_page, action::ask_user, action::end},
         true},
        {"a second close while the page is asked ends it",
         {event::close_requested, event::close_requested},
         {action::ask_page, action::end},
         false},
        {"once the user is asked, the page and the engine decide nothing",
         {event::close_requested, event::page_wants_to_stay, event::page_silent,
          event::page_wants_to_stay, event::engine_closed, event::page_agreed},
         {action::ask_page, action::ask_user, action::nothing, action::nothing, action::nothing,
          action::nothing},
         false},
        {"the page alone never closes the window",
         {event::page_agreed, event::engine_closed, event::page_wants_to_stay, event::page_silent,
          event::user_left},
         {action::nothing, action::nothing, action::nothing, action::nothing, action::nothing},
         false},
        {"nothing after the end",
         {event::close_requested, event::page_agreed, event::close_requested,
          event::quit_requested},
         {action::ask_page, action::end, action::nothing, action::nothing},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are indexed by i below, so unequal lengths would read past the shorter one.
        ASSERT_EQ(c.events.size(), c.actions.size());
        // Each case needs its own state, since a case that reached the end would leave the next
        // one with nothing but nothing.
        leave_state state;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            EXPECT_EQ(next_leave_step(state, c.events[i]), c.actions[i]) << "step " << i;
        }
        // The flag follows the latest request: a quit after a close sets it, while a quit the user
        // took back must be gone when a later close ends the window.
        EXPECT_EQ(state.quit, c.quits);
    }
}

}  // namespace
}  // namespace quolvex
