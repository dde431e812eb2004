#pragma once

#include "retrieval/chapter_cache.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A download's cache that keeps the chapters in memory, for tests and benches that are about the
// network and not the store.
class ChaptersInMemory : public MIYXMLHTTP::ChapterCache {
public:
    void Prepare() const override {}
    bool Has(int32_t position, std::string_view) const override { return kept_.contains(position); }
    std::optional<std::string_view> Read(int32_t position, std::string_view, std::string& buffer,
                                         std::string* suspect) const override {
        const auto found = kept_.find(position);
        if (found == kept_.end()) {
            return std::nullopt;
        }
        buffer = found->second;
        if (suspect != nullptr) {
            suspect->clear();
        }
        return buffer;
    }
    void Store(int32_t position, std::string_view, std::string_view paragraphs, std::string_view) const override {
        kept_[position] = paragraphs;
    }
    void Empty() const override { kept_.clear(); }

private:
    mutable std::map<int32_t, std::string> kept_;
};
