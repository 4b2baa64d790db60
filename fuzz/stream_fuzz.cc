// Every block cipher kernel against the key press, on any setting, any bytes and any press
// count to start from (past the end of a period too).
#include "zelvok/block_cipher.h"
#include "zelvok/cipher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace zelvok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 18)
        return 0;
    // Sixteen bytes of setting: wheels, rings, windows, plug pairs and a block size; then two
    // of a press count.
    std::array<std::uint8_t, 8> rotors = {0, 1, 2, 3, 4, 5, 6, 7};
    std::rotate(rotors.begin(), rotors.begin() + data[0] % 8, rotors.end());
    std::swap(rotors[1], rotors[1 + data[1] % 7]);
    machine start = start_machine;
    start.slot = {static_cast<std::uint8_t>(first_reflector + data[2] % 2),
                  static_cast<std::uint8_t>(first_greek + (data[2] >> 1) % 2), rotors[0], rotors[1],
                  rotors[2]};
    for (std::size_t i = 1; i < 5; ++i) {
        start.ring[i] = data[2 + i] % 26;
        start.position[i] = data[6 + i] % 26;
    }
    for (std::size_t i = 11; i < 15; ++i) {
        int a = data[i] % 26, b = (data[i] >> 3) % 26;
        if (start.plugboard[a] == a && start.plugboard[b] == b) {
            start.plugboard[a] = static_cast<std::uint8_t>(b);
            start.plugboard[b] = static_cast<std::uint8_t>(a);
        }
    }
    std::size_t block = 1 + data[15] % 64;
    // Up to two of the longest periods; an odd count starts from the setting itself.
    std::uint64_t presses = (data[16] | data[17] << 8) % 20000u;
    bool seek = presses % 2 == 0;

    machine after = start;
    if (seek)
        for (std::uint64_t i = 0; i < presses; ++i)
            step_rotors(after, after.position);
    std::vector<unsigned char> expected(data + 18, data + size);
    for (auto& byte : expected)
        byte = static_cast<unsigned char>(encipher_char(after, byte));

    for (kernel k : all_kernels) {
        if (!kernel_supported(k))
            continue;
        std::vector<unsigned char> got(data + 18, data + size);
        block_cipher cipher(start, k);
        if (seek)
            cipher.seek(presses);
        // Blocks of uneven sizes: the block size grows by one each time, from the one given.
        for (std::size_t at = 0, n = block; at < got.size(); at += n, n = n % 97 + 1)
            cipher.encipher(std::span(got.data() + at, std::min(n, got.size() - at)));
        if (got != expected || cipher.setting() != after)
            std::abort();
    }
    return 0;
}
