#pragma once
// Internals shared by the ui tier's sources (and the driver); not for the
// system's libraries.

#include <functional>

namespace rt {
struct ErrorObject;
class Window;
namespace detail {

// Thrown by Halt inside a handler so that the rest of the script does not run.
struct HaltSignal {};

// Hands the windows closed during the action that just ended to Qt's
// deferred deletion: they are freed once Qt is back in the event loop that
// delivered the action, after the widget that started it is done with them.
void free_closed_windows();
// Frees every closed window at once; only where no handler and no Qt event
// of theirs can be running (the test driver between steps, shutdown).
void free_closed_windows_now();
void notify_system_error(const ErrorObject& e);

// While a nested loop runs (a response window's wait, a modal Qt dialog),
// the actions inside it are actions of their own: their errors stop there
// and reach systemerror, not the waiting script. Windows closed inside are
// freed only when the outermost action ends, since the waiting scripts may
// still use them.
class NestedLoop {
  public:
    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

  private:
    int saved_depth_;
};

// True while a handler runs (not merely inside a nested loop).
bool in_handler();

// Whether PostEvent also schedules a run from the Qt event loop (the driver
// turns it off and runs the queue itself).
bool posted_to_event_loop();
void set_posted_to_event_loop(bool on);

}  // namespace detail
}  // namespace rt
