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
    page_agreed,         // the page may be left: it has no beforeunload, or it ran it and agreed
    engine_closed,       // the engine says close after asking: an answer, or its own give-up
    page_wants_to_stay,  // the engine asks to confirm leaving
    page_silent,         // no answer from the page in `page_answer_bound`
    user_stayed,
    user_left,
};

enum class leave_action {
    nothing,
    ask_page,             // ask the engine, and start waiting for its answer
    confirm_with_page,    // send the page's process a message that it answers only once
                          // its beforeunload has run; the answer is `page_agreed`
    ask_user,             // the page wants to stay: show the question; the wait is over
    ask_user_unanswered,  // the page did not answer: ask whether to leave it anyway
    dismiss_user,         // the question goes, the window stays
    end,                  // end now: the window goes, and the client with a quit
};

// The engine stops waiting for the page's beforeunload after a fraction of a
// second and then says close as if the page had agreed, so its word is checked
// with the page's process before the window goes (`engine_closed`). A page that
// has neither agreed nor asked within this time may be busy or stuck with a
// draft in it: the user is asked whether to leave it anyway.
inline constexpr std::chrono::seconds page_answer_bound{5};

struct leave_state {
    leave_phase phase = leave_phase::idle;
    bool quit = false;  // a quit was asked for, so the end is the client's
};

// One step: a second close or quit while the page or the user is being asked
// ends at once, so there is never more than one question. The shell lets only
// a new press or click through as a request: a held key's repeats never reach it.
leave_action next_leave_step(leave_state& state, leave_event event) noexcept;

// The question, in the user's words.
inline constexpr std::string_view leave_question_title = "Покинуть страницу?";
inline constexpr std::string_view leave_question_detail = "Введённые данные могут не сохраниться.";
inline constexpr std::string_view leave_stay_label = "_Остаться";
inline constexpr std::string_view leave_leave_label = "_Покинуть";
// The same choice about a page that has not answered in `page_answer_bound`.
inline constexpr std::string_view unanswered_question_title = "Страница не отвечает";
inline constexpr std::string_view unanswered_question_detail =
    "Покинуть её, не дожидаясь ответа? Введённые данные могут не сохраниться.";

}  // namespace quolvex
