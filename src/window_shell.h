#pragma once

// The client's view of the window shell: an application builder with one setup
// hook, and a window builder with the operations the main window needs. The GTK
// backend in shell/ implements it; another platform would add a sibling backend,
// and the program's entry hands the one it is built with to `run`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "whatwg/url.h"

namespace quolvex {

struct application_context;

enum class new_window_answer { allow, create, deny };

// What a page asked for when it requested a new window; the client ignores it.
struct window_features {
    std::optional<double> x, y, width, height;
};

// Which frame a navigation is for. Some engines cannot tell at the time of the
// decision; the shell then keeps the top frame on the internal pages by itself and
// asks again, with `main`, for a top-frame load that it held back.
enum class frame_kind { main, sub, either };
// Whether the user asked for it: a user gesture, or a key or button press in the
// window a few seconds before that no hand-over has used yet.
enum class user_activation { absent, present };
enum class request_method { get, post };

// A navigation as the engine reports it, before anything is loaded.
struct navigation_description {
    std::string_view target;  // the URL text as the engine gives it
    frame_kind frame = frame_kind::main;
    user_activation activation = user_activation::absent;
    request_method method = request_method::get;
};

// A page's request for a new window.
struct new_window_request {
    std::string_view target;
    user_activation activation = user_activation::absent;
    request_method method = request_method::get;
    window_features features;
};

// Hands a URL to the operating system; the shell's opener also uses up the
// activation that allowed it.
using uri_opener = std::function<void(std::string_view uri)>;

// True to let the navigation proceed in the window.
using navigation_handler =
    std::function<bool(const navigation_description& navigation, const uri_opener& open)>;
using new_window_handler =
    std::function<new_window_answer(const new_window_request& request, const uri_opener& open)>;

enum class script_frames { top_level_only, all_frames };
enum class resizable { no, yes };
enum class zoom_hotkeys { disabled, enabled };

struct window_handle {
    std::string label;
};

class window_builder {
public:
    virtual ~window_builder() = default;
    virtual window_builder& title(std::string title) = 0;
    virtual window_builder& inner_size(double width, double height) = 0;
    virtual window_builder& min_inner_size(double width, double height) = 0;
    virtual window_builder& set_resizable(resizable value) = 0;
    virtual window_builder& set_zoom_hotkeys(zoom_hotkeys value) = 0;
    virtual window_builder& initialization_script(std::string source, script_frames frames) = 0;
    virtual window_builder& on_navigation(navigation_handler handler) = 0;
    virtual window_builder& on_new_window(new_window_handler handler) = 0;
    // Shows the client's failure page when a document cannot be loaded or keeps
    // crashing; a retry of an address off the application's host loads `app_url`.
    virtual window_builder& failure_page(whatwg::url app_url) = 0;
    // What may load in the top frame, as anchored regular expressions over the
    // whole URL (the subset that engine content rules take: no alternation). A
    // shell whose engine cannot tell frames apart in the navigation decision holds
    // every other top-frame load back and asks the navigation handler again.
    virtual window_builder& top_frame_allowed(std::vector<std::string> patterns) = 0;
    // The address that the first page hands over to. A shell may look its host up
    // and open a connection to its origin while the first page shows, so that the
    // request there waits for neither.
    virtual window_builder& expected_destination(whatwg::url address) = 0;
    virtual result<window_handle> build() = 0;
};

// The running application as the setup hook sees it.
class application {
public:
    virtual ~application() = default;
    // `first_page` is a path relative to the local-page origin, e.g. "index.html".
    virtual std::unique_ptr<window_builder> create_window_builder(std::string label,
                                                                  std::string first_page) = 0;
    // Opens `uri` with the operating system's default handler for its scheme and
    // returns once the facility has returned. Failures are dropped.
    virtual void open_externally(std::string_view uri) noexcept = 0;
};

using setup_hook = std::function<status(application&)>;

// How the event loop of a built application ended.
struct loop_end {
    // The setup's error: the hook's, or one the shell met while it set up the
    // window the hook made. The loop stops at the first.
    status setup;
    int exit_status = 0;
};

class application_builder {
public:
    virtual ~application_builder() = default;
    virtual void setup(setup_hook hook) = 0;
    // Builds the application and runs its event loop on the calling thread. The
    // error is for an application that could not be built.
    virtual result<loop_end> run(application_context context) = 0;
};

}  // namespace quolvex
