#pragma once

#include "parsing/failure_numbers.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// The one failure type of the program: a number from a failure_numbers.h and a description a reader
// can understand (UTF-8), so that the window can show both when a failure reaches a handler.
class Failure : public std::runtime_error {
public:
    Failure(int32_t number, std::string description)
        : std::runtime_error(description), number_(number), description_(std::move(description)) {}

    int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }

private:
    int32_t number_;
    std::string description_;
};
