#pragma once

// Handles every pending event of the window's thread and returns, as QCoreApplication::processEvents
// does, within a millisecond of the event's arrival. The list fill calls it after every entry, and
// processEvents asks the system with a poll each time even when nothing is pending, which costs more
// than the scan of an entry; Qt's public API cannot tell beforehand whether anything is pending. So
// the system is asked only once half a millisecond has passed since it last was, which leaves a
// posted event, a due timer, a ready socket or a window-system event waiting no longer than that.
void PumpPendingEvents();
