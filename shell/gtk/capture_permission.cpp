#include "capture_permission.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "accessible_name.h"
#include "dev_settings.h"
#include "gobject_ptr.h"
#include "whatwg/url.h"

namespace quolvex::gtk {
namespace {

// The host alone, without a port: the prompt names the site.
std::string hostname_of(const char* address) {
    if (address == nullptr) return {};
    auto url = whatwg::parse(address);
    if (!url) return {};
    return std::string(url->hostname());
}

// What an open prompt holds until it is answered. The web view it holds keeps
// its window's state, and with it the gate, alive.
struct capture_prompt {
    gobject_ptr<WebKitPermissionRequest> request;
    gobject_ptr<WebKitWebView> web_view;
    capture_prompt_gate* gate;
};

void on_permission_dialog_response(GtkDialog* dialog, int response, gpointer data) noexcept {
    auto* prompt = static_cast<capture_prompt*>(data);
    if (response == GTK_RESPONSE_ACCEPT) {
        webkit_permission_request_allow(prompt->request.get());
    } else {
        webkit_permission_request_deny(prompt->request.get());
    }
    prompt->gate->closed();
    gtk_window_destroy(GTK_WINDOW(dialog));
}

gboolean on_allow_delay_elapsed(gpointer button) noexcept {
    gtk_widget_set_sensitive(GTK_WIDGET(button), TRUE);
    return G_SOURCE_REMOVE;
}

// WebKitGTK has no prompt of its own: the user decides on each request.
void ask_about_capture(capture_prompt_gate& gate, WebKitWebView* web_view,
                       WebKitUserMediaPermissionRequest* request, capture_devices devices) {
    const std::string question =
        capture_question(hostname_of(webkit_web_view_get_uri(web_view)), devices);
    const std::string title(capture_prompt_title), allow(capture_allow_label),
        deny(capture_deny_label);

    auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(web_view)));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
    GtkWidget* deny_button =
        gtk_dialog_add_button(GTK_DIALOG(dialog), deny.c_str(), GTK_RESPONSE_REJECT);
    GtkWidget* allow_button =
        gtk_dialog_add_button(GTK_DIALOG(dialog), allow.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    name_button_by_its_text(deny_button, deny);
    name_button_by_its_text(allow_button, allow);
    // A click or key meant for the page cannot allow: the button wakes up late.
    gtk_widget_set_sensitive(allow_button, FALSE);
    auto delay = static_cast<guint>(capture_allow_delay.count());
#ifdef QUOLVEX_DEV_BUILD
    // Development builds can stretch the delay, so that a test can click inside it.
    delay = dev_number("QUOLVEX_DEV_CAPTURE_ALLOW_DELAY_MS", delay);
#endif
    g_timeout_add_full(G_PRIORITY_DEFAULT, delay, on_allow_delay_elapsed,
                       g_object_ref(allow_button), g_object_unref);
    // The dialog holds the request until it is answered; closing it denies.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_permission_dialog_response),
        new capture_prompt{
            gobject_ptr<WebKitPermissionRequest>::retain(WEBKIT_PERMISSION_REQUEST(request)),
            gobject_ptr<WebKitWebView>::retain(web_view), &gate},
        [](gpointer data, GClosure*) { delete static_cast<capture_prompt*>(data); },
        GConnectFlags{});
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

bool ask_before_capture(capture_prompt_gate& gate, WebKitWebView* web_view,
                        WebKitPermissionRequest* request) noexcept {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return false;
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool camera = webkit_user_media_permission_is_for_video_device(media);
    const bool microphone = webkit_user_media_permission_is_for_audio_device(media);
    // Screen sharing and anything else keep WebKit's default answer.
    if (webkit_user_media_permission_is_for_display_device(media) || !(camera || microphone)) {
        return false;
    }
    try {
        if (gate.request() == capture_answer::deny) {
            webkit_permission_request_deny(request);
            return true;
        }
        ask_about_capture(gate, web_view, media,
                          camera && microphone ? capture_devices::camera_and_microphone
                          : camera             ? capture_devices::camera
                                               : capture_devices::microphone);
    } catch (...) {
        webkit_permission_request_deny(request);
    }
    return true;
}

}  // namespace quolvex::gtk
