// The application builder over GtkApplication. "Finished launching" is the first
// `activate`; later activations come from a second launch and only bring the
// existing window to the front.

#include "gtk_application.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "app_icon.h"
#include "application_context.h"
#include "gobject_ptr.h"
#include "main_window.h"
#include "menu.h"
#include "software_rendering.h"
#include "startup_timeline.h"

namespace quolvex::gtk {
namespace {

// Lives on the stack of `on_application_activate` while the hook runs, so the hook must not keep a
// reference to it. The shared context it passes on lets a window builder outlast it.
class running_application final : public application {
public:
    running_application(GtkApplication* app, std::shared_ptr<const application_context> context)
        : app_(app), context_(std::move(context)) {}

    std::unique_ptr<window_builder> create_window_builder(std::string label,
                                                          std::string first_page) override {
        return make_window_builder(app_, context_, std::move(label), std::move(first_page));
    }

private:
    GtkApplication* app_;  // borrowed
    std::shared_ptr<const application_context> context_;
};

// Sits on the stack of `run` and reaches the handler as a bare pointer, so `run` disconnects the
// handler before returning.
struct run_state {
    // owned
    setup_hook hook;
    std::shared_ptr<const application_context> context;
    // borrowed
    GtkApplication* app = nullptr;
    bool launched = false;
    int exit_status = 0;
};

// The compiled-in icon as a texture; its pixels stay in the executable's data.
gobject_ptr<GdkPaintable> icon_texture(const rgba_image& icon) {
    // Four bytes per pixel: a 16 by 16 icon needs 1024, and with fewer the texture would read past
    // the end. Widening to `std::size_t` first keeps the product from wrapping in a narrower type.
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) {
        return {};
    }
    // Nothing is copied, so the icon's pixels must outlive the texture. The texture takes its own
    // reference to `pixels`, which lets this one go at the end of the scope.
    g_autoptr(GBytes) pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    return gobject_ptr<GdkPaintable>::adopt(GDK_PAINTABLE(gdk_memory_texture_new(
        static_cast<int>(icon.width), static_cast<int>(icon.height), GDK_MEMORY_R8G8B8A8, pixels,
        std::size_t{icon.width} * 4)));
}

// What About shows and the application submenu is named after.
about_information about_from(const application_context& context) {
    return {context.config.product_name, context.package.version.to_string(),
            icon_texture(context.default_icon)};
}

void on_application_activate(GApplication* app, gpointer data) noexcept {
    auto& state = *static_cast<run_state*>(data);
    if (state.launched) {
        if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(app))) {
            gtk_window_present(window);
        }
        return;
    }
    // Set before the hook runs, so that an activation arriving while the hook spins the main loop
    // cannot start a second setup.
    state.launched = true;
    mark_startup_phase("application activated");
    use_application_icon(application_id);

    status outcome = error{error_kind::platform, "the setup hook failed unexpectedly"};
    try {
        running_application running(state.app, state.context);
        outcome = state.hook(running);
    } catch (const std::exception& failure) {
        // The handler is called from GLib's C code, which an exception must not cross, so it
        // becomes an ordinary setup error.
        outcome = error{error_kind::platform, failure.what()};
    }
    if (!outcome) {
        std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                     outcome.error().message.c_str());
        // `g_application_quit` carries no status, so the failure is left here for `run` to return.
        state.exit_status = 101;
        g_application_quit(app);
    }
}

class gtk_application_builder final : public application_builder {
public:
    void setup(setup_hook hook) override { hook_ = std::move(hook); }

    result<int> run(application_context context) override {
        mark_startup_phase("shell entered (context made)");
        if (!g_application_id_is_valid(application_id)) {
            return error{error_kind::platform, "invalid application identifier"};
        }
        // The X11 window class, which the desktop entry's StartupWMClass names.
        g_set_prgname(application_id);
        choose_toolkit_renderer();
        auto app = gobject_ptr<GtkApplication>::adopt(
            gtk_application_new(application_id, G_APPLICATION_DEFAULT_FLAGS));
        if (!app) return error{error_kind::platform, "cannot create the GTK application"};

        run_state state;
        // The hook is moved out, so a builder is good for one `run`.
        state.hook = std::move(hook_);
        state.context = std::make_shared<const application_context>(std::move(context));
        state.app = app.get();

        // The menu exists before the loop runs, so before the setup hook.
        about_information about = about_from(*state.context);
        // Copied, since `about` itself is moved away in the same call below.
        std::string application_name = about.product_name;
        g_set_application_name(application_name.c_str());
        install_application_menu(app.get(), std::move(application_name), std::move(about));

        // In a second launch the activation goes to the running instance, so this handler does not
        // run there.
        const gulong activate = g_signal_connect(app.get(), "activate",
                                                 G_CALLBACK(on_application_activate), &state);
        mark_startup_phase("GTK application created");
        // No arguments are passed on: the client has no command-line options.
        const int loop_status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
        g_signal_handler_disconnect(app.get(), activate);
        // A failed setup gives 101 even though the loop, having been asked to quit, ends with 0.
        return state.exit_status != 0 ? state.exit_status : loop_status;
    }

private:
    // Without `setup`, the run succeeds with no window and the loop ends by itself.
    setup_hook hook_ = [](application&) -> status { return {}; };
};

}  // namespace
}  // namespace quolvex::gtk

namespace quolvex {

std::unique_ptr<application_builder> default_application_builder() {
    return std::make_unique<gtk::gtk_application_builder>();
}

}  // namespace quolvex
