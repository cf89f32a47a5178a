#pragma once

namespace quolvex {

// The client's whole start-up: builds the application context on a thread of its
// own, hands it to the window shell and runs the event loop. Every start-up
// failure ends the process with exit status 101.
void run();

}  // namespace quolvex
