// DecodeWords on typical header values, one codec instance per value as the callers use it.
#include <benchmark/benchmark.h>

#include <string>

#include "headerencoding/header_encoding.h"

namespace {

// A folded subject of two B words and a Q word, as mail clients write them.
const char kSubject[] =
    "Re: =?UTF-8?B?TMOkbmdlcmUgQmVzcHJlY2h1bmcgw7xiZXIgZGllIFF1YXJ0YWxzemFobGVu?=\r\n"
    " =?UTF-8?B?IHVuZCBkaWUgbsOkY2hzdGVuIFNjaHJpdHRl?=\r\n"
    " =?ISO-8859-1?Q?_f=FCr_das_Fr=FChjahr?=";

void DecodeSubject(benchmark::State& state) {
    for (auto _ : state) {
        CKV_HeaderEncoding codec;
        char charset[CKV_HeaderEncoding::kCharsetNameSize] = "";
        if (codec.HoldsEncodedWords(kSubject) == 1) {
            benchmark::DoNotOptimize(codec.DecodeWords(kSubject, charset));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(sizeof kSubject - 1));
}
BENCHMARK(DecodeSubject);

// A plain subject: the quick test answers 0 and nothing is decoded.
void PlainSubject(benchmark::State& state) {
    const char subject[] = "Re: Quarterly figures and the next steps for the spring";
    for (auto _ : state) {
        CKV_HeaderEncoding codec;
        benchmark::DoNotOptimize(codec.HoldsEncodedWords(subject));
    }
}
BENCHMARK(PlainSubject);

// A long folded value of many short words, to show the cost per word.
void DecodeManyWords(benchmark::State& state) {
    std::string value;
    for (int i = 0; i < 1000; ++i) {
        value += "=?utf-8?q?caf=C3=A9_?=\r\n ";
    }
    for (auto _ : state) {
        CKV_HeaderEncoding codec;
        char charset[CKV_HeaderEncoding::kCharsetNameSize] = "";
        benchmark::DoNotOptimize(codec.DecodeWords(value.c_str(), charset));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(value.size()));
}
BENCHMARK(DecodeManyWords);

}  // namespace

BENCHMARK_MAIN();
