#pragma once

#include "parsing/chapter_index.h"

#include <cstddef>
#include <string>
#include <vector>

// Keeps every address and title a scan reported and counts its entries, as the window's lists would.
struct CollectingSink : Module1::ChapterListSink {
    std::vector<std::u16string> addresses;
    std::vector<std::u16string> titles;
    int count = 0;

    void AddAddress(std::u16string_view address) override { addresses.emplace_back(address); }
    void AddTitle(std::u16string_view title) override { titles.emplace_back(title); }
    void CountEntry() override { ++count; }
};

// The same, and the order in which the reports came.
struct RecordingSink : CollectingSink {
    std::vector<std::u16string> events; // "A:…", "T:…", "C" in call order

    void AddAddress(std::u16string_view address) override {
        CollectingSink::AddAddress(address);
        events.push_back(u"A:" + std::u16string(address));
    }
    void AddTitle(std::u16string_view title) override {
        CollectingSink::AddTitle(title);
        events.push_back(u"T:" + std::u16string(title));
    }
    void CountEntry() override {
        CollectingSink::CountEntry();
        events.push_back(u"C");
    }
};

// Keeps nothing: counts entries and the code units reported, so that only the scan's own cost shows.
struct CountingSink : Module1::ChapterListSink {
    std::size_t units = 0;
    int count = 0;

    void AddAddress(std::u16string_view address) override { units += address.size(); }
    void AddTitle(std::u16string_view title) override { units += title.size(); }
    void CountEntry() override { ++count; }
};
