// What the Windows console's control handler shares with the console backend.
#pragma once

namespace keldoran {

// An event that the handler sets, so that a wait for a key or a delay wakes up.
void* SignalWakeEvent();

}  // namespace keldoran
