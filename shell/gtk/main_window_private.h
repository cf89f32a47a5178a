#pragma once

// The main window's own state, shared by the files that make up the window:
// main_window.cpp builds it, main_window_layout.cpp places the web view in the
// window, main_window_signals.cpp connects every signal and controller of the
// web view and the window, main_window_link.cpp lets the application reach it.
// The web view holds it and releases it after its handlers are gone; the
// window's controllers, which use it too, go with the window first.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "capture_prompt.h"
#include "failure_page.h"
#include "gobject_ptr.h"
#include "leave_guard.h"
#include "navigation_policy.h"
#include "outside_drops.h"
#include "page_bridge.h"
#include "startup_progress.h"
#include "window_shell.h"
#include "zoom.h"

namespace quolvex::gtk {

struct installed_menu;

struct main_window {
    main_window(WebKitWebView* view, std::shared_ptr<const application_context> context,
                navigation_handler on_navigation, new_window_handler on_new_window)
        : web_view(view),
          user_content(gobject_ptr<WebKitUserContentManager>::retain(
              webkit_web_view_get_user_content_manager(view))),
          bridge(std::move(context)),
          navigation(std::move(on_navigation), std::move(on_new_window)),
          leaving(view) {}
    ~main_window();
    main_window(const main_window&) = delete;
    main_window& operator=(const main_window&) = delete;

    // borrowed: the web view holds this object, and the window holds the web view
    WebKitWebView* web_view;
    GtkWidget* window = nullptr;

    // owned
    // The web view's content manager, kept until the bridge's handler is off it.
    gobject_ptr<WebKitUserContentManager> user_content;
    gulong bridge_handler = 0;
    page_bridge bridge;  // the page's invocations of the client's commands
    navigation_policy_state navigation;
    failure_page_ptr failure_page;     // when the window shows the client's failure page
    capture_prompt_gate capture_gate;  // the web view's camera and microphone prompts
    std::optional<zoom_state> zoom;    // when the zoom keys are on
    std::optional<drop_guard> drops;   // once the window holds the web view
    leave_guard leaving;               // closing and quitting ask the page first
    key_record keys;                   // held down: what each key press is
    // Where the start stands: the process swap, the web view's first drawing
    // and the start-up timeline follow it.
    startup_progress start;
};

// What the window's widgets around the web view are made from.
struct main_window_layout {
    const installed_menu* menu;             // none: no menu bar
    const std::string* unkept_data_folder;  // none: the data folder keeps writes
    double min_width, min_height;
};

// Puts the web view into `window` under the menu bar and the notice of a data
// folder that keeps nothing, with the page area no smaller than the minimum.
void lay_out_main_window(GtkWidget* window, WebKitWebView* web_view,
                         const main_window_layout& layout);

// Sizes `window`, laid out as above, so that its page area is `width` by
// `height`, and presents it.
void present_main_window(GtkWidget* window, double width, double height);

// Draws the web view, which the layout leaves undrawn until the window's
// `startup_progress` reveals it.
void show_web_view(WebKitWebView* web_view);

// Gives `window` to its web view, which keeps it until it is finalized.
main_window& hold_main_window(std::unique_ptr<main_window> window);

// Connects the web view's signals to the window's state, in the order their
// handlers must run, and adds the web view's own event controllers.
void connect_web_view_signals(main_window& window);

// Adds the window's event controllers and its close request, once the window
// holds the web view.
void connect_window_signals(main_window& window);

}  // namespace quolvex::gtk
