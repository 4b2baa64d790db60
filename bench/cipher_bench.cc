// The cipher's own speed: one key press, and whole blocks through the table-driven path.
#include "zelvok/block_cipher.h"
#include "zelvok/cipher.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

namespace {
using namespace zelvok;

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
    machine m = start_machine;
    int c = 'A';
    for (auto _ : state) {
        c = encipher_char(m, c);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncipherChar);

void BM_EncipherCharLoop(benchmark::State& state)
{
    machine m = start_machine;
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (auto& byte : text)
            byte = static_cast<unsigned char>(encipher_char(m, byte));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncipherCharLoop)->Arg(64 << 10);

// The stream path on blocks as the filter reads them; the first block also pays for the
// tables, which a short input is meant to notice little of.
void BM_BlockCipher(benchmark::State& state)
{
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(0)));
    block_cipher cipher(start_machine);
    for (auto _ : state) {
        cipher.encipher(text);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlockCipher)->Arg(64 << 10);

void BM_BlockCipherSetUpAndShortInput(benchmark::State& state)
{
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        block_cipher cipher(start_machine);
        cipher.encipher(text);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlockCipherSetUpAndShortInput)->Arg(0)->Arg(100)->Arg(1 << 10);
}  // namespace
