#include "setup_failure.h"

#include "startup.h"

namespace quolvex::gtk {
namespace {

GQuark failed_quark() { return g_quark_from_static_string("quolvex-setup-failed"); }

}  // namespace

void end_with_setup_failure(GApplication* app, std::string_view message) noexcept {
    report_startup_failure(startup_step::setup, message);
    g_object_set_qdata(G_OBJECT(app), failed_quark(), GINT_TO_POINTER(1));
    g_application_quit(app);
}

int setup_failure_status(GApplication* app) noexcept {
    return g_object_get_qdata(G_OBJECT(app), failed_quark()) != nullptr
               ? startup_failure_exit_status
               : 0;
}

}  // namespace quolvex::gtk
