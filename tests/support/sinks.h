#pragma once

#include "chapter_index.h"

#include <string>
#include <vector>

// Keeps what a scan reported, in the order it came.
struct RecordingSink : Module1::ChapterListSink {
    std::vector<std::u16string> addresses;
    std::vector<std::u16string> titles;
    std::vector<std::u16string> events; // "A:…", "T:…", "C" in call order
    int count = 0;

    void AddAddress(std::u16string_view address) override {
        addresses.emplace_back(address);
        events.push_back(u"A:" + std::u16string(address));
    }
    void AddTitle(std::u16string_view title) override {
        titles.emplace_back(title);
        events.push_back(u"T:" + std::u16string(title));
    }
    void CountEntry() override {
        ++count;
        events.push_back(u"C");
    }
};
