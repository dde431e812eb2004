#pragma once

#include "parsing/chapter_index.h"

#include <cstdlib>

// Counts what a scan reports and aborts the moment the two lists stop being parallel.
struct CheckingSink : Module1::ChapterListSink {
    int addresses = 0;
    int titles = 0;
    int entries = 0;
    void AddAddress(std::u16string_view) override { ++addresses; }
    void AddTitle(std::u16string_view) override { ++titles; }
    void CountEntry() override {
        ++entries;
        if (addresses != titles) {
            std::abort();
        }
    }
};
