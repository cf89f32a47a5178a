/*
 * Turns one menu description into a GMenuModel, named actions and key bindings, so that a click in
 * the bar and a key press end in the same handlers. The application's part is installed once:
 * actions under "app." and the keys that act before the page. For each window, "win." actions, a
 * bar over the shared model and the shortcuts for keys the page sees first are added. Each action
 * carries a small heap-allocated target telling the shared handler which command to run and on
 * what. The installed menu must exist before a window's bar is made, since the bar reads its
 * model, command list and shortcuts.
 */
#include "menu.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "full_screen_menu_bar.h"

namespace quolvex::gtk {
namespace {

// Menu items and shortcuts refer to an action by this prefixed name, while the action itself is
// registered under the bare name. GTK resolves "app." on the application and "win." on the window,
// so a command must be registered in the place its scope says, or its item stays insensitive.
std::string action_name(menu_command command) {
    const auto info = command_info(command);
    return std::string(info.scope == command_scope::application ? "app." : "win.") +
           std::string(info.name);
}

// Writes the key in GTK's accelerator syntax. Modifiers come out in a fixed order, so equal keys
// give equal strings and a set can drop duplicates: control and shift with the key "z" give
// "<Control><Shift>z".
std::string accelerator(const key_equivalent& key) {
    std::string out;
    if (has(key.modifiers, key_modifiers::control)) out += "<Control>";
    if (has(key.modifiers, key_modifiers::shift)) out += "<Shift>";
    if (has(key.modifiers, key_modifiers::alt)) out += "<Alt>";
    return out + key.key;
}

// Each submenu holds only sections, and the items sit inside those. Items A, separator, B, C
// become a section with A and a section with B and C.
gobject_ptr<GMenuModel> make_menu_model(const menu_bar& bar) {
    auto root = gobject_ptr<GMenu>::adopt(g_menu_new());
    for (const auto& menu : bar.submenus) {
        auto submenu = gobject_ptr<GMenu>::adopt(g_menu_new());
        // Separators become section boundaries, which GTK draws as separators.
        auto section = gobject_ptr<GMenu>::adopt(g_menu_new());
        const auto close_section = [&] {
            // A leading, trailing or doubled separator finds the section empty and adds nothing,
            // so no blank group appears.
            if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0) return;
            g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
            // The submenu now holds a reference to the section just appended. Without a new one,
            // later items would land in the group above the separator.
            section = gobject_ptr<GMenu>::adopt(g_menu_new());
        };
        for (const auto& item : menu.items) {
            if (item.kind == menu_item_kind::separator) {
                close_section();
                continue;
            }
            const std::string label = underscore_mnemonic_text(item.marked_text);
            const std::string action = action_name(item.command);
            auto entry =
                gobject_ptr<GMenuItem>::adopt(g_menu_item_new(label.c_str(), action.c_str()));
            // This only shows the key beside the label. The binding itself comes from
            // install_application_menu or add_editing_shortcuts, depending on who sees the key
            // first.
            if (item.key) {
                g_menu_item_set_attribute(entry.get(), "accel", "s",
                                          accelerator(*item.key).c_str());
            }
            g_menu_append_item(section.get(), entry.get());
        }
        // The items after the last separator have no separator to close them; without this call
        // they would be missing.
        close_section();
        const std::string title = escape_underscores(menu.title);
        g_menu_append_submenu(root.get(), title.c_str(), G_MENU_MODEL(submenu.get()));
    }
    return gobject_ptr<GMenuModel>::adopt(G_MENU_MODEL(root.release()));
}

// Accelerators grouped by action: Close Window appears twice with the same key.
// Keys the page sees first are not application accelerators: the web view
// carries out some of them itself and hands the others back to the window (see
// add_editing_shortcuts).
std::map<std::string, std::set<std::string>> accelerators_by_action(const menu_bar& bar,
                                                                    key_owner owner) {
    std::map<std::string, std::set<std::string>> accelerators;
    for (const auto& menu : bar.submenus) {
        for (const auto& item : menu.items) {
            if (item.kind == menu_item_kind::command && item.key &&
                command_info(item.command).keys == owner) {
                accelerators[action_name(item.command)].insert(accelerator(*item.key));
            }
        }
    }
    return accelerators;
}

// The web view hands a key the page neither cancelled nor used back to its
// window; only then do these shortcuts, in the bubble phase, see it.
void add_editing_shortcuts(GtkWidget* window,
                           const std::map<std::string, std::set<std::string>>& shortcuts) {
    GtkEventController* controller = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
    for (const auto& [action, keys] : shortcuts) {
        for (const auto& key : keys) {
            // A key GTK cannot parse is skipped and the others are still bound. Otherwise
            // ownership moves along: the shortcut takes the trigger and the action, the controller
            // takes the shortcut, and the window takes the controller, so nothing is released
            // here.
            GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(key.c_str());
            if (trigger == nullptr) continue;
            gtk_shortcut_controller_add_shortcut(
                GTK_SHORTCUT_CONTROLLER(controller),
                gtk_shortcut_new(trigger, gtk_named_action_new(action.c_str())));
        }
    }
    gtk_widget_add_controller(window, controller);
}

// Handler data of one application action, freed together with the signal connection.
struct application_action_target {
    menu_command command;
    // borrowed: the menu takes the action off the application when it goes
    installed_menu* menu;
};

void on_application_action_activate(GSimpleAction*, GVariant*, gpointer data) noexcept {
    const auto& target = *static_cast<const application_action_target*>(data);
    installed_menu& menu = *target.menu;
    GtkApplication* app = menu.app;
    switch (target.command) {
        case menu_command::about: menu.about.present(app); break;
        case menu_command::hide:
            // The nearest Linux equivalent of hiding an application: its window
            // goes to the taskbar.
            if (GtkWindow* window = gtk_application_get_active_window(app)) {
                gtk_window_minimize(window);
            }
            break;
        case menu_command::quit:
            // The page is asked first, as on closing; without a window to ask the
            // loop ends at once and the process leaves with status 0.
            if (!menu.ask_before_quitting || !menu.ask_before_quitting()) {
                g_application_quit(G_APPLICATION(app));
            }
            break;
        // Window commands are handled by on_window_action_activate. Listing them instead of using
        // a default lets the compiler point out a new command nobody handles.
        case menu_command::close_window:
        case menu_command::undo:
        case menu_command::redo:
        case menu_command::cut:
        case menu_command::copy:
        case menu_command::paste:
        case menu_command::select_all:
        case menu_command::toggle_full_screen:
        case menu_command::minimize:
        case menu_command::zoom: break;
    }
}

struct window_action_target {
    menu_command command;
    // borrowed: the window owns the action, and the web view is its child
    GtkWindow* window;
    WebKitWebView* web_view;
};

void execute_editing(WebKitWebView* web_view, const char* command) {
    webkit_web_view_execute_editing_command(web_view, command);
}

void on_window_action_activate(GSimpleAction*, GVariant*, gpointer data) noexcept {
    const auto& target = *static_cast<const window_action_target*>(data);
    GtkWindow* window = target.window;
    switch (target.command) {
        // Closing emits the window's close-request, so a handler there can still hold the window
        // open; destroying the window would skip that.
        case menu_command::close_window: gtk_window_close(window); break;
        case menu_command::undo:
            execute_editing(target.web_view, WEBKIT_EDITING_COMMAND_UNDO);
            break;
        case menu_command::redo:
            execute_editing(target.web_view, WEBKIT_EDITING_COMMAND_REDO);
            break;
        case menu_command::cut: execute_editing(target.web_view, WEBKIT_EDITING_COMMAND_CUT); break;
        case menu_command::copy:
            execute_editing(target.web_view, WEBKIT_EDITING_COMMAND_COPY);
            break;
        case menu_command::paste:
            execute_editing(target.web_view, WEBKIT_EDITING_COMMAND_PASTE);
            break;
        case menu_command::select_all:
            execute_editing(target.web_view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
            break;
        case menu_command::toggle_full_screen:
            // The window's own state is read instead of a flag kept here, because the desktop can
            // also change it without this action.
            if (gtk_window_is_fullscreen(window)) {
                gtk_window_unfullscreen(window);
            } else {
                gtk_window_fullscreen(window);
            }
            break;
        case menu_command::minimize: gtk_window_minimize(window); break;
        case menu_command::zoom:
            if (gtk_window_is_maximized(window)) {
                gtk_window_unmaximize(window);
            } else {
                gtk_window_maximize(window);
            }
            break;
        case menu_command::about:
        case menu_command::hide:
        case menu_command::quit: break;
    }
}

// A closed menu leaves the keyboard focus on its title in the bar or on its
// hidden item, where typing reaches nothing: the page gets it back unless a menu
// is open. GTK moves the focus both before and after a menu's `closed`, so the
// focus is checked on each move and once the menu has gone.
void return_focus_to_page(GtkWidget* web_view) {
    // Grabbing the focus below notifies the window's focus-widget again and re-enters this
    // function. The second pass finds the focus outside the bar and returns, which ends the
    // recursion. A web view no longer in a window has no root, and nothing happens.
    GtkRoot* root = gtk_widget_get_root(web_view);
    GtkWidget* focus = root != nullptr ? gtk_root_get_focus(root) : nullptr;
    if (focus == nullptr || gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER_MENU_BAR) == nullptr) {
        return;
    }
    GtkWidget* open_menu = gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER);
    // Focus inside a popover still on screen is left alone, so that the keyboard can go on moving
    // through the open menu.
    if (open_menu == nullptr || !gtk_widget_get_mapped(open_menu)) gtk_widget_grab_focus(web_view);
}

void on_window_focus_widget_notify(GObject*, GParamSpec*, gpointer web_view) noexcept {
    return_focus_to_page(GTK_WIDGET(web_view));
}

gboolean return_focus_when_idle(gpointer web_view) noexcept {
    return_focus_to_page(GTK_WIDGET(web_view));
    return G_SOURCE_REMOVE;
}

void on_menu_popover_closed(GtkPopover*, gpointer web_view) noexcept {
    // The idle callback holds its own reference to the web view, which may be removed from its
    // window before the callback runs. The reference is dropped with the source.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, return_focus_when_idle, g_object_ref(web_view),
                    g_object_unref);
}

// Lists each command once, in order of first appearance. Close Window appears twice in the menus
// but needs a single action.
std::vector<menu_command> commands_in(const menu_bar& bar, command_scope scope) {
    std::vector<menu_command> commands;
    for (const auto& menu : bar.submenus) {
        for (const auto& item : menu.items) {
            if (item.kind != menu_item_kind::command) continue;
            if (command_info(item.command).scope != scope) continue;
            if (std::find(commands.begin(), commands.end(), item.command) == commands.end()) {
                commands.push_back(item.command);
            }
        }
    }
    return commands;
}

}  // namespace

// The bar is only read during construction, so the caller may pass a local one.
installed_menu::installed_menu(GtkApplication* application, const menu_bar& bar,
                               about_information about_window, quit_question ask)
    : app(application),
      model(make_menu_model(bar)),
      accessible_name(bar.accessible_name),
      application_commands(commands_in(bar, command_scope::application)),
      window_commands(commands_in(bar, command_scope::window)),
      editing_shortcuts(accelerators_by_action(bar, key_owner::page_first)),
      about(std::move(about_window)),
      ask_before_quitting(std::move(ask)) {}

installed_menu::~installed_menu() {
    // The action targets point back at this menu, so the actions must leave the application before
    // the menu's members go.
    for (menu_command command : application_commands) {
        const std::string name(command_info(command).name);
        g_action_map_remove_action(G_ACTION_MAP(app), name.c_str());
    }
}

std::unique_ptr<installed_menu> install_application_menu(GtkApplication* app,
                                                         std::string application_name,
                                                         about_information about,
                                                         quit_question ask_before_quitting) {
    // The product name must be read before `about` is moved into the menu below.
    const menu_bar bar = application_menu(application_name, about.product_name);
    // The actions keep this object's address, so it lives on the heap and returning the pointer
    // does not move it.
    auto menu = std::make_unique<installed_menu>(app, bar, std::move(about),
                                                 std::move(ask_before_quitting));

    for (menu_command command : menu->application_commands) {
        const std::string name(command_info(command).name);
        auto action = gobject_ptr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
        // The connection owns the target and deletes it through the closure's notify. The action
        // map takes its own reference to the action, so the local one can go at the end of each
        // pass.
        g_signal_connect_data(
            action.get(), "activate", G_CALLBACK(on_application_action_activate),
            new application_action_target{command, menu.get()},
            [](gpointer data, GClosure*) { delete static_cast<application_action_target*>(data); },
            GConnectFlags{});
        g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
    }

    // GTK expects a null-terminated array, so one key makes a list of two entries. The pointers
    // borrow from the map, which lives until the loop ends.
    for (const auto& [action, keys] : accelerators_by_action(bar, key_owner::application_first)) {
        std::vector<const char*> list;
        for (const auto& key : keys) list.push_back(key.c_str());
        list.push_back(nullptr);
        gtk_application_set_accels_for_action(app, action.c_str(), list.data());
    }
    return menu;
}

GtkWidget* create_window_menu_bar(const installed_menu& menu, GtkApplicationWindow* window,
                                  WebKitWebView* web_view) {
    // Every window gets its own actions, whose targets name that window and its web view; only the
    // model is shared.
    for (menu_command command : menu.window_commands) {
        const std::string name(command_info(command).name);
        auto action = gobject_ptr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
        g_signal_connect_data(
            action.get(), "activate", G_CALLBACK(on_window_action_activate),
            new window_action_target{command, GTK_WINDOW(window), web_view},
            [](gpointer data, GClosure*) { delete static_cast<window_action_target*>(data); },
            GConnectFlags{});
        g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action.get()));
    }
    add_editing_shortcuts(GTK_WIDGET(window), menu.editing_shortcuts);
    // The bar is drawn by the window itself, not by GtkApplicationWindow's own.
    gtk_application_window_set_show_menubar(window, FALSE);
    GtkWidget* bar = gtk_popover_menu_bar_new_from_model(menu.model.get());
    // Unnamed, GTK 4.8 gives assistive technology the bar's type name instead.
    gtk_accessible_update_property(GTK_ACCESSIBLE(bar), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   menu.accessible_name.c_str(), -1);
    // Tying the handler to the web view disconnects it when the web view goes, so it never runs
    // with a dead pointer.
    for (GtkWidget* popover : menu_popovers(bar)) {
        g_signal_connect_object(popover, "closed", G_CALLBACK(on_menu_popover_closed), web_view,
                                GConnectFlags{});
    }
    g_signal_connect_object(window, "notify::focus-widget",
                            G_CALLBACK(on_window_focus_widget_notify), web_view, GConnectFlags{});
    hide_menu_bar_in_full_screen(GTK_WINDOW(window), bar);
    return bar;
}

// Looks exactly two levels down, at the children of each title, and so leaves out popovers nested
// deeper. The pointers are borrowed from the bar.
std::vector<GtkWidget*> menu_popovers(GtkWidget* bar) {
    std::vector<GtkWidget*> popovers;
    for (GtkWidget* title = gtk_widget_get_first_child(bar); title != nullptr;
         title = gtk_widget_get_next_sibling(title)) {
        for (GtkWidget* child = gtk_widget_get_first_child(title); child != nullptr;
             child = gtk_widget_get_next_sibling(child)) {
            if (GTK_IS_POPOVER(child)) popovers.push_back(child);
        }
    }
    return popovers;
}

}  // namespace quolvex::gtk
