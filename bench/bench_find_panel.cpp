// The window's share of a running search, per poll of its 30 ms timer: the hits that came
// in (about 80 at the command line's pace on the sample report) appended to a results list
// already holding 20,000, laid out and painted, on Qt's offscreen platform. Goal: far below
// a 50 ms frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "ui/find_results_panel.h"

namespace {

std::vector<TvlmSearchHit> Hits(size_t n) {
    std::vector<TvlmSearchHit> hits(n);
    for (size_t i = 0; i < n; ++i) {
        hits[i].Page = static_cast<int>(i / 2);
        hits[i].Line = U"A-000005 硬碟 Hard disk 396.95";
        hits[i].MatchStart = 9;
        hits[i].MatchEnd = 11;
    }
    return hits;
}

void BM_PanelAppend(benchmark::State& state) {
    const size_t before = static_cast<size_t>(state.range(0)), batch = 80;
    constexpr size_t kPolls = 16;
    const std::vector<TvlmSearchHit> hits = Hits(before + batch * kPolls);
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TvlmFindResultsPanel panel;
        panel.resize(250, 800);
        panel.show();
        panel.Append(hits, 0);
        std::vector<TvlmSearchHit> some(hits.begin(), hits.begin() + static_cast<long>(before));
        panel.Clear();
        panel.Append(some, 0);
        QApplication::processEvents();
        state.ResumeTiming();
        for (size_t at = before; at + batch <= before + batch * kPolls; at += batch) {
            const auto start = std::chrono::steady_clock::now();
            some.insert(some.end(), hits.begin() + static_cast<long>(at),
                        hits.begin() + static_cast<long>(at + batch));
            panel.Append(some, at);
            panel.ShowProgress(static_cast<int>(some.size()), 1, 2, true, false);
            panel.List()->viewport()->repaint();
            longest = std::max(
                longest,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["longest_poll_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_PanelAppend)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
