/*
 * Runs setup_main_window against a recording shell and checks what it asks for. The recording
 * application hands out a builder that writes each setter's value into one plain record, which the
 * tests read afterwards, calling the two captured handlers themselves. The fixture restores the
 * process's QUOLVEX_URL after each test; a test sets its own address first, since
 * setup_main_window takes none as an argument. Two tests cover the error paths: a refused address
 * and a failing build.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_url.h"
#include "setup_hook.h"

namespace quolvex {
namespace {

// What the setup asked of the shell, recorded for the checks.
struct described_window {
    std::string label, first_page, title;
    double width = 0, height = 0, min_width = 0, min_height = 0;
    // The optional fields stay empty when the setup does not call their setter, so a forgotten
    // call is told apart from a call with some particular value.
    std::optional<resizable> can_resize;
    std::optional<zoom_hotkeys> zoom;
    std::string script;
    std::optional<script_frames> frames;
    std::vector<std::string> top_frame_patterns;
    navigation_handler navigation;
    new_window_handler new_window;
    std::optional<whatwg::url> failure_page_app_url, destination;
    int builds = 0;
};

// Holds a reference to the application's record, not a copy, so what the setters wrote can still
// be read once the builder is gone; the application has to outlive it.
class recording_builder final : public window_builder {
public:
    recording_builder(described_window& window, std::optional<error> build_error)
        : w_(window), build_error_(std::move(build_error)) {}
    window_builder& title(std::string title) override { return set(w_.title, std::move(title)); }
    window_builder& inner_size(double width, double height) override {
        w_.width = width;
        w_.height = height;
        return *this;
    }
    window_builder& min_inner_size(double width, double height) override {
        w_.min_width = width;
        w_.min_height = height;
        return *this;
    }
    window_builder& set_resizable(resizable value) override { return set(w_.can_resize, value); }
    window_builder& set_zoom_hotkeys(zoom_hotkeys value) override { return set(w_.zoom, value); }
    window_builder& initialization_script(std::string source, script_frames frames) override {
        w_.frames = frames;
        return set(w_.script, std::move(source));
    }
    window_builder& on_navigation(navigation_handler handler) override {
        return set(w_.navigation, std::move(handler));
    }
    window_builder& on_new_window(new_window_handler handler) override {
        return set(w_.new_window, std::move(handler));
    }
    window_builder& failure_page(whatwg::url app_url) override {
        return set(w_.failure_page_app_url, std::move(app_url));
    }
    window_builder& top_frame_allowed(std::vector<std::string> patterns) override {
        return set(w_.top_frame_patterns, std::move(patterns));
    }
    window_builder& expected_destination(whatwg::url address) override {
        return set(w_.destination, std::move(address));
    }
    result<window_handle> build() override {
        ++w_.builds;
        // The build is counted before the error is returned, so a failed one shows in builds as
        // well.
        if (build_error_) return *build_error_;
        return window_handle{w_.label};
    }

private:
    // Field and Value are deduced separately because they can differ: a plain resizable goes into
    // an optional field, for example. Forwarding lets strings, vectors and handlers be moved in.
    template <typename Field, typename Value>
    window_builder& set(Field& field, Value&& value) {
        field = std::forward<Value>(value);
        return *this;
    }
    described_window& w_;
    std::optional<error> build_error_;
};

class recording_application final : public application {
public:
    std::unique_ptr<window_builder> create_window_builder(std::string label,
                                                          std::string first_page) override {
        // The record is shared by all builders of this application, so a second call would
        // overwrite the first one's label and page; this count is what reveals it.
        ++builders;
        window.label = std::move(label);
        window.first_page = std::move(first_page);
        return std::make_unique<recording_builder>(window, build_error);
    }
    void open_externally(std::string_view) noexcept override {}

    described_window window;
    // Set it before setup_main_window runs: a builder takes its own copy when it is created.
    std::optional<error> build_error;
    int builders = 0;
};

// Sets QUOLVEX_URL for one test and puts back what the process had.
class main_window_setup : public testing::Test {
protected:
    void SetUp() override {
        // getenv gives null for an unset variable, which leaves saved_ empty and makes TearDown
        // unset it again. The value is copied because a later setenv can invalidate the pointer.
        if (const char* value = std::getenv("QUOLVEX_URL")) saved_ = value;
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("QUOLVEX_URL", saved_->c_str(), 1);
        } else {
            ::unsetenv("QUOLVEX_URL");
        }
    }
    static void use_app_url(const char* value) { ::setenv("QUOLVEX_URL", value, 1); }

private:
    std::optional<std::string> saved_;
};

TEST_F(main_window_setup, describes_one_main_window_on_the_startup_page_for_the_app_url) {
    // The capitals, the path and the query all have to drop out: the host is expected back in
    // lower case and the path as a single slash.
    use_app_url("https://App.Example.com/board?x=1");
    recording_application app;
    ASSERT_TRUE(setup_main_window(app));

    const described_window& w = app.window;
    EXPECT_EQ(app.builders, 1);
    EXPECT_EQ(w.builds, 1);
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.first_page, "index.html");
    EXPECT_EQ(w.title, "Quolvex");
    EXPECT_EQ((std::array{w.width, w.height, w.min_width, w.min_height}),
              (std::array{1440.0, 900.0, 1080.0, 680.0}));
    EXPECT_EQ(w.can_resize, resizable::yes);
    EXPECT_EQ(w.zoom, zoom_hotkeys::enabled);

    // Everything that needs the application's address gets its origin.
    const std::string origin = "https://app.example.com/";
    EXPECT_EQ(w.frames, script_frames::top_level_only);
    EXPECT_NE(w.script.find("value: \"" + origin + "\""), std::string::npos) << w.script;
    ASSERT_TRUE(w.failure_page_app_url);
    EXPECT_EQ(w.failure_page_app_url->href(), origin);
    ASSERT_TRUE(w.destination);
    EXPECT_EQ(w.destination->href(), origin);
    EXPECT_FALSE(w.top_frame_patterns.empty());
}

TEST_F(main_window_setup, the_handlers_decide_for_the_configured_app) {
    use_app_url("https://app.example.com/");
    recording_application app;
    ASSERT_TRUE(setup_main_window(app));
    // Both handlers are called below, so the test has to stop here if either was not set.
    ASSERT_TRUE(app.window.navigation);
    ASSERT_TRUE(app.window.new_window);

    std::vector<std::string> opened;
    const uri_opener open = [&](std::string_view uri) { opened.emplace_back(uri); };
    const auto navigate = [&](std::string_view target) {
        return app.window.navigation(
            {target, frame_kind::main, user_activation::present, request_method::get}, open);
    };
    EXPECT_TRUE(navigate("https://www.app.example.com/next"));
    EXPECT_FALSE(navigate("https://other.test/"));
    // A single entry shows that the www address was allowed without also being handed to the
    // opener, and that the other host was handed over once.
    EXPECT_EQ(opened, std::vector<std::string>{"https://other.test/"});
    // A new window is denied even for the application's own host with a press present.
    EXPECT_EQ(
        app.window.new_window(
            {"https://app.example.com/x", user_activation::present, request_method::get, {}}, open),
        new_window_answer::deny);
}

TEST_F(main_window_setup, a_refused_app_url_is_the_error_and_no_window_is_asked_for) {
    use_app_url("http://app.example.com/");
    recording_application app;
    const status outcome = setup_main_window(app);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, https_required_message);
    // Zero builders shows that the address is judged before the shell is asked for a window.
    EXPECT_EQ(app.builders, 0);
}

TEST_F(main_window_setup, the_shells_error_in_building_comes_back_unchanged) {
    use_app_url("https://app.example.com/");
    recording_application app;
    app.build_error = error{error_kind::platform, "no display"};
    const status outcome = setup_main_window(app);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, error_kind::platform);
    EXPECT_EQ(outcome.error().message, "no display");
}

}  // namespace
}  // namespace quolvex
