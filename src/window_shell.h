#pragma once

// The client's view of the window shell: an application builder with one setup
// hook, and a window builder with the operations the main window needs. The GTK
// backend in shell/ implements it; another platform would add a sibling backend.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "whatwg/url.h"

namespace quolvex {

struct application_context;

enum class new_window_answer { allow, create, deny };

// What a page asked for when it requested a new window; the client ignores it.
struct window_features {
    std::optional<double> x, y, width, height;
};

using navigation_handler = std::function<bool(const whatwg::url& target)>;
using new_window_handler =
    std::function<new_window_answer(const whatwg::url& target, const window_features& features)>;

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
    virtual result<window_handle> build() = 0;
};

// The running application as the setup hook sees it.
class application {
public:
    virtual ~application() = default;
    // `first_page` is a path relative to the local-page origin, e.g. "index.html".
    virtual std::unique_ptr<window_builder> create_window_builder(std::string label,
                                                                  std::string first_page) = 0;
};

using setup_hook = std::function<status(application&)>;

class application_builder {
public:
    virtual ~application_builder() = default;
    virtual void setup(setup_hook hook) = 0;
    // Builds the application and runs its event loop on the calling thread. The
    // error is for an application that could not be built; otherwise the value is
    // the exit status the loop ended with.
    virtual result<int> run(application_context context) = 0;
};

// Provided by the platform backend.
std::unique_ptr<application_builder> default_application_builder();

// Opens `uri` with the operating system's default handler for its scheme and
// returns once the facility has returned. Failures are dropped.
void launch_default_handler(std::string_view uri) noexcept;

}  // namespace quolvex
