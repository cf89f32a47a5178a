#include "leaving.h"

namespace quolvex {

leave_action next_leave_step(leave_state& state, leave_event event) noexcept {
    const bool request =
        event == leave_event::close_requested || event == leave_event::quit_requested;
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
                case leave_event::user_stayed: return leave_action::nothing;
                default: state.phase = leave_phase::ending; return leave_action::end;
            }
        case leave_phase::asking_user:
            switch (event) {
                case leave_event::user_stayed:
                    state.phase = leave_phase::idle;
                    state.quit = false;
                    return leave_action::dismiss_user;
                case leave_event::page_silent:
                case leave_event::page_wants_to_stay: return leave_action::nothing;
                default: state.phase = leave_phase::ending; return leave_action::end;
            }
        case leave_phase::ending: return leave_action::nothing;
    }
    return leave_action::nothing;
}

}  // namespace quolvex
