#pragma once

#include "parsing/failure.h"

#include <cstdint>
#include <functional>
#include <string>

// What a call failed with: its number and description, or number 0 when it did not fail.
struct Caught {
    int32_t number = 0;
    std::string description;
};

inline Caught FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return {failure.number(), failure.description()};
    }
    return {};
}
