// The fast stream path against the key press, on any setting and any bytes.
#include "zelvok/block_cipher.h"
#include "zelvok/cipher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace zelvok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 16)
        return 0;
    // Sixteen bytes of setting: wheels, rings, windows, plug pairs and a block size.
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

    machine after = start;
    std::vector<unsigned char> expected(data + 16, data + size);
    for (auto& byte : expected)
        byte = static_cast<unsigned char>(encipher_char(after, byte));

    std::vector<unsigned char> got(data + 16, data + size);
    block_cipher cipher(start);
    for (std::size_t at = 0; at < got.size(); at += block)
        cipher.encipher(std::span(got.data() + at, std::min(block, got.size() - at)));
    if (got != expected || cipher.setting() != after)
        std::abort();
    return 0;
}
