#pragma once
// The editor's clock in seconds: the clock of the UI thread's main loop (the monotonic clock in
// the product, a manual one in tests), so that timing follows the loop that drives the timers.
// Without a loop bound to the calling thread, the process's main loop, else the monotonic clock.
namespace lumo {

double uiClockSeconds();

} // namespace lumo
