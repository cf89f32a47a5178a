// A test host for the built-in pages: one web view that serves the asset table its
// program passes in (page_host_main.cpp, page_host_csp.cpp) under the local-page scheme, defines
// the page's target global as the test asks, and reports what happens on standard output.
//
//   page_host [--target JSON-LITERAL] [--eval EXPRESSION] [--world NAME] [--wait-ms N] [URI]
//
// Lines written: "navigation <uri>" for the first navigation away from the
// local-page scheme, which is cancelled so that the page stays for inspection;
// then "eval <JSON>" with the value of EXPRESSION (awaited when it is a promise),
// evaluated in the page's world or in the script world NAME. The host exits after that,
// or after --wait-ms milliseconds past the first load when nothing navigates.

#include "page_host.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "application_context.h"
#include "asset_scheme.h"
#include "gobject_ptr.h"
#include "local_page.h"
#include "page_bridge.h"

namespace {

using quolvex::gtk::gobject_ptr;

// Shared by the callbacks through a raw pointer. It lives on the stack of run_page_host, which
// stays there until the main loop has ended.
struct host_state {
    // When the page has no such element the expression gives null, and the host prints "eval
    // null".
    std::string expression =
        "document.getElementById('startupStatus') && "
        "document.getElementById('startupStatus').textContent";
    std::string world;
    unsigned wait_ms = 1500;
    // Set once the evaluation is scheduled, by whichever comes first: a cancelled navigation or
    // the end of a load.
    bool finishing = false;
    GMainLoop* loop = nullptr;
    WebKitWebView* web_view = nullptr;
};

// Returning TRUE tells WebKit that the reply is taken care of here, so no other handler is asked.
gboolean on_content_manager_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                           WebKitScriptMessageReply* reply,
                                           gpointer bridge) noexcept {
    quolvex::gtk::answer_invocation(*static_cast<quolvex::gtk::page_bridge*>(bridge), value, reply);
    return TRUE;
}

// Last step of a run: prints the value or the error, then quits the loop in both cases, so a
// failing expression does not leave the host waiting for the timeout.
void on_evaluated(GObject* web_view, GAsyncResult* result, gpointer data) noexcept {
    auto& state = *static_cast<host_state*>(data);
    GError* error = nullptr;
    auto value = gobject_ptr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(web_view), result, &error));
    if (value) {
        g_autofree char* json = jsc_value_to_json(value.get(), 0);
        std::printf("eval %s\n", json != nullptr ? json : "undefined");
    } else {
        std::printf("eval-error %s\n", error != nullptr ? error->message : "unknown");
        g_clear_error(&error);
    }
    // Output to a pipe is buffered in blocks; flushing lets the reader see the line at once.
    std::fflush(stdout);
    g_main_loop_quit(state.loop);
}

gboolean evaluate(gpointer data) noexcept {
    auto& state = *static_cast<host_state*>(data);
    // The body runs as an async function, hence the await. The JSON round trip reduces the result
    // to plain data, and undefined, for which stringify gives no text, becomes null: "void 0"
    // prints "eval null".
    const std::string body =
        "return JSON.parse(JSON.stringify(await (" + state.expression + ")) ?? null);";
    // A null world name means the page's own script world. The state must outlive this call, since
    // on_evaluated gets it later.
    webkit_web_view_call_async_javascript_function(
        state.web_view, body.c_str(), -1, nullptr,
        state.world.empty() ? nullptr : state.world.c_str(), nullptr, nullptr, on_evaluated,
        &state);
    return G_SOURCE_REMOVE;
}

// Only the first call sets the timer. If a load ends and a navigation follows, the navigation is
// still printed and cancelled, but the evaluation keeps the time set by the load.
void finish_soon(host_state& state, unsigned delay_ms) {
    if (state.finishing) return;
    state.finishing = true;
    g_timeout_add(delay_ms, evaluate, &state);
}

// FALSE leaves the decision to WebKit's default, which is how other decision types and loads of
// the local scheme go through. TRUE is returned only after the navigation has been ignored here.
gboolean on_web_view_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) noexcept {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (g_str_has_prefix(uri, "quolvex:")) return FALSE;
    std::printf("navigation %s\n", uri);
    std::fflush(stdout);
    webkit_policy_decision_ignore(decision);
    // The cancelled navigation leaves the current document in place, so the expression still runs
    // in the page that asked for it, 100 ms later.
    finish_soon(*static_cast<host_state*>(data), 100);
    return TRUE;
}

void on_web_view_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
    auto& state = *static_cast<host_state*>(data);
    if (event == WEBKIT_LOAD_FINISHED) finish_soon(state, state.wait_ms);
}

}  // namespace

// Sets up in the order the page needs: scheme, scripts and bridge come first, then the view and
// its signals, and the load last.
int run_page_host(int argc, char** argv, const quolvex::asset_table& assets) {
    host_state state;
    std::string target_literal;
    bool has_target = false;
    std::string uri(quolvex::local_page_origin);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A flag counts only with a value after it. Any other argument is taken as the address,
        // and the last one wins.
        if (argument == "--target" && i + 1 < argc) {
            target_literal = argv[++i];
            has_target = true;
        } else if (argument == "--eval" && i + 1 < argc) {
            state.expression = argv[++i];
        } else if (argument == "--world" && i + 1 < argc) {
            state.world = argv[++i];
        } else if (argument == "--wait-ms" && i + 1 < argc) {
            state.wait_ms = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            uri = argument;
        }
    }

    gtk_init();
    auto context = std::make_shared<const quolvex::application_context>(
        quolvex::create_context(assets).value());
    WebKitWebContext* web_context = webkit_web_context_get_default();
    // Must precede the load, because WebKit can fetch addresses of this scheme only once a handler
    // is registered.
    quolvex::gtk::register_asset_scheme(web_context, context,
                                        std::string(quolvex::local_page_origin));

    auto content = gobject_ptr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    if (has_target) {
        // The literal is pasted in as script source, so a string must bring its own quotes. A
        // property defined this way is also read-only, so the page cannot replace the value.
        const std::string source =
            "Object.defineProperty(window, '__QUOLVEX_TARGET_URL__', "
            "{ value: " +
            target_literal + ", configurable: false });";
        // Injection at document start puts the global in place before the page's own scripts run;
        // subframes do not get it.
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        // The content manager keeps its own reference to the script.
        webkit_user_script_unref(script);
    }

    quolvex::gtk::install_page_bridge(content.get(), *context);
    // The signal handler gets the address of this local, so it has to stay alive while the loop
    // runs.
    quolvex::gtk::page_bridge bridge(context);
    g_signal_connect(content.get(), quolvex::gtk::bridge_message_signal,
                     G_CALLBACK(on_content_manager_bridge_message), &bridge);

    // Both properties can be set only at construction, hence g_object_new. The new view's
    // reference is floating, and the window takes it over when the view becomes its child.
    auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                  "user-content-manager", content.get(), nullptr));
    state.web_view = web_view;
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_web_view_decide_policy), &state);
    g_signal_connect(web_view, "load-changed", G_CALLBACK(on_web_view_load_changed), &state);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "page_host");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(web_view));
    webkit_web_view_load_uri(web_view, uri.c_str());
    gtk_window_present(GTK_WINDOW(window));

    state.loop = g_main_loop_new(nullptr, FALSE);
    // A backstop for a page that never finishes. It counts from here whatever --wait-ms says: with
    // --wait-ms 40000 the host prints "timeout" at 30 seconds and evaluates nothing. The exit
    // status is 0 in that case too, so only the output tells the two endings apart.
    g_timeout_add_seconds(
        30,
        [](gpointer loop) -> gboolean {
            std::printf("timeout\n");
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state.loop);
    g_main_loop_run(state.loop);
    g_main_loop_unref(state.loop);
    gtk_window_destroy(GTK_WINDOW(window));
    return 0;
}
