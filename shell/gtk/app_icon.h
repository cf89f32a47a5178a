#pragma once

// The application's icon, named by the application id as the desktop entry names it.

namespace quolvex::gtk {

// Makes `application_id` the default icon name of every window, About included.
// The package installs the icon set under that name into the hicolor theme. When
// the display's icon theme has no such icon (a run from the build tree), the same
// icon set, compiled into the executable as a resource, is added to the theme
// under that name first. Call once GTK is initialised, before the first window.
void use_application_icon(const char* application_id);

}  // namespace quolvex::gtk
