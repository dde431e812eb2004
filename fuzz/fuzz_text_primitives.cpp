// The primitives with arbitrary arguments: only their documented failures may come out, and results
// keep their documented bounds.
#include "fuzz/fuzz_input.h"
#include "parsing/failure.h"
#include "parsing/text_primitives.h"

#include <cstdlib>

using namespace Module1;

namespace {

int32_t Int32At(const uint8_t* data, std::size_t size, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && at + i < size; ++i) {
        value |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    }
    return static_cast<int32_t>(value);
}

template <typename Call> void Expect(Call call) {
    try {
        call();
    } catch (const Failure& failure) {
        const int32_t n = failure.number();
        if (n != FailureNumber::InvalidArgument && n != FailureNumber::Overflow && n != FailureNumber::TypeMismatch) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) {
        return 0;
    }
    // Small starts and lengths most of the time, so that the edges are reached, any value sometimes.
    const int32_t a = Int32At(data, size, 0);
    const int32_t b = Int32At(data, size, 4);
    const int32_t start = (a & 1) ? a : (a >> 1) % 64;
    const int32_t length = (b & 1) ? b : (b >> 1) % 64;
    const std::u16string units = UnitsOf(data + 8, size - 8);
    const auto parts = SplitAtNul(units);
    const std::u16string_view text = parts.first; // clang 14 cannot capture structured bindings
    const std::u16string_view marker = parts.second;

    Expect([&] {
        const Position p = Find(start, text, marker);
        if (p != 0 && (p < start || text.substr(static_cast<std::size_t>(p - 1), marker.size()) != marker)) {
            std::abort();
        }
    });
    Expect([&] {
        if (Cut(text, start, length).size() > static_cast<std::size_t>(std::max(length, 0))) {
            std::abort();
        }
    });
    Expect([&] { ReplaceAll(text, marker, u"\r\n"); });
    Expect([&] { TrimSpaces(text); });
    Expect([&] { ToLower(text); });
    Expect([&] { NumberToText(TextToNumber(text)); });
    Expect([&] { TextToInt32(marker); });
    Expect([&] { AddPositions(a, b); });
    Expect([&] { SubtractPositions(a, b); });
    return 0;
}
