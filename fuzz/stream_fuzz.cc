// The fast stream path against the key press, on any setting and any bytes.
#include "fuzz/fuzz_machine.h"
#include "machine/cipher.h"
#include "machine/stream_cipher.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace zelvok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reset_machine();
    if (size < 16)
        return 0;
    // Sixteen bytes of setting: wheels, rings, windows, plug pairs and a block size.
    std::array<std::uint8_t, 8> rotors = {0, 1, 2, 3, 4, 5, 6, 7};
    std::rotate(rotors.begin(), rotors.begin() + data[0] % 8, rotors.end());
    std::swap(rotors[1], rotors[1 + data[1] % 7]);
    machine_state.slot = {static_cast<std::uint8_t>(first_reflector + data[2] % 2),
                          static_cast<std::uint8_t>(first_greek + (data[2] >> 1) % 2), rotors[0],
                          rotors[1], rotors[2]};
    for (std::size_t i = 1; i < 5; ++i) {
        rotor_catalogue[machine_state.slot[i]].ring = data[2 + i] % 26;
        machine_state.position[i] = data[6 + i] % 26;
    }
    for (std::size_t i = 11; i < 15; ++i) {
        int a = data[i] % 26, b = (data[i] >> 3) % 26;
        if (machine_state.plugboard[a] == a && machine_state.plugboard[b] == b) {
            machine_state.plugboard[a] = static_cast<std::uint8_t>(b);
            machine_state.plugboard[b] = static_cast<std::uint8_t>(a);
        }
    }
    std::size_t block = 1 + data[15] % 64;
    const machine start = machine_state;

    std::vector<unsigned char> expected(data + 16, data + size);
    for (auto& byte : expected)
        byte = static_cast<unsigned char>(encipher_char(byte));
    const auto windows = machine_state.position;

    machine_state = start;
    std::vector<unsigned char> got(data + 16, data + size);
    stream_cipher cipher;
    for (std::size_t at = 0; at < got.size(); at += block)
        cipher.encipher(got.data() + at, std::min(block, got.size() - at));
    if (got != expected || machine_state.position != windows)
        std::abort();
    return 0;
}
