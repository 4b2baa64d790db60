// The state file's reader on any bytes: it refuses with a reason or accepts a state that
// writes back to the very same text, and a refusal leaves the state as it was.
#include "zelvok/search/checkpoint.h"
#include "zelvok/settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelvok::search;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The digest the text names, so that well-formed files are read to the end.
    std::uint64_t arguments = 0x0123456789abcdefu;
    if (auto at = text.find("arguments "); at != std::string::npos)
        arguments = std::strtoull(text.c_str() + at + 10, nullptr, 16);
    checkpoint state;
    state.next_unit = 7;
    std::string why = read_checkpoint(text, arguments, state);
    if (!why.empty()) {
        if (state.next_unit != 7 || !state.found.empty())
            std::abort();
        return 0;
    }
    for (const found_key& k : state.found)
        if (!zelvok::plugboard_is_valid(k.key.plugboard))
            std::abort();
    if (write_checkpoint(state) != text)
        std::abort();
    return 0;
}
