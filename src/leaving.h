#pragma once

// Closing the window or quitting while the page may hold unsaved work: the page
// is asked first (its beforeunload), and when it wants to stay the user decides.
// The dialogs and timers belong to the shell; the order of things is decided here.

#include <chrono>
#include <string_view>

namespace quolvex {

enum class leave_phase {
    idle,         // nothing asked
    asking_page,  // the engine runs the page's beforeunload
    asking_user,  // the page wants to stay: the user sees the question
    ending,       // the window goes, or the client ends
};

enum class leave_event {
    close_requested,     // the close button, Control+W, the window manager
    quit_requested,      // Control+Q, Quit in the menu
    page_agreed,         // the engine says the page may be left
    page_wants_to_stay,  // the engine asks to confirm leaving
    page_silent,         // no answer from the page in `page_answer_bound`
    user_stayed,
    user_left,
};

enum class leave_action {
    nothing,
    ask_page,      // ask the engine, and start waiting for its answer
    ask_user,      // show the question; the wait for the page is over
    dismiss_user,  // the question goes, the window stays
    end,           // end now: the window goes, and the client with a quit
};

// A page that neither agrees nor asks within this time is left anyway: a busy or
// hostile page cannot keep the client open.
inline constexpr std::chrono::seconds page_answer_bound{5};

struct leave_state {
    leave_phase phase = leave_phase::idle;
    bool quit = false;  // a quit was asked for, so the end is the client's
};

// One step: a second close or quit while the page or the user is being asked
// ends at once, so there is never more than one question.
leave_action next_leave_step(leave_state& state, leave_event event) noexcept;

// The question, in the user's words.
inline constexpr std::string_view leave_question_title = "Покинуть страницу?";
inline constexpr std::string_view leave_question_detail = "Введённые данные могут не сохраниться.";
inline constexpr std::string_view leave_stay_label = "_Остаться";
inline constexpr std::string_view leave_leave_label = "_Покинуть";

}  // namespace quolvex
