#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "GuiTranslation.h"
#include "corekit.h"
#include "corekitc.h"

namespace {

// A statement whose level is filtered out: only the filter test runs.
void BM_DebugStatementFilteredOut(benchmark::State& state)
{
    int saved = corekit_debug_filter;
    ckSetDebugFilter(0);
    int value = 0;
    for (auto _ : state) {
        CK_INFO("value %d", value++);
        benchmark::DoNotOptimize(value);
    }
    ckSetDebugFilter(saved);
}
BENCHMARK(BM_DebugStatementFilteredOut);

// A written info line (timestamp, location, message, line end) into /dev/null.
void BM_DebugStatementWritten(benchmark::State& state)
{
    FILE* sink = fopen("/dev/null", "w");
    FILE* saved = corekit_debug_out;
    ckSetDebugOut(sink);
    int value = 0;
    for (auto _ : state)
        CK_INFO("value %d", value++);
    ckSetDebugOut(saved);
    fclose(sink);
}
BENCHMARK(BM_DebugStatementWritten);

// A trace line (what every constructor and destructor writes) into a real file,
// as with "--log FILE". Arg 0: the former way, four pieces, three of them flushed
// (timestamp, location, empty message, line end); arg 1: the statement as it is
// now, one buffered write and one flush. Same text, so the ratio is the saving.
void BM_TraceLine(benchmark::State& state)
{
    char path[] = "/tmp/velmaris-bench-log-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    FILE* sink = fdopen(fd, "w");
    FILE* saved = corekit_debug_out;
    ckSetDebugOut(sink);
    const bool piecewise = state.range(0) == 0;
    for (auto _ : state) {
        if (piecewise) {
            _ckDebugTS();
            _ckDebug(CK_DEBUG_PLAIN, " %s:%d: %s ", CK_DEBUG_FILE, __LINE__, __PRETTY_FUNCTION__);
            _ckDebug(CK_DEBUG_TRACE, "%s", "");
            _ckDebug(CK_DEBUG_PLAIN, "\n");
        } else {
            CK_TRACE();
        }
    }
    ckSetDebugOut(saved);
    fclose(sink);
    unlink(path);
    state.SetLabel(piecewise ? "piecewise (before)" : "one write (now)");
}
BENCHMARK(BM_TraceLine)->Arg(0)->Arg(1);

void BM_ToStringDouble(benchmark::State& state)
{
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(corekit::ToString(v, 0));
        v += 0.25;
    }
}
BENCHMARK(BM_ToStringDouble);

void BM_ToDouble(benchmark::State& state)
{
    const std::string text = "  1234.57";
    for (auto _ : state)
        benchmark::DoNotOptimize(corekit::ToDouble(text));
}
BENCHMARK(BM_ToDouble);

void BM_GuiTrGerman(benchmark::State& state)
{
    GuiSetLanguage("de_DE");
    for (auto _ : state)
        benchmark::DoNotOptimize(GuiTr("Cancel"));
}
BENCHMARK(BM_GuiTrGerman);

}  // namespace
