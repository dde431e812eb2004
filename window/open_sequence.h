#pragma once

#include <cstdint>

// Opens of one kind, the newest winning. An open takes a token as it begins and asks it before each
// step that would write to the window: a token stays current until a newer open of its kind begins,
// or until the sequence is told that every open in progress is dropped.
class OpenSequence {
public:
    class Token {
    public:
        bool IsCurrent() const { return sequence_->latest_ == number_; }

    private:
        friend class OpenSequence;
        Token(const OpenSequence& sequence, std::uint64_t number) : sequence_(&sequence), number_(number) {}

        const OpenSequence* sequence_;
        std::uint64_t number_;
    };

    [[nodiscard]] Token Begin() { return Token(*this, ++latest_); }
    void DropAll() { ++latest_; }

private:
    std::uint64_t latest_ = 0;
};
