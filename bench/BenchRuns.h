#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

// How long each benchmark runs. The test script runs every benchmark once only to keep it building and
// running (HIYOMI_BENCH_ONCE set): a time or count of its own would otherwise hold the test run for minutes
// under the sanitizers. Apply(benchruns::minTime<20>) stands for MinTime(2.0), Apply(benchruns::iterations<60>)
// for Iterations(60).
namespace benchruns {

inline bool once()
{
    return std::getenv("HIYOMI_BENCH_ONCE") != nullptr;
}

template <int Tenths> void minTime(benchmark::internal::Benchmark *b)
{
    if (once())
        b->Iterations(1);
    else
        b->MinTime(Tenths / 10.0);
}

template <int Count> void iterations(benchmark::internal::Benchmark *b)
{
    b->Iterations(once() ? 1 : Count);
}

} // namespace benchruns
