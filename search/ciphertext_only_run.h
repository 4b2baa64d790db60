// zelvok-search without a crib: the search from the ciphertext alone as the program runs it,
// with its share, estimate, progress, checkpoint and output.
#pragma once
#include "search/ciphertext_only.h"
#include "search/key_space.h"
#include "search/language.h"

#include <string>
#include <vector>

namespace zelvok::search {
struct ciphertext_only_request {
    ciphertext_space space;
    std::vector<std::uint8_t> cipher;  // the message's letters, 0..25, at least one
    const language_model* language = nullptr;
    std::size_t top = 1;
    int jobs = 1;
    int part = 1, parts = 1;  // share `part` of `parts`, counted from 1
    bool quiet = false;
    bool estimate = false;
    std::string state_path;  // empty: no checkpoint
};

// The space of a command line's known and unknown parts.
[[nodiscard]] ciphertext_space ciphertext_space_of(const key_space& known);

// The digest that a state file must carry: of everything that decides the run's keys (the
// message, the space, the language, --top and the share), not of --jobs or --quiet.
[[nodiscard]] std::uint64_t arguments_digest(const ciphertext_only_request& request);

// Units [first, last) of the request's share of units in all.
[[nodiscard]] std::pair<std::uint64_t, std::uint64_t> share_of(std::uint64_t units, int part,
                                                               int parts);

// Runs the request: the best keys on standard output, one line each (key, "-", score,
// decipherment, tab-separated), or with estimate the size of the share and its expected time;
// progress on standard error when it is a terminal. Returns the exit status: 0 when a key was
// printed, 2 when the share holds no state (with a message when it holds no unit), 1 when the state
// file is refused or cannot be written, 128 + the signal on Ctrl-C, SIGTERM or SIGHUP (after saving
// the state).
[[nodiscard]] int run_ciphertext_only(const ciphertext_only_request& request);
}  // namespace zelvok::search
