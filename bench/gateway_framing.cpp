// The Modbus TCP framing over a stream of the shortest frames, none of them the reply waited
// for (what a misbehaving peer on the gateway's connection can send), at 1 MiB and 4 MiB in one
// read: the framing as shipped against the way before, which erased frame by frame
// (GatewayFramingBaseline).

#include "acquisition/gateway/GatewayFraming.h"
#include "bench/GatewayFramingBaseline.h"

#include <benchmark/benchmark.h>

namespace {

using Bytes = GatewayFraming::Bytes;

Bytes StrayFrames(std::size_t size) {
    const Bytes stray = {0xAA, 0xAA, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03};
    Bytes bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes.insert(bytes.end(), stray.begin(), stray.end());
    return bytes;
}

const Bytes kRequest = {0x01, 0x03, 0x02, 0x00, 0x00, 0x02, 0xC5, 0xB3};

void BM_Framing(benchmark::State& state) {
    const Bytes stream = StrayFrames(static_cast<std::size_t>(state.range(0)));
    const auto framing = ModbusTcpFraming();
    framing->request(kRequest);
    for (auto _ : state) {
        state.PauseTiming();
        Bytes arrived = stream;
        state.ResumeTiming();
        benchmark::DoNotOptimize(framing->reply(arrived));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_FramingBaseline(benchmark::State& state) {
    const Bytes stream = StrayFrames(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Bytes arrived = stream;
        state.ResumeTiming();
        benchmark::DoNotOptimize(BaselineMbapReply(1, arrived));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_Framing)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
// Seconds an iteration: one each is enough to see the square.
BENCHMARK(BM_FramingBaseline)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
