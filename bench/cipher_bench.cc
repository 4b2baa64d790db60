// The cipher's own speed: one key press, and whole blocks through the table-driven path.
#include "machine/cipher.h"
#include "machine/stream_cipher.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

namespace {
using namespace zelvok;

void start_machine()
{
    static bool built = false;
    if (!built) {
        build_wiring_tables();
        built = true;
    }
    std::iota(machine_state.plugboard.begin(), machine_state.plugboard.end(), 0);
    machine_state.position = {0, 0, 0, 0, 0};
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
    start_machine();
    int c = 'A';
    for (auto _ : state) {
        c = encipher_char(c);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncipherChar);

void BM_EncipherCharLoop(benchmark::State& state)
{
    start_machine();
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (auto& byte : text)
            byte = static_cast<unsigned char>(encipher_char(byte));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncipherCharLoop)->Arg(64 << 10);

// The stream path on blocks as the filter reads them; the first block also pays for the
// tables, which a short input is meant to notice little of.
void BM_StreamCipher(benchmark::State& state)
{
    start_machine();
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(0)));
    stream_cipher cipher;
    for (auto _ : state) {
        cipher.encipher(text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StreamCipher)->Arg(64 << 10);

void BM_StreamCipherSetUpAndShortInput(benchmark::State& state)
{
    start_machine();
    std::vector<unsigned char> text = mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        stream_cipher cipher;
        cipher.encipher(text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StreamCipherSetUpAndShortInput)->Arg(0)->Arg(100)->Arg(1 << 10);
}  // namespace
