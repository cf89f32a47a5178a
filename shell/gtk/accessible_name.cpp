#include "accessible_name.h"

#include <string>

namespace quolvex::gtk {
namespace {

// The text a button shows, without its mnemonic marker ("__" is a literal "_").
std::string without_mnemonic(std::string_view label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '_' && i + 1 < label.size()) ++i;
        out += label[i];
    }
    return out;
}

}  // namespace

void name_button_by_its_text(GtkWidget* button, std::string_view label) {
    const std::string name = without_mnemonic(label);
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   name.c_str(), -1);
}

}  // namespace quolvex::gtk
