// Variant temporaries as row readers make them: scalars and short texts made,
// moved, read and dropped; a row of five values as a parameter list.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vcl/Variants.h"

namespace {

vcl::Variant Pass(vcl::Variant V) {
    return V;
}

void BM_VariantInteger(benchmark::State& State) {
    int64_t Sum = 0;
    int I = 0;
    for (auto _ : State) {
        vcl::Variant V(++I);
        benchmark::DoNotOptimize(V);
        Sum += Pass(std::move(V)).AsInteger();
    }
    benchmark::DoNotOptimize(Sum);
}
BENCHMARK(BM_VariantInteger);

void BM_VariantDouble(benchmark::State& State) {
    double Sum = 0;
    double D = 0;
    for (auto _ : State) {
        vcl::Variant V(D += 0.5);
        benchmark::DoNotOptimize(V);
        Sum += Pass(std::move(V)).AsDouble();
    }
    benchmark::DoNotOptimize(Sum);
}
BENCHMARK(BM_VariantDouble);

// Texts like the benchmark table's: "row 12345" (in place) and a date as
// text (longer than the in-place limit).
void BM_VariantText(benchmark::State& State) {
    const std::string Text = State.range(0) == 0 ? "row 12345" : "2024-01-02 12:34:56";
    size_t Sum = 0;
    for (auto _ : State) {
        vcl::Variant V{std::string_view(Text)};
        benchmark::DoNotOptimize(V);
        Sum += Pass(std::move(V)).AsString().size();
    }
    benchmark::DoNotOptimize(Sum);
}
BENCHMARK(BM_VariantText)->ArgName("long")->Arg(0)->Arg(1);

void BM_VariantCopy(benchmark::State& State) {
    const vcl::Variant Values[] = {vcl::Variant(7), vcl::Variant(2.5),
                                   vcl::Variant(std::string_view("row 12345"))};
    for (auto _ : State)
        for (const vcl::Variant& Source : Values) {
            vcl::Variant Copy = Source;
            benchmark::DoNotOptimize(Copy);
        }
}
BENCHMARK(BM_VariantCopy);

// A row of parameters, as an insert passes them.
void BM_VariantRow(benchmark::State& State) {
    char Text[32];
    int64_t R = 0;
    for (auto _ : State) {
        std::snprintf(Text, sizeof Text, "row %lld", static_cast<long long>(++R));
        std::vector<vcl::Variant> Row{vcl::Variant(int(R)), vcl::Variant(std::string_view(Text)),
                                      vcl::Variant(double(R) * 0.5),
                                      vcl::Variant(vcl::TDateTime(40000.0 + double(R % 1000))),
                                      vcl::Variant(static_cast<long long>(R) * 1000003LL)};
        benchmark::DoNotOptimize(Row.data());
    }
}
BENCHMARK(BM_VariantRow);

}  // namespace

BENCHMARK_MAIN();
