// Where a long search from the ciphertext alone stands, saved to a file and read back.
//
// The file is text: a header line, the digest of the run's arguments, the first unit not yet
// searched, the best keys so far, and a checksum of everything before it. A file that is cut
// short, changed by hand or written for other arguments is refused, never trusted.
#pragma once
#include "zelvok/search/found_key.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvok::search {
struct checkpoint {
    std::uint64_t arguments = 0;   // digest of what the run searches
    std::uint64_t next_unit = 0;   // the first unit not searched
    std::vector<found_key> found;  // score and key; the decipherment is left empty
};

// A 64-bit digest (FNV-1a) of a text.
[[nodiscard]] std::uint64_t digest(std::string_view text);

// The file's text of a checkpoint, and back: read_checkpoint returns an empty text and fills
// state, or says what is wrong with the text ("damaged", "for other arguments").
[[nodiscard]] std::string write_checkpoint(const checkpoint& state);
[[nodiscard]] std::string read_checkpoint(std::string_view text, std::uint64_t arguments,
                                          checkpoint& state);

// Saves a checkpoint to path through a temporary file renamed over it, so that a crash leaves
// the old state or the new one. False when it could not be written.
[[nodiscard]] bool save_checkpoint(const std::string& path, const checkpoint& state);

enum class load_result { loaded, absent, refused };
// Reads the checkpoint at path: absent when there is no such file (a fresh run), refused with
// the reason in why when it cannot be read or is not a sound state of these arguments.
[[nodiscard]] load_result load_checkpoint(const std::string& path, std::uint64_t arguments,
                                          checkpoint& state, std::string& why);
}  // namespace zelvok::search
