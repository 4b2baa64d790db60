// What a share of a split run prints, and the merge of the shares' outputs into what the whole
// run prints.
//
// A share's output begins with one line that says which share it is and of what:
//   #zelvok-search share K/N search HHHHHHHHHHHHHHHH message HHHHHHHHHHHHHHHH
//   top T language L keys C                       (one line)
// (the digests, 16 hexadecimal digits each, of everything that decides the keys but K, and of
// the message's letters; with a crib, "crib M" before "keys" gives its number of letters,
// which decides the bar of real text), then its C key lines as the whole run prints them. The merge
// trusts none of it: it takes only whole shares of one search of one message, each once, and all N.
#pragma once
#include "zelvok/search/engine.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zelvok::search {
struct share_header {
    std::uint64_t part = 1, parts = 1;  // share `part` of `parts`
    std::uint64_t search = 0;           // digest of what decides the keys, but the part
    std::uint64_t message = 0;          // digest of the message's letters
    std::size_t top = 1;
    const language_model* language = nullptr;  // whose bar of real text the keys are read by
    std::size_t crib = 0;                      // the crib's letters, 0 without one
};

// The header of share part/parts of a checked request.
[[nodiscard]] share_header share_header_of(const crib_request& request, std::uint64_t part,
                                           std::uint64_t parts);

// The exit status of a search or a merge that printed keys: 0 when one of them reads as real
// text of the language (by the bar for a crib of crib_letters letters, 0 without one), else 2,
// after saying on err that none does (none found is 2 too).
[[nodiscard]] int key_status(const std::vector<found_key>& keys, const language_model& language,
                             std::size_t crib_letters, std::FILE* err);

// The share's first line, with its line end, for a share that prints `keys` key lines.
[[nodiscard]] std::string share_line(const share_header& header, std::size_t keys);

// Reads the shares' outputs in files ("-" for standard input; a file may hold several shares,
// one after the other) and prints to out what the whole run prints: the best `top` key lines,
// best first, each decipherment once. Returns the exit status: 0 when a key was printed, 2
// when none, 1, printing no key, when a file cannot be read or is not whole shares of the
// search of the first share read, when a share comes twice or one is missing (each said on
// err, "zelvok-search: FILE: ...").
[[nodiscard]] int merge_shares(const std::vector<std::string>& files, std::FILE* out,
                               std::FILE* err);
}  // namespace zelvok::search
