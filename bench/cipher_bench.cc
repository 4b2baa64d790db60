// The cipher's own speed: one key press, each block cipher kernel, and counting letters.
#include "zelvok/block_cipher.h"
#include "zelvok/cipher.h"
#include "zelvok/settings.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
using namespace zelvok;

// A key with ten plug pairs and a two-notch middle rotor, as a message key might be.
machine bench_setting()
{
    return parse("c Gamma V VI VIII 05 12 21 08 QZMX AN BY CR DK EW FT GJ HP IL OU").value();
}

// Mixed text as the stream benchmarks use it: about four letters in five.
std::vector<unsigned char> mixed_text(std::size_t size)
{
    std::vector<unsigned char> text(size);
    unsigned state = 12345;
    for (auto& byte : text) {
        state = state * 1103515245u + 12345u;
        unsigned r = (state >> 16) % 100;
        byte = static_cast<unsigned char>(r < 50   ? 'a' + r % 26
                                          : r < 80 ? 'A' + r % 26
                                          : r < 95 ? ' '
                                                   : '\n');
    }
    return text;
}

void BM_EncipherChar(benchmark::State& state)
{
    machine m = bench_setting();
    int c = 'A';
    for (auto _ : state) {
        c = encipher_char(m, c);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncipherChar);

// Each kernel on blocks as the filter reads them, its tables long built.
void BM_Kernel(benchmark::State& state)
{
    auto k = static_cast<kernel>(state.range(0));
    if (!kernel_supported(k)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    state.SetLabel(kernel_name(k));
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(1)));
    block_cipher cipher(bench_setting(), k);
    for (auto _ : state) {
        cipher.encipher(text);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_Kernel)->ArgsProduct({{0, 1, 2}, {64 << 10}});

// A new cipher and a short input: what a small file or one line of a filter pays.
void BM_KernelSetUpAndShortInput(benchmark::State& state)
{
    auto k = static_cast<kernel>(state.range(0));
    if (!kernel_supported(k)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    state.SetLabel(kernel_name(k));
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(1)));
    const machine setting = bench_setting();
    for (auto _ : state) {
        block_cipher cipher(setting, k);
        cipher.encipher(text);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_KernelSetUpAndShortInput)->ArgsProduct({{0, 1, 2}, {0, 100, 1 << 10}});

// Going to a press count, as each piece of a large file does, the period already built.
void BM_Seek(benchmark::State& state)
{
    block_cipher cipher(bench_setting());
    std::uint64_t presses = 0;
    for (auto _ : state) {
        cipher.seek(presses += 200000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Seek);

void BM_CountLetters(benchmark::State& state)
{
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(count_letters(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CountLetters)->Arg(256 << 10);
}  // namespace
