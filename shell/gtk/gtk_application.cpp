// The application builder over GtkApplication. "Finished launching" is the first
// `activate`; later activations come from a second launch and only bring the
// existing window to the front.

#include "gtk_application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app_icon.h"
#include "application_context.h"
#include "default_handler.h"
#include "gobject_ptr.h"
#include "main_window.h"
#include "menu.h"
#include "session_bus.h"
#include "setup_failure.h"
#include "software_rendering.h"
#include "startup_timeline.h"
#include "web_context.h"
#include "website_data.h"

namespace quolvex::gtk {
namespace {

// The application of one run and everything it keeps: made before the loop
// runs, gone once the loop has ended and its windows with it. The setup hook
// sees it as the client's `application`.
class running_application final : public application {
public:
    running_application(GtkApplication* app, setup_hook hook,
                        std::shared_ptr<const application_context> context,
                        std::optional<std::string> replaced_data_home)
        : app_(app),
          hook_(std::move(hook)),
          context_(std::move(context)),
          replaced_data_home_(std::move(replaced_data_home)),
          setup_failure_(std::make_shared<setup_failure>(G_APPLICATION(app))) {}

    std::unique_ptr<window_builder> create_window_builder(std::string label,
                                                          std::string first_page) override {
        return make_window_builder({app_, web_context_, menu_.get(), &main_window_, context_,
                                    setup_failure_, replaced_data_home_},
                                   std::move(label), std::move(first_page));
    }

    void open_externally(std::string_view uri) noexcept override { launch_default_handler(uri); }

    // The menu exists before the loop runs, so before the setup hook.
    void install_menu(about_information about);

    // The first `activate` makes the web context and calls the setup hook.
    void launch() noexcept;

    status setup_outcome() const { return setup_failure_->outcome(); }

private:
    // borrowed
    GtkApplication* app_;
    // Made at the first activation, before the setup hook; every web view uses it.
    WebKitWebContext* web_context_ = nullptr;
    // owned
    setup_hook hook_;
    std::shared_ptr<const application_context> context_;
    std::optional<std::string> replaced_data_home_;
    std::unique_ptr<installed_menu> menu_;
    main_window_link main_window_;  // Quit asks its page first
    // shared with the window, whose first load may still fail the setup
    std::shared_ptr<setup_failure> setup_failure_;
    bool launched_ = false;
};

std::string no_display_message() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return std::string("cannot open the display (DISPLAY=") + (x11 ? x11 : "") +
           ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + ")";
}

// The compiled-in icon as a texture; its pixels stay in the executable's data.
gobject_ptr<GdkPaintable> icon_texture(const rgba_image& icon) {
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) {
        return {};
    }
    g_autoptr(GBytes) pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    return gobject_ptr<GdkPaintable>::adopt(GDK_PAINTABLE(
        gdk_memory_texture_new(static_cast<int>(icon.width), static_cast<int>(icon.height),
                               GDK_MEMORY_R8G8B8A8, pixels, std::size_t{icon.width} * 4)));
}

// What About shows and the application submenu is named after.
about_information about_from(const application_context& context) {
    return {context.config.product_name, context.package.version.to_string(),
            icon_texture(context.default_icon)};
}

// The session ends the client with SIGTERM at log-out; a terminal with SIGINT or
// SIGHUP. Each takes the path of Quit, so the process ends as after Quit.
gboolean on_termination_signal(gpointer data) noexcept {
    g_application_quit(G_APPLICATION(data));
    return G_SOURCE_CONTINUE;
}

// The engine's network process writes local storage in transactions and commits
// what is pending when its client goes; it must not be cut short by whoever ends
// the client's process group right after the client. Processes of the engine
// that are children of this process.
std::vector<pid_t> network_processes() noexcept {
    std::vector<pid_t> found;
    try {
        const std::string own = std::to_string(getpid());
        g_autoptr(GDir) proc = g_dir_open("/proc", 0, nullptr);
        if (!proc) return found;
        while (const char* entry = g_dir_read_name(proc)) {
            if (entry[0] < '1' || entry[0] > '9') continue;
            // A process may end while it is read: then it is simply not there.
            g_autofree char* path = g_build_filename("/proc", entry, "stat", nullptr);
            g_autofree char* contents = nullptr;
            if (!g_file_get_contents(path, &contents, nullptr, nullptr)) continue;
            const std::string_view text(contents);
            const std::size_t name_start = text.find('(');
            const std::size_t name_end = text.rfind(')');
            if (name_start == std::string_view::npos || name_end == std::string_view::npos ||
                name_end + 4 >= text.size()) {
                continue;
            }
            const std::string_view name = text.substr(name_start + 1, name_end - name_start - 1);
            // After the name: the state, then the parent's id. An ended process that
            // is not yet reaped has ended.
            const std::string_view rest = text.substr(name_end + 2);
            if (rest[0] == 'Z') continue;
            const std::string_view parent = rest.substr(2, rest.find(' ', 2) - 2);
            if (parent == own && name.starts_with("WebKitNetwork")) {
                found.push_back(static_cast<pid_t>(std::atoi(entry)));
            }
        }
    } catch (...) {
    }
    return found;
}

// One end for every road (Quit, the last window closed, a signal): the windows go
// at once, then the process waits until the engine's network process has stored
// what the pages wrote and ended by itself. With the web view gone it usually
// ends within half a second; after SIGTERM or SIGINT it was seen to stay until
// its client ended, so the wait is bounded by a few of its local-storage commit
// intervals (about 500 ms each), after which everything written is on disk.
void end_orderly(GtkApplication* app) noexcept {
    while (GList* windows = gtk_application_get_windows(app)) {
        gtk_window_destroy(GTK_WINDOW(windows->data));
    }
    constexpr auto deadline = std::chrono::milliseconds(2500);
    const auto start = std::chrono::steady_clock::now();
    GMainContext* context = g_main_context_default();
    while (!network_processes().empty() && std::chrono::steady_clock::now() - start < deadline) {
        // The engine's own messages run on this context; poll the process table
        // between them.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_usleep(20 * 1000);
    }
}

void running_application::install_menu(about_information about) {
    std::string application_name = about.product_name;
    g_set_application_name(application_name.c_str());
    menu_ = install_application_menu(app_, std::move(application_name), std::move(about), [this] {
        return ask_main_window_before_quitting(app_, main_window_);
    });
}

void running_application::launch() noexcept {
    if (launched_) {
        if (GtkWindow* window = gtk_application_get_active_window(app_)) {
            gtk_window_present(window);
        }
        return;
    }
    launched_ = true;
    mark_startup_phase("application activated");
    use_application_icon(context_->config.identifier.c_str());

    status outcome = error{error_kind::platform, "the setup hook failed unexpectedly"};
    try {
        web_context_ = make_web_context(context_);
        mark_startup_phase("web context made");
        outcome = hook_(*this);
        mark_startup_phase("setup hook returned");
    } catch (const std::exception& failure) {
        outcome = error{error_kind::platform, failure.what()};
    }
    if (!outcome) setup_failure_->fail(std::move(outcome).error());
}

void on_application_activate(GApplication*, gpointer data) noexcept {
    static_cast<running_application*>(data)->launch();
}

class gtk_application_builder final : public application_builder {
public:
    void setup(setup_hook hook) override { hook_ = std::move(hook); }

    result<loop_end> run(application_context context) override {
        mark_startup_phase("shell entered (context made)");
        const std::string application_id = context.config.identifier;
        if (!g_application_id_is_valid(application_id.c_str())) {
            return error{error_kind::platform, "invalid application identifier"};
        }
        // It may set the environment, so it comes before any thread starts.
        choose_toolkit_renderer();
        const stand_in_homes stand_ins = stand_in_for_impossible_homes();
        struct removed_at_end {
            const std::vector<std::string>& folders;
            ~removed_at_end() { remove_folders(folders); }
        } const stand_ins_removed{stand_ins.folders};
        // GTK looks for the accessibility bus on the session bus as it starts.
        if (status bus = ensure_session_bus(); !bus) return std::move(bus).error();
        // GTK ends the process by itself when it finds no display; asked first, the
        // client reports it as a start-up failure of its own.
        if (!gtk_init_check()) return error{error_kind::platform, no_display_message()};
        mark_startup_phase("GTK initialised");
        // The X11 window class, which the desktop entry's StartupWMClass names.
        g_set_prgname(application_id.c_str());
        auto app = gobject_ptr<GtkApplication>::adopt(
            gtk_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
        if (!app) return error{error_kind::platform, "cannot create the GTK application"};

        auto shared_context = std::make_shared<const application_context>(std::move(context));
        running_application running(app.get(), std::move(hook_), shared_context,
                                    stand_ins.replaced_data_home);
        running.install_menu(about_from(*shared_context));

        const gulong activate =
            g_signal_connect(app.get(), "activate", G_CALLBACK(on_application_activate), &running);
        guint signal_sources[3] = {};
        int index = 0;
        for (int number : {SIGTERM, SIGINT, SIGHUP}) {
            signal_sources[index++] = g_unix_signal_add(number, on_termination_signal, app.get());
        }
        mark_startup_phase("GTK application created");
        // No arguments are passed on: the client has no command-line options.
        const int loop_status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
        end_orderly(app.get());
        for (guint source : signal_sources) g_source_remove(source);
        g_signal_handler_disconnect(app.get(), activate);
        return loop_end{running.setup_outcome(), loop_status};
    }

private:
    setup_hook hook_ = [](application&) -> status { return {}; };
};

}  // namespace

std::unique_ptr<application_builder> make_application_builder() {
    return std::make_unique<gtk_application_builder>();
}

}  // namespace quolvex::gtk
