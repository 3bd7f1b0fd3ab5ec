#pragma once
// The application object and the runtime's system objects (message, error).

#include <functional>
#include <string>

#include "runtime/ui/object.h"

namespace rt {

// The message object: open parameters and the answer of a closed dialog.
struct MessageObject {
    std::string StringParm;
    double DoubleParm = 0;
    Object* PowerObjectParm = nullptr;
};
MessageObject& message();

// The error object, filled by the runtime before it runs systemerror.
struct ErrorObject {
    int Number = 0;
    std::string Text;
    std::string WindowMenu;   // class of the window or menu whose script failed
    std::string Object;       // the object whose event failed
    std::string ObjectEvent;  // the event
    int Line = 0;
};
ErrorObject& error();

// Base of the system's application object. Events by name: "create",
// "open" (one argument: the command line), "close", "systemerror",
// "destroy".
class Application : public Object {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    explicit Application(std::string app_name = {});
    ~Application() override;
    std::string AppName;
};

// The running application, or null.
Application* application();
// Makes app the running application (not owned) and runs its create and
// open events.
void start_application(Application& app, const std::string& commandline = {});
// Forgets the running application without running its events.
void set_application(Application* app);

// Halts with close processing: runs the application's close and destroy
// events, closes every window without its events and leaves the event loop.
void Halt();
bool halted();
void clear_halted();

// Called with the error object each time a runtime error was caught (the
// driver records them); null to remove.
void set_system_error_observer(std::function<void(const ErrorObject&)> fn);

}  // namespace rt
