/* Another program's drag: a window whose whole area drags a file address and a
 * line of text, for the scenarios of drops from outside the client. */

#include <gtk/gtk.h>

/* Runs when a drag begins and offers the same path in two formats, so that the drop target picks.
   The path must be absolute, as g_filename_to_uri gives NULL for a relative one. */
static GdkContentProvider* on_prepare(GtkDragSource* source, double x, double y, gpointer data) {
    (void)source, (void)x, (void)y;
    const char* path = data;
    g_autofree char* uri = g_filename_to_uri(path, NULL, NULL);
    /* In text/uri-list each line ends with CRLF, even a single one. */
    g_autofree char* list = g_strconcat(uri, "\r\n", NULL);
    GBytes* uris = g_bytes_new(list, strlen(list));
    GBytes* text = g_bytes_new(path, strlen(path));
    GdkContentProvider* providers[] = {
        gdk_content_provider_new_for_bytes("text/uri-list", uris),
        gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", text),
    };
    /* The providers hold their own references to the bytes. The union takes over the providers
       themselves, so those are not released here. */
    g_bytes_unref(uris);
    g_bytes_unref(text);
    return gdk_content_provider_new_union(providers, 2);
}

static void on_activate(GtkApplication* app, gpointer data) {
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_title(GTK_WINDOW(window), "drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    GtkWidget* label = gtk_label_new("drag me");
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY | GDK_ACTION_MOVE);
    g_signal_connect(source, "prepare", G_CALLBACK(on_prepare), data);
    /* The label takes ownership of the drag source. */
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
    gtk_window_set_child(GTK_WINDOW(window), label);
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    GtkApplication* app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), argv[1]);
    /* Passing a count of 1 keeps GApplication from treating the path as a file to open. */
    int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    return status;
}
