#pragma once

// Handles every pending event of the window's thread and returns, as QCoreApplication::processEvents
// does. The list fill calls it after every entry, a million times for a million entries, and each
// call of processEvents asks the system with a poll even when nothing is pending, which here cost
// about a microsecond, more than the scan of the entry. This asks the system only when the
// dispatcher has been woken (window-system events and posted events wake it), an event is posted, a
// socket is watched, a timer is due, or a millisecond has passed since it last did.
void PumpPendingEvents();
