// The page scan and the chapter text against one plain linear pass over the same page text.
#include "bench/linear_pass.h"
#include "bench/ratio_reporter.h"
#include "parsing/chapter_index.h"
#include "parsing/chapter_text.h"
#include "parsing/text_primitives.h"
#include "retrieval/utf.h"
#include "sites/layout_index.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/sinks.h"

namespace {

const std::u16string& TablePage() {
    static const std::u16string page = MIYXMLHTTP::FromUtf8(SamplePages::TableIndexPage(10000, "/chapter/91736/"));
    return page;
}

// Cells of a few dozen units: the most markers per byte of page a scan meets.
const std::u16string& TitledCellPage() {
    static const std::u16string page = MIYXMLHTTP::FromUtf8(SamplePages::TitledCellIndexPage(10000));
    return page;
}

const std::u16string& ListPage() {
    static const std::u16string page = MIYXMLHTTP::FromUtf8(SamplePages::ListIndexPage(10000, "/chapter/91736/"));
    return page;
}

// The list page as HTML allows it to be written, with every </li> left out: no entry ever closes.
const std::u16string& UnclosedListPage() {
    static const std::u16string page = [] {
        std::string html = SamplePages::ListIndexPage(10000, "/chapter/91736/");
        for (std::size_t at = html.find("</li>"); at != std::string::npos; at = html.find("</li>", at)) {
            html.erase(at, 5);
        }
        return MIYXMLHTTP::FromUtf8(html);
    }();
    return page;
}

const std::u16string& ChapterPage() {
    // 2,000 paragraphs with a watermark after every third: about 200 KB of text.
    static const std::u16string page = MIYXMLHTTP::FromUtf8(SamplePages::BookConChapterPage(1, 2000, "纵横中文网首发"));
    return page;
}

// One plain pass over the page per iteration, with the yardstick given.
template <std::size_t (*Pass)(std::u16string_view, char16_t)>
void LinearPass(benchmark::State& state, const std::u16string& page) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Pass(page, u'<'));
    }
    state.counters["code_units"] = static_cast<double>(page.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size() * sizeof(char16_t)));
}

void Scan(benchmark::State& state, const std::u16string& page, const Module1::MarkerSet& markers) {
    for (auto _ : state) {
        CountingSink sink;
        Module1::ExtractChapterIndex(page, markers, sink);
        benchmark::DoNotOptimize(sink.units);
        if (sink.count != 10000) {
            state.SkipWithError("wrong number of entries");
        }
    }
}

// One scan of 10,000 entries per iteration, however it is chosen.
template <typename ScanPage> void ScanEach(benchmark::State& state, const ScanPage& scan) {
    for (auto _ : state) {
        CountingSink sink;
        scan(sink);
        benchmark::DoNotOptimize(sink.units);
        if (sink.count != 10000) {
            state.SkipWithError("wrong number of entries");
        }
    }
}

// As the window chose before layouts were data: both signatures sought, the one present scanned.
void ScanBySignature(benchmark::State& state, const std::u16string& page) {
    ScanEach(state, [&page](CountingSink& sink) {
        if (Module1::Find(1, page, Module1::TableLayoutSignature) != 0) {
            Module1::ExtractChapterIndex(page, Module1::TableLayoutMarkers, sink);
        }
        if (Module1::Find(1, page, Module1::ListLayoutSignature) != 0) {
            Module1::ExtractChapterIndex(page, Module1::ListLayoutMarkers, sink);
        }
    });
}

// The same page through the built-in layouts, which choose for themselves.
void ScanByLayouts(benchmark::State& state, const std::u16string& page) {
    ScanEach(state, [&page](CountingSink& sink) { Sites::ExtractChapterIndex(page, Sites::BuiltInLayouts(), sink); });
}

void BM_SignatureScanTable(benchmark::State& state) { ScanBySignature(state, TablePage()); }
void BM_LayoutScanTable(benchmark::State& state) { ScanByLayouts(state, TablePage()); }
void BM_SignatureScanList(benchmark::State& state) { ScanBySignature(state, ListPage()); }
void BM_LayoutScanList(benchmark::State& state) { ScanByLayouts(state, ListPage()); }
void BM_ScanTable(benchmark::State& state) { Scan(state, TablePage(), Module1::TableLayoutMarkers); }
void BM_ScanTitledCells(benchmark::State& state) { Scan(state, TitledCellPage(), Module1::TableLayoutMarkers); }
void BM_ScanList(benchmark::State& state) { Scan(state, ListPage(), Module1::ListLayoutMarkers); }
void BM_ScanUnclosedList(benchmark::State& state) { Scan(state, UnclosedListPage(), Module1::ListLayoutMarkers); }
void BM_ChapterText(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Module1::ExtractChapterText(ChapterPage(), u"第一章"));
    }
}

void BM_CountTable(benchmark::State& state) { LinearPass<CountUnit>(state, TablePage()); }
void BM_NarrowCountTable(benchmark::State& state) { LinearPass<CountUnitNarrow>(state, TablePage()); }
void BM_CountTitledCells(benchmark::State& state) { LinearPass<CountUnit>(state, TitledCellPage()); }
void BM_NarrowCountTitledCells(benchmark::State& state) { LinearPass<CountUnitNarrow>(state, TitledCellPage()); }
void BM_CountList(benchmark::State& state) { LinearPass<CountUnit>(state, ListPage()); }
void BM_NarrowCountList(benchmark::State& state) { LinearPass<CountUnitNarrow>(state, ListPage()); }
void BM_CountUnclosedList(benchmark::State& state) { LinearPass<CountUnit>(state, UnclosedListPage()); }
void BM_CountChapter(benchmark::State& state) { LinearPass<CountUnit>(state, ChapterPage()); }
void BM_NarrowCountChapter(benchmark::State& state) { LinearPass<CountUnitNarrow>(state, ChapterPage()); }

BENCHMARK(BM_CountTable);
BENCHMARK(BM_NarrowCountTable);
BENCHMARK(BM_ScanTable);
BENCHMARK(BM_CountTitledCells);
BENCHMARK(BM_NarrowCountTitledCells);
BENCHMARK(BM_ScanTitledCells);
BENCHMARK(BM_CountList);
BENCHMARK(BM_NarrowCountList);
BENCHMARK(BM_ScanList);
BENCHMARK(BM_CountUnclosedList);
BENCHMARK(BM_ScanUnclosedList);
BENCHMARK(BM_CountChapter);
BENCHMARK(BM_NarrowCountChapter);
// The two differ by a few searches, far less than a busy machine's noise: each is repeated and its
// fastest run compared, the one least disturbed by whatever else the machine was doing. Their target
// allows the few per cent that this still leaves.
void Fastest(benchmark::internal::Benchmark* b) {
    b->Repetitions(15)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); });
}
BENCHMARK(BM_SignatureScanTable)->Apply(Fastest);
BENCHMARK(BM_LayoutScanTable)->Apply(Fastest);
BENCHMARK(BM_SignatureScanList)->Apply(Fastest);
BENCHMARK(BM_LayoutScanList)->Apply(Fastest);
BENCHMARK(BM_ChapterText);

} // namespace

int main(int argc, char** argv) {
    // Targets are against std::count built to vectorise. The shorter an entry and the more markers it
    // holds, the more the scan seeks and confirms beside one counting pass: short titled cells, six
    // markers in some sixty units, are allowed the most.
    // The rows against the 16-bit count, a pass no plain code writes, have no target: they show how far
    // off the memory's own speed the scans are.
    return RunAndPrintRatios(
        argc, argv,
        {
            {"index scan, table layout, 10,000 entries / std::count", "BM_ScanTable", "BM_CountTable", 3.0},
            {"index scan, short titled cells, 10,000 entries / std::count", "BM_ScanTitledCells", "BM_CountTitledCells",
             5.0},
            {"index scan, list layout, 10,000 entries / std::count", "BM_ScanList", "BM_CountList", 3.5},
            // Entries that never close cost no more than entries that do: each marker reads the page once.
            {"index scan, list layout, every </li> left out / std::count", "BM_ScanUnclosedList",
             "BM_CountUnclosedList", 3.5},
            {"chapter text, 2,000 paragraphs / std::count", "BM_ChapterText", "BM_CountChapter", 8.0},
            {"index scan, table layout / 16-bit count", "BM_ScanTable", "BM_NarrowCountTable", 0},
            {"index scan, short titled cells / 16-bit count", "BM_ScanTitledCells", "BM_NarrowCountTitledCells", 0},
            {"index scan, list layout / 16-bit count", "BM_ScanList", "BM_NarrowCountList", 0},
            {"chapter text / 16-bit count", "BM_ChapterText", "BM_NarrowCountChapter", 0},
            {"built-in layouts choosing, table page / signatures by hand", "BM_LayoutScanTable/repeats:15_min",
             "BM_SignatureScanTable/repeats:15_min", 1.10},
            {"built-in layouts choosing, list page / signatures by hand", "BM_LayoutScanList/repeats:15_min",
             "BM_SignatureScanList/repeats:15_min", 1.10},
        });
}
