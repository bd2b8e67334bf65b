#pragma once
// Lets the waits of model code (Delay, core/timing.h) keep the Qt events
// flowing: timers, socket calls and user input are handled while a wait
// runs on the main thread. A wait on another thread just sleeps. When the
// application is told to exit during a wait, the wait ends at once and
// application_terminating() is set.

void install_qt_event_pump();
