#pragma once

#include <functional>

class QObject;
class QWidget;

// Runs step once, in a later turn of the event loop than the window's first paint, so after that frame
// has gone to the window system: work the first frame does not show waits until the window is up
// rather than holding it back. step runs only while context lives.
void AfterFirstFrame(QWidget& window, QObject& context, std::function<void()> step);
