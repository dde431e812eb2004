// The converter in use for each job against the other candidate, on the same 2 MB bodies: pages in
// GB18030 (which the gbk and gb2312 labels decode as) and in UTF-8 decoded to UTF-16, and a book's
// UTF-8 text encoded to GB18030. retrieval/charset.h says which converter does which job, and why.
#include "bench/ratio_reporter.h"
#include "retrieval/charset.h"
#include "tests/sample/sample_pages.h"

#include <iconv.h>
#include <unicode/ucnv.h>

namespace {

std::string TwoMegabytes(bool gbk) {
    std::string utf8;
    for (int chapter = 1; utf8.size() < 2'000'000; ++chapter) {
        utf8 += SamplePages::ContentChapterPage(chapter, 20);
    }
    return gbk ? SamplePages::GbkBytes(utf8) : utf8;
}

const std::string& GbkBody() {
    static const std::string body = TwoMegabytes(true);
    return body;
}

const std::string& Utf8Body() {
    static const std::string body = TwoMegabytes(false);
    return body;
}

std::u16string IcuGb18030(const std::string& body) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string out(body.size() + 1, u'\0');
    UConverter* converter = ucnv_open("gb18030", &status);
    const int32_t length =
        ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), body.data(),
                      static_cast<int32_t>(body.size()), &status);
    ucnv_close(converter);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::u16string IconvUtf8(const std::string& body) {
    iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    std::u16string out(body.size(), u'\0');
    char* in = const_cast<char*>(body.data());
    std::size_t inLeft = body.size();
    char* to = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size() * sizeof(char16_t);
    iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    out.resize(out.size() - outLeft / sizeof(char16_t));
    return out;
}

std::string IcuEncodeGb18030(const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(utf8.size() * 2 + 4, '\0');
    const int32_t length = ucnv_convert("gb18030", "utf-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                        static_cast<int32_t>(utf8.size()), &status);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string InUseEncodeGb18030(const std::string& utf8) {
    std::string out;
    MIYXMLHTTP::Gb18030Encoder().Append(out, utf8);
    return out;
}

// Decodes the body once per iteration with the given converter.
template <typename Decode> void DecodeLoop(benchmark::State& state, const std::string& body, Decode decode) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode(body));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_InUseGb18030(benchmark::State& state) {
    DecodeLoop(state, GbkBody(),
               [](const std::string& b) { return MIYXMLHTTP::DecodeBody(b, MIYXMLHTTP::Charset::Gb18030); });
}
void BM_IcuGb18030(benchmark::State& state) { DecodeLoop(state, GbkBody(), IcuGb18030); }
void BM_InUseUtf8(benchmark::State& state) {
    DecodeLoop(state, Utf8Body(),
               [](const std::string& b) { return MIYXMLHTTP::DecodeBody(b, MIYXMLHTTP::Charset::Utf8); });
}
void BM_IconvUtf8(benchmark::State& state) { DecodeLoop(state, Utf8Body(), IconvUtf8); }

void BM_InUseEncodeGb18030(benchmark::State& state) { DecodeLoop(state, Utf8Body(), InUseEncodeGb18030); }
void BM_IcuEncodeGb18030(benchmark::State& state) { DecodeLoop(state, Utf8Body(), IcuEncodeGb18030); }

BENCHMARK(BM_InUseGb18030);
BENCHMARK(BM_IcuGb18030);
BENCHMARK(BM_InUseUtf8);
BENCHMARK(BM_IconvUtf8);
BENCHMARK(BM_InUseEncodeGb18030);
BENCHMARK(BM_IcuEncodeGb18030);

} // namespace

int main(int argc, char** argv) {
    // At most 1: the converter in use is the faster one, where both decode alike.
    return RunAndPrintRatios(
        argc, argv,
        {
            // ICU is faster here, but its GB18030 table (ICU 72) decodes 24 GBK codes to private-use
            // characters where GB18030-2022 and browsers have real ones; iconv's has them. No target.
            {"decode 2 MB GBK as GB18030: in use (iconv) / ICU 72", "BM_InUseGb18030", "BM_IcuGb18030", 0},
            {"decode 2 MB UTF-8: in use (ICU) / iconv", "BM_InUseUtf8", "BM_IconvUtf8", 1.0},
            {"encode 2 MB UTF-8 as GB18030: in use (iconv) / ICU", "BM_InUseEncodeGb18030", "BM_IcuEncodeGb18030", 1.0},
        });
}
