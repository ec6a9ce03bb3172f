// Pumping pending window events.
#pragma once

namespace platform {

// Handles every event already waiting, each handler to its end, before returning.
void DoEvents();

} // namespace platform
