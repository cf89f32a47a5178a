/*
 * Checks where a navigation may go: on inside the client, out through a URI opener, or nowhere.
 * Tables first exercise the decisions on parsed addresses, then the handlers are run with an
 * opener that records what it receives. The activation tests cover the press tracker, whose states
 * have the same type as the activation input of those decisions. The last test holds the regular
 * expressions for the top frame against is_internal_navigation, so the two descriptions of
 * "internal" cannot drift apart on the listed addresses.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "navigation.h"
#include "parsed_url.h"

namespace quolvex {
namespace {

struct navigation_case {
    std::string_view app;
    std::string_view target;
    bool internal;
};
// Names the case in test listings.
void PrintTo(const navigation_case& c, std::ostream* out) {
    // Just the target is printed, though the same target occurs under several applications; the
    // test's own failure message therefore adds the application URL.
    std::ostream& os = *out;
    os << c.target;
}

class internal_navigation : public testing::TestWithParam<navigation_case> {};

TEST_P(internal_navigation, decides) {
    const auto& c = GetParam();
    // The target comes first and the application second, the reverse of the row's fields. Both are
    // parsed URLs, so swapped arguments would still compile.
    EXPECT_EQ(is_internal_navigation(parsed(c.target), parsed(c.app)), c.internal)
        << c.target << " in " << c.app;
}

constexpr std::string_view app = "https://app.example.com/";
constexpr std::string_view www_app = "https://www.app.example.com/";

INSTANTIATE_TEST_SUITE_P(
    table, internal_navigation,
    testing::Values(
        navigation_case{app, "about:blank", true}, navigation_case{app, "ABOUT:BLANK", true},
        navigation_case{app, "about:blank#top", false},
        navigation_case{app, "about:blank?x", false}, navigation_case{app, "about:srcdoc", false},
        navigation_case{app, "quolvex://localhost", true},
        navigation_case{app, "quolvex://localhost/bootstrap.js?x", true},
        // Only the exact local-page origin; no http name stands in for it.
        navigation_case{app, "quolvex://elsewhere/", false},
        navigation_case{app, "quolvex://localhost:1/", false},
        navigation_case{app, "quolvex://u@localhost/", false},
        navigation_case{app, "QUOLVEX://localhost/", true},
        navigation_case{app, "http://quolvex.localhost/index.html", false},
        navigation_case{app, "https://quolvex.localhost/", false},
        navigation_case{app, "https://app.example.com/deep/path?q#f", true},
        navigation_case{app, "https://APP.Example.com/", true},
        navigation_case{app, "https://app.example.com:8443/", true},
        navigation_case{app, "https://user:pw@app.example.com/", true},
        navigation_case{app, "https://www.app.example.com/", true},
        navigation_case{www_app, "https://app.example.com/", true},
        navigation_case{app, "https://www.www.app.example.com/", false},
        navigation_case{"https://www.www.app.example.com/", "https://app.example.com/", false},
        navigation_case{"https://www.www.app.example.com/", "https://www.app.example.com/", false},
        navigation_case{"https://www.www.app.example.com/", "https://www.www.app.example.com/",
                        true},
        navigation_case{app, "https://sub.app.example.com/", false},
        navigation_case{app, "https://example.com/", false},
        navigation_case{app, "https://app.example.com.evil.test/", false},
        navigation_case{app, "http://app.example.com/", false},
        navigation_case{app, "wss://app.example.com/", false},
        navigation_case{app, "mailto:someone@app.example.com", false},
        navigation_case{app, "tel:+123456", false},
        navigation_case{app, "data:text/html,hi", false},
        navigation_case{app, "blob:https://app.example.com/0b7d", false},
        navigation_case{app, "file:///etc/passwd", false},
        navigation_case{app, "javascript:alert(1)", false},
        navigation_case{"https://[::1]/", "https://[::1]:9000/x", true},
        navigation_case{"https://192.168.0.1/", "https://192.168.0.1/", true},
        navigation_case{"https://192.168.0.1/", "https://192.168.0.2/", false},
        // An application URL without a host keeps only rules 1 to 3.
        navigation_case{"mailto:x@y.z", "https://app.example.com/", false},
        navigation_case{"mailto:x@y.z", "about:blank", true},
        navigation_case{"mailto:x@y.z", "quolvex://localhost/", true}));

// --- decisions -------------------------------------------------------------

struct decision_case {
    std::string_view name;
    // There is no field for the application URL, because each row is judged against the constant
    // app.
    std::string_view target;
    frame_kind frame;
    user_activation activation;
    request_method method;
    navigation_verdict verdict;
};
// Rows are told apart by name because several share a target and differ in frame, activation or
// method, as the mailto rows do.
void PrintTo(const decision_case& c, std::ostream* out) { *out << c.name; }

class navigation_decision : public testing::TestWithParam<decision_case> {};

constexpr auto main_frame = frame_kind::main, sub_frame = frame_kind::sub,
               either_frame = frame_kind::either;
// These short names are also used by the new-window, handler and activation tests further down,
// not just by the table that follows.
constexpr auto active = user_activation::present, inactive = user_activation::absent;
constexpr auto get = request_method::get, post = request_method::post;
constexpr auto proceed = navigation_verdict::proceed, cancel = navigation_verdict::cancel,
               hand_over = navigation_verdict::hand_over;

TEST_P(navigation_decision, decides) {
    const auto& c = GetParam();
    // The address travels twice, parsed for the decision and raw inside the description. Both come
    // from the same row, so they agree.
    const navigation_description how{c.target, c.frame, c.activation, c.method};
    EXPECT_EQ(decide_navigation(parsed(c.target), how, parsed(app)), c.verdict);
}

// In the main frame another web host is handed over for an activated get, while a script's attempt
// or a post is cancelled; an opener receives just a URI, so a posted body could not go with it.
// Web addresses in a subframe proceed, even as a post. With the frame undetermined, mail without
// activation proceeds, although the same request is cancelled once the frame is known to be main
// or sub. Activation does not help data, file or tel addresses.
INSTANTIATE_TEST_SUITE_P(
    table, navigation_decision,
    testing::Values(
        decision_case{"app_page_without_activation", "https://app.example.com/x", main_frame,
                      inactive, get, proceed},
        decision_case{"app_form_post", "https://app.example.com/login", main_frame, inactive, post,
                      proceed},
        decision_case{"local_page", "quolvex://localhost", main_frame, inactive, get, proceed},
        decision_case{"blank_in_a_frame", "about:blank", sub_frame, inactive, get, proceed},
        decision_case{"other_host_clicked", "https://other.test/", main_frame, active, get,
                      hand_over},
        decision_case{"other_host_by_script", "https://other.test/", main_frame, inactive, get,
                      cancel},
        decision_case{"other_host_form_post", "https://other.test/pay", main_frame, active, post,
                      cancel},
        decision_case{"other_host_form_get", "https://other.test/search?q=1", main_frame, active,
                      get, hand_over},
        decision_case{"frame_of_another_host", "https://captcha.test/", sub_frame, inactive, get,
                      proceed},
        decision_case{"frame_post_to_its_host", "https://pay.test/card", sub_frame, active, post,
                      proceed},
        decision_case{"frame_not_yet_known", "http://maps.test/", either_frame, active, get,
                      proceed},
        decision_case{"mail_clicked", "mailto:a@b.test", main_frame, active, get, hand_over},
        decision_case{"mail_clicked_in_a_frame", "mailto:a@b.test", sub_frame, active, get,
                      hand_over},
        decision_case{"mail_without_the_frames_gesture", "mailto:a@b.test", either_frame, inactive,
                      get, proceed},
        decision_case{"mail_by_script_in_a_frame", "mailto:a@b.test", sub_frame, inactive, get,
                      cancel},
        decision_case{"mail_by_script", "mailto:a@b.test", main_frame, inactive, get, cancel},
        decision_case{"mail_form_post", "mailto:a@b.test", either_frame, active, post, cancel},
        decision_case{"data_in_a_frame", "data:text/html,x", sub_frame, active, get, cancel},
        decision_case{"file_clicked", "file:///etc/passwd", main_frame, active, get, cancel},
        decision_case{"tel_clicked", "tel:+100", main_frame, active, get, cancel},
        decision_case{"local_scheme_other_host", "quolvex://evil/", main_frame, active, get,
                      cancel}));

// Unlike a navigation, a new window has no exemption for internal addresses: the application's own
// page is handed over, and about:blank is cancelled. No row expects proceed.
TEST(new_window_decision, hands_over_only_web_and_mail_that_the_user_asked_for) {
    struct row {
        std::string_view target;
        user_activation activation;
        request_method method;
        navigation_verdict verdict;
    };
    for (const row& r :
         {row{"https://app.example.com/x", active, get, hand_over},
          row{"http://other.test/", active, get, hand_over},
          row{"mailto:a@b.test", active, get, hand_over},
          row{"http://other.test/", inactive, get, cancel},
          row{"http://other.test/", active, post, cancel}, row{"about:blank", active, get, cancel},
          row{"data:,x", active, get, cancel}}) {
        EXPECT_EQ(decide_new_window(parsed(r.target), {r.target, r.activation, r.method, {}}),
                  r.verdict)
            << r.target;
    }
}

// The whole name is compared, so "GETX" does not pass as a get, and a name that is not recognised
// counts as a post. HEAD and the empty name fall on the get side.
TEST(request_method, only_a_fetch_in_any_case_is_a_get) {
    // The engine was seen to upper-case a form's method and to name none for a
    // load the client starts; a post read as a get would be sent again by a retry.
    const std::pair<std::string_view, request_method> cases[] = {
        {"GET", request_method::get},   {"get", request_method::get},
        {"Head", request_method::get},  {"", request_method::get},
        {"POST", request_method::post}, {"post", request_method::post},
        {"PUT", request_method::post},  {"GETX", request_method::post},
    };
    for (const auto& [name, method] : cases) {
        // The quotes keep the row with the empty name visible in a failure message.
        EXPECT_EQ(request_method_named(name), method) << '"' << name << '"';
    }
}

TEST(mail_handover, keeps_the_address_and_only_the_harmless_fields) {
    // Fields are matched by whole name in any letter case and keep their spelling, as "To" and
    // "BCC" show. In the row with "attachment", that field, the encoded "%61ttach" (attach),
    // "subjectx" and the empty piece between "&&" all go, while "body" stays even without a value,
    // leaving "?body". If no field remains, the "?" goes too. The fragment is dropped.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"mailto:a@b.test", "mailto:a@b.test"},
        {"mailto:a@b.test?", "mailto:a@b.test"},
        {"mailto:a@b.test?subject=Hi%20there&body=x#frag",
         "mailto:a@b.test?subject=Hi%20there&body=x"},
        {"mailto:a@b.test?attach=/etc/passwd&cc=c@d.test", "mailto:a@b.test?cc=c@d.test"},
        {"mailto:?To=x@y.test&BCC=z@y.test&In-Reply-To=1", "mailto:?To=x@y.test&BCC=z@y.test"},
        {"mailto:a@b.test?attachment=x&%61ttach=y&subjectx=z&&body", "mailto:a@b.test?body"},
        {"mailto:a@b.test,c@d.test?subject=s", "mailto:a@b.test,c@d.test?subject=s"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(mailto_for_handover(parsed(input)), expected) << input;
    }
}

// --- handlers with a recording opener ---------------------------------------

class handlers : public testing::Test {
protected:
    // Holds the URIs in the order they were handed over. GoogleTest builds a new fixture object
    // for each test, so the list starts empty.
    std::vector<std::string> opened;
    // The lambda captures the fixture by pointer and stores an owned string, because the view it
    // is given need not outlive the call.
    uri_opener record = [this](std::string_view uri) { opened.emplace_back(uri); };
};

TEST_F(handlers, navigation_handler_proceeds_cancels_and_hands_over) {
    auto handler = make_navigation_handler(parsed(app));
    // A shorthand that fixes the method to get and takes the main frame unless told otherwise. The
    // handler's answer is true just for proceed; cancelled and handed-over targets both give
    // false, so the recorded list has to tell them apart.
    const auto decide = [&](std::string_view target, user_activation activation,
                            frame_kind frame = frame_kind::main) {
        return handler({target, frame, activation, request_method::get}, record);
    };
    EXPECT_TRUE(decide("https://www.app.example.com/next", inactive));
    EXPECT_TRUE(decide("http://frame.test/", inactive, frame_kind::sub));
    EXPECT_FALSE(decide("https://other.test/by-script", inactive));
    EXPECT_FALSE(decide("https://other.test/page", active));
    // The address is filtered before it reaches the opener, which is why the list below holds it
    // without the attach field.
    EXPECT_FALSE(decide("mailto:a@b.test?attach=x&subject=s", active));
    EXPECT_FALSE(decide("tel:123", active));
    // Unparsable targets are cancelled, not let through.
    EXPECT_FALSE(decide("http://[::1", active));
    // A space is not allowed in a host, so this fails to parse and is cancelled despite the
    // activation.
    EXPECT_FALSE(decide("https://exa mple.test/", active));
    // Exact equality also proves that the other calls, whether they proceeded or were cancelled,
    // opened nothing.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://other.test/page", "mailto:a@b.test?subject=s"}));
}

TEST_F(handlers, new_window_handler_refuses_always) {
    // No application URL is passed in, so this handler cannot recognise the application's own
    // pages and hands them over like other web addresses.
    auto handler = make_new_window_handler();
    // The answer is deny in all three calls, even when the address is handed over. The recorded
    // list shows the difference: the second call lacks activation and the third target does not
    // parse, so just the first is opened.
    EXPECT_EQ(handler({"https://app.example.com/x", active, get, {}}, record),
              new_window_answer::deny);
    EXPECT_EQ(handler({"https://popup.test/", inactive, get, {}}, record), new_window_answer::deny);
    EXPECT_EQ(handler({"not a url", active, get, {}}, record), new_window_answer::deny);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://app.example.com/x"}));
}

// --- activation ----------------------------------------------------------------

TEST(activation, each_press_allows_one_hand_over_within_five_seconds) {
    using namespace std::chrono_literals;
    // Time is passed in with each call, so the test steps through seconds without waiting and does
    // not depend on the real clock.
    const activation_tracker::clock::time_point t0{};
    activation_tracker tracker;
    // Asking for the latest press before there is one is allowed and gives a value whose state is
    // absent.
    EXPECT_EQ(tracker.state(tracker.latest(), t0), inactive);
    EXPECT_EQ(tracker.state_for_gesture(true, t0), inactive) << "a gesture needs a press behind it";

    tracker.note_press(t0);
    // latest names one particular press, so later questions and use stay tied to it even after
    // newer presses arrive.
    const auto first = tracker.latest();
    // The checks at 4.9 and 5.1 seconds enclose the limit and leave the exact five-second instant
    // open.
    EXPECT_EQ(tracker.state(first, t0 + 4900ms), active);
    EXPECT_EQ(tracker.state(first, t0 + 5100ms), inactive);
    EXPECT_EQ(tracker.state_for_gesture(false, t0), inactive) << "no gesture in the frame";
    // Asking for the state does not spend the press: it is still active here after the earlier
    // queries, and use is what ends it.
    EXPECT_EQ(tracker.state_for_gesture(true, t0 + 1s), active);
    tracker.use(first);
    EXPECT_EQ(tracker.state_for_gesture(true, t0 + 1s), inactive) << "one hand-over per press";

    // A later press is its own: it neither renews the spent one nor is spent by it.
    tracker.note_press(t0 + 2s);
    const auto second = tracker.latest();
    // Two seconds after t0 the first press is still within its time, so it is absent because it
    // was used, not because of its age.
    EXPECT_EQ(tracker.state(first, t0 + 2s), inactive);
    EXPECT_EQ(tracker.state(second, t0 + 2s), active);
    tracker.note_press(t0 + 3s);
    EXPECT_EQ(tracker.state(second, t0 + 3s), active) << "unused, still within its time";
    // Using a spent press again must not fall through to a newer one, which the next check
    // confirms.
    tracker.use(first);
    EXPECT_EQ(tracker.state(tracker.latest(), t0 + 3s), active);

    // Long after, an old press is forgotten rather than mistaken for a new one.
    for (int i = 0; i < 20; ++i) tracker.note_press(t0 + 4s);
    // This press is just two seconds old, so its age would still allow it. It is absent because
    // the tracker remembers a limited number of presses, and twenty newer ones have pushed it out.
    EXPECT_EQ(tracker.state(second, t0 + 4s), inactive);
    // Zero names no press, even with twenty fresh ones noted at this very instant.
    EXPECT_EQ(tracker.state(0, t0 + 4s), inactive);
}

// --- the top-frame patterns agree with the decision ---------------------------

TEST(top_frame_patterns, match_exactly_the_internal_web_and_local_urls) {
    const std::string_view apps[] = {app,
                                     www_app,
                                     "https://www.www.app.example.com/",
                                     "http://localhost:8080/",
                                     "http://[::1]:3000/",
                                     "https://192.168.0.1/"};
    const std::string_view targets[] = {"https://app.example.com/",
                                        "https://app.example.com:8443/a?b#c",
                                        "https://www.app.example.com/",
                                        "https://www.www.app.example.com/",
                                        "https://user:pw@app.example.com/",
                                        "https://app.example.com@evil.test/",
                                        "https://app.example.com.evil.test/",
                                        "https://appxexample.com/",
                                        "https://sub.app.example.com/",
                                        "http://app.example.com/",
                                        "http://localhost/",
                                        "http://localhost:1/x",
                                        "http://www.localhost:8080/",
                                        "http://localhostx/",
                                        "http://[::1]/",
                                        "http://[::2]/",
                                        "https://192.168.0.1/",
                                        "https://192.168.0.10/",
                                        "https://192a168a0a1/",
                                        "quolvex://localhost",
                                        "quolvex://localhost/index.html",
                                        "quolvex://localhost:1/",
                                        "quolvex://localhostx/",
                                        "quolvex://evil/",
                                        "about:blank",
                                        "about:blank#x",
                                        "data:text/html,x",
                                        "mailto:a@app.example.com"};
    // Each application meets each target, and no expected results are listed:
    // is_internal_navigation supplies the answer for each pair.
    for (std::string_view a : apps) {
        std::vector<std::regex> patterns;
        for (const std::string& p : internal_top_frame_patterns(parsed(a))) {
            // The syntax and the case flag are chosen here, so agreement is shown for patterns
            // compiled this way.
            patterns.emplace_back(p, std::regex::ECMAScript | std::regex::icase);
        }
        for (std::string_view t : targets) {
            const whatwg::url target = parsed(t);
            // The patterns are run on the serialised form of the parsed URL, not on the text in
            // the table, so they may rely on its normalised spelling.
            const std::string href(target.href());
            bool matched = false;
            // One matching pattern is enough. regex_search accepts a match at any position, so the
            // patterns must anchor themselves to the start of the address.
            for (const auto& pattern : patterns)
                matched = matched || std::regex_search(href, pattern);
            // Equality catches both directions: a pattern that lets too much through and one that
            // misses an internal address.
            EXPECT_EQ(matched, is_internal_navigation(target, parsed(a))) << href << " in " << a;
        }
    }
}

}  // namespace
}  // namespace quolvex
