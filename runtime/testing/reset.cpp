/*
 * Empties the process-wide state of the runtime piece by piece and then, when a driver is passed,
 * the queued answers, recorded boxes and frame pointer held through that driver.
 */
#include "runtime/testing/reset.h"

#include "runtime/testing/driver.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/object.h"
#include "runtime/ui/print.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace rt::testing {

void reset_runtime(Driver* driver) {
    // Windows first: what they hold may still refer to the globals.
    rt::close_all_windows();
    rt::clear_posted_events();
    rt::set_application(nullptr);
    rt::globals().clear();
    // Assigned in place, so callers of message() and error() meet freshly constructed values.
    rt::message() = rt::MessageObject{};
    rt::error() = rt::ErrorObject{};
    rt::clear_halted();
    rt::clear_screen_size();
    rt::set_print_file("");
    rt::Clipboard("");
    if (driver) {
        driver->dialogs().clear();
        driver->set_frame(nullptr);
    }
}

}  // namespace rt::testing
