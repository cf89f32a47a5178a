#pragma once

#include <gio/gio.h>

#include <optional>

#include "gobject_ptr.h"
#include "result.h"

namespace quolvex::gtk {

// The setup's failure, kept for the shell's run to return: the setup hook's
// error, or one the window met while it finished its setup after the hook
// returned (its navigation guard). The first failure stops the event loop; the
// client reports it once the loop has ended.
class setup_failure {
public:
    explicit setup_failure(GApplication* app);

    void fail(error failure) noexcept;

    // Success while nothing has failed.
    status outcome() const;

private:
    gobject_ptr<GApplication> app_;
    std::optional<error> failure_;
};

}  // namespace quolvex::gtk
