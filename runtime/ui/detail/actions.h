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

// Frees windows closed during the current action (called when it ends).
void free_closed_windows();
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
