#pragma once

#include "retrieval/transfer_engine.h"
#include "sites/page_layout.h"
#include "window/form1_seams.h"
#include "window/reader_settings.h"
#include "window/shelf/reader_shelf.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class Form1;

// Where a window's shelf is kept, and where older readers kept downloaded chapters.
struct ShelfFiles {
    std::filesystem::path file = ReaderShelf::DefaultFile();
    std::filesystem::path oldCacheRoot = ReaderShelf::DefaultOldCacheRoot();
};

// The reader's window as start-up wires it: built from its settings and seams, with everything that
// hangs on it attached (the whole-book downloads, the shelf), all fetching on the one engine given,
// which outlives the window. Tests build their windows here too, so that what they drive is what the
// reader shows.
std::unique_ptr<Form1> MakeReaderWindow(ReaderSettings settings, std::vector<Sites::PageLayout> layouts,
                                        MIYXMLHTTP::TransferEngine& network, ShelfFiles shelf, Form1Seams seams = {});

// The load pass, then the window shown, which runs the size-change pass.
void ShowReaderWindow(Form1& window);

// The reader's start-up, exactly as the program does it: the application object and the desktop
// entry it belongs to, the settings, the window made and shown. Then run is handed the window: the
// program enters its event loop there, a start-up probe takes the time.
int StartReader(int& argc, char** argv, const std::function<int(Form1& window)>& run);
