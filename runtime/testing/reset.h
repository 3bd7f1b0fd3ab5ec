#pragma once
// One reset of the runtime between tests and between scenario files, so that
// nothing one leaves behind reaches the next.

namespace rt::testing {

class Driver;

// Puts the runtime back to where a fresh process starts: every window closed
// without its events, posted events dropped, the application globals (the
// transaction tran_orcl among them) forgotten, the message and error objects
// emptied, no running application, the halt flag, the screen size, the
// print file and the clipboard cleared. With a driver, its queued dialog answers and recorded
// boxes are dropped too, and it forgets the frame window. Registrations made
// when the libraries loaded stay.
void reset_runtime(Driver* driver = nullptr);

}  // namespace rt::testing
