/*
 * Decides the steps of leaving as a state machine: each call takes one event, moves `state.phase`
 * and returns the one action for the caller to carry out. The short path is idle, asking_page,
 * ending; asking_user comes in between when the page objects or stays silent. Nothing is kept here
 * between calls, so the caller must pass the same `state` each time.
 */
#include "leaving.h"

namespace quolvex {

leave_action next_leave_step(leave_state& state, leave_event event) noexcept {
    const bool request =
        event == leave_event::close_requested || event == leave_event::quit_requested;
    // Recorded in whichever phase it comes, so a quit during a close already under way still marks
    // the end as the client's.
    if (event == leave_event::quit_requested) state.quit = true;
    switch (state.phase) {
        case leave_phase::idle:
            if (!request) return leave_action::nothing;
            state.phase = leave_phase::asking_page;
            return leave_action::ask_page;
        case leave_phase::asking_page:
            switch (event) {
                case leave_event::page_wants_to_stay:
                    state.phase = leave_phase::asking_user;
                    return leave_action::ask_user;
                case leave_event::page_silent:
                    state.phase = leave_phase::asking_user;
                    return leave_action::ask_user_unanswered;
                // The phase stays asking_page: the page_agreed that answers this action is what
                // moves it to ending.
                case leave_event::engine_closed: return leave_action::confirm_with_page;
                case leave_event::page_agreed:
                case leave_event::close_requested:
                case leave_event::quit_requested:
                    state.phase = leave_phase::ending;
                    return leave_action::end;
                case leave_event::user_stayed:
                case leave_event::user_left: return leave_action::nothing;
            }
            return leave_action::nothing;
        case leave_phase::asking_user:
            switch (event) {
                case leave_event::user_stayed:
                    state.phase = leave_phase::idle;
                    // Staying cancels the quit as well; otherwise a later plain close would still
                    // count as one.
                    state.quit = false;
                    return leave_action::dismiss_user;
                case leave_event::user_left:
                case leave_event::close_requested:
                case leave_event::quit_requested:
                    state.phase = leave_phase::ending;
                    return leave_action::end;
                // Once the user is asked, the answer is the user's alone.
                case leave_event::page_agreed:
                case leave_event::engine_closed:
                case leave_event::page_wants_to_stay:
                case leave_event::page_silent: return leave_action::nothing;
            }
            return leave_action::nothing;
        case leave_phase::ending: return leave_action::nothing;
    }
    return leave_action::nothing;
}

}  // namespace quolvex
