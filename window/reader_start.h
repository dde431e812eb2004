#pragma once

#include <functional>

class Form1;

// The reader's start-up, exactly as the program does it: the application object and the desktop
// entry it belongs to, the settings, the window built, its load pass, and the window shown, which runs
// the size-change pass. Then run is handed the window: the program enters its event loop there, a
// start-up probe takes the time.
int StartReader(int& argc, char** argv, const std::function<int(Form1& window)>& run);
