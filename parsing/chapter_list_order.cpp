/*
 * Works out which entries of a chapter list to keep and what numbers its titles carry, without
 * changing the order of anything. MergeDoubledAddresses first measures the repeated block at the
 * top, then collects first occurrences from behind it. ChapterNumber cuts the text between its two
 * marker characters and hands it to NumberBetween, which reads decimal digits itself and leaves
 * the rest to ChineseNumber. RunsBackwards compares the numbers so found. No state outlives a
 * call.
 */
#include "parsing/chapter_list_order.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Module1 {

namespace {

// A digit's place in Digits is its value, so 三 at index 3 gives 3; -1 means no digit.
int ChineseDigit(char16_t c) {
    constexpr std::u16string_view Digits = u"零一二三四五六七八九";
    if (const std::size_t at = Digits.find(c); at != std::u16string_view::npos) {
        return static_cast<int>(at);
    }
    if (c == u'〇') {
        return 0;
    }
    if (c == u'两') {
        return 2;
    }
    return -1;
}

// 0 means no unit. 万 is left out because it multiplies everything read so far, not just the digit
// before it.
int64_t ChineseUnit(char16_t c) {
    switch (c) {
    case u'十':
        return 10;
    case u'百':
        return 100;
    case u'千':
        return 1000;
    default:
        return 0;
    }
}

// "一百零三" is 103, "十二" 12, "二〇二" (digit by digit) 202; a number that is none of these is nothing.
std::optional<int64_t> ChineseNumber(std::u16string_view text) {
    int64_t total = 0;
    int64_t section = 0; // below 万
    int64_t digit = -1;
    bool unitsSeen = false;
    for (const char16_t c : text) {
        if (const int d = ChineseDigit(c); d >= 0) {
            // Without a unit, digits build a decimal number: "二〇二" goes 2, 20, 202. After a unit a
            // new digit replaces the old one, so in "一百零三" the 零 gives way to 三 and the sum is 100
            // + 3.
            if (digit >= 0 && !unitsSeen) {
                digit = digit * 10 + d; // written digit by digit
            } else {
                digit = d;
            }
        } else if (const int64_t unit = ChineseUnit(c); unit > 0) {
            // A unit with no digit before it counts once: "十二" is 1 * 10 + 2.
            section += (digit < 0 ? 1 : digit) * unit;
            digit = -1;
            unitsSeen = true;
        } else if (c == u'万') {
            // Everything so far is scaled and the section starts afresh, or it would be added
            // again at the end: "一万二千" gives 10000, then 2000 on top.
            total = (total + section + std::max<int64_t>(digit, 0)) * 10000;
            section = 0;
            digit = -1;
            unitsSeen = true;
        } else {
            return std::nullopt;
        }
    }
    return total + section + std::max<int64_t>(digit, 0);
}

} // namespace

MergedChapterList MergeDoubledAddresses(std::span<const std::u16string> addresses) {
    std::unordered_map<std::u16string_view, std::size_t> last;
    last.reserve(addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Later entries overwrite earlier ones, leaving each address with its last position. The
        // keys are views into the caller's strings.
        last[addresses[i]] = i;
    }
    // The longest top block each of whose addresses comes again behind it.
    std::size_t block = 0;
    std::size_t earliestLast = addresses.size();
    // A block of k entries qualifies when the earliest last position among them is k or more. For
    // C B A B C the last positions are C 4, B 3, A 2: k = 2 passes with 3, k = 3 fails with 2, so
    // the block is 2. As k stays below the size, the block never takes the whole list.
    for (std::size_t k = 1; k < addresses.size(); ++k) {
        earliestLast = std::min(earliestLast, last[addresses[k - 1]]);
        if (earliestLast < k) {
            break; // an address of the top occurs no more behind: no longer block can qualify
        }
        block = k;
    }
    MergedChapterList list;
    list.latestBlock = block;
    list.kept.reserve(addresses.size() - block);
    std::unordered_set<std::u16string_view> seen;
    seen.reserve(addresses.size());
    // The block's addresses are not put into seen, since that would also drop their later
    // occurrences, which are the ones to keep.
    for (std::size_t i = block; i < addresses.size(); ++i) {
        if (seen.insert(addresses[i]).second) {
            list.kept.push_back(i);
        }
    }
    list.merged = addresses.size() - list.kept.size();
    return list;
}

namespace {

// The number between one "第" and the "章" behind it.
std::optional<int64_t> NumberBetween(std::u16string_view number) {
    while (!number.empty() && (number.front() == u' ' || number.front() == u'\u3000')) {
        number.remove_prefix(1);
    }
    while (!number.empty() && (number.back() == u' ' || number.back() == u'\u3000')) {
        number.remove_suffix(1);
    }
    // Twelve decimal digits stay far inside int64_t.
    if (number.empty() || number.size() > 12) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char16_t c : number) {
        if (c >= u'０' && c <= u'９') {
            c = static_cast<char16_t>(c - u'０' + u'0');
        }
        if (c < u'0' || c > u'9') {
            // One character that is no decimal digit sends the whole text there and discards
            // value, so a mix such as "1百" gives nothing.
            return ChineseNumber(number);
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<int64_t> ChapterNumber(std::u16string_view title) {
    // "第二卷 第12章" names its chapter in the second "第".
    for (std::size_t open = title.find(u'第'); open != std::u16string_view::npos; open = title.find(u'第', open + 1)) {
        const std::size_t close = title.find_first_of(u"章回节", open + 1);
        if (close == std::u16string_view::npos) {
            // With no closing character behind this opening there is none behind a later one
            // either.
            return std::nullopt;
        }
        if (const std::optional<int64_t> number = NumberBetween(title.substr(open + 1, close - open - 1))) {
            return number;
        }
    }
    return std::nullopt;
}

bool RunsBackwards(std::span<const std::u16string> titles) {
    std::optional<int64_t> previous;
    int numbered = 0;
    for (const std::u16string& title : titles) {
        const std::optional<int64_t> number = ChapterNumber(title);
        if (!number) {
            continue;
        }
        // Equal numbers also end it; titles without a number were skipped and do not break the
        // run.
        if (previous && *number >= *previous) {
            return false;
        }
        previous = number;
        ++numbered;
    }
    return numbered >= 3;
}

} // namespace Module1
