/*
 * Keeps one process-wide sink that nested scopes swap in and put back, so scopes must end in
 * reverse order of starting.
 */
#include "objects/drawing_problems.h"

TvlmDrawingProblems::Sink& TvlmDrawingProblems::Current() {
    static Sink sink;
    return sink;
}

void TvlmDrawingProblems::Report(const std::string& message) {
    if (Current()) Current()(message);
}

TvlmDrawingProblems::Scope::Scope(Sink sink) : previous_(std::move(Current())) {
    Current() = std::move(sink);
}

TvlmDrawingProblems::Scope::~Scope() {
    Current() = std::move(previous_);
}
