// Laying out and drawing the text of a text-heavy page: a memo of many wrapped lines set up
// and drawn the way page drawing does it, at zoom 1 and 1.5. The line breaks of both zooms
// are compared once and reported as a counter (1 = identical).
#include <benchmark/benchmark.h>

#include <string>

#include "objects/draw_text.h"
#include "objects/memo.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

namespace {

TStringList SampleText() {
    TStringList lines;
    std::string zh = plat::Utf8ToAnsi("報表檔讀取工具 中文測試文字 ");
    for (int i = 0; i < 60; ++i)
        lines.Add("Line " + std::to_string(i) + " of a long report text that wraps over the memo width " +
                  zh + "<b>bold</b> and plain words continue here.");
    return lines;
}

std::vector<TvlmWrappedLine> Layout(TvlmDrawText& engine, const TStringList& text, double zoom) {
    engine.SetFont(TFont());
    engine.SetOptions(true, true, 0, false, false);
    engine.SetGaps(0, 0, 2);
    plat::Rect bounds{0, 0, 700, 1000};
    plat::Rect device{0, 0, plat::Round32(700 * zoom), plat::Round32(1000 * zoom)};
    engine.SetArea(zoom, zoom, bounds, device);
    engine.SetText(text);
    return engine.WrappedLines();
}

void BM_TextPage(benchmark::State& state) {
    double zoom = state.range(0) / 10.0;
    TStringList text = SampleText();
    TvlmDrawText& engine = GlobalTextEngine();
    TvlmDrawTextLock lock(engine);
    bool same = Layout(engine, text, 1.0) == Layout(engine, text, 1.5);
    plat::Bitmap sheet(plat::Round32(700 * zoom), plat::Round32(1000 * zoom));
    size_t lines = 0;
    for (auto _ : state) {
        auto canvas = plat::CreateBitmapCanvas(sheet);
        lines = Layout(engine, text, zoom).size();
        engine.DrawText(*canvas, haBlock, vaTop);
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["same_breaks_at_1_and_1.5"] = same ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_TextPage)->Arg(10)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
