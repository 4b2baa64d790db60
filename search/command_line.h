// The command line of zelvok-search: options into a command, or the message that refuses it.
#pragma once
#include "zelvok/search/engine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvok::search {
enum class action { search, estimate, merge, help, version };

struct command {
    action what = action::search;
    key_space space;
    const language_model* language = nullptr;
    std::size_t top = 1;
    int effort = 1;  // see search_request
    int jobs = 1;
    std::uint64_t part = 1, parts = 1;  // share `part` of `parts`, counted from 1
    bool has_part = false;              // --part given: the output begins with a share line
    bool has_crib = false;
    std::string crib_text;
    std::uint64_t at = 0;  // the crib's offset, when has_at
    bool has_at = false;
    bool quiet = false;
    std::string input = "-";               // the ciphertext's file, "-" for standard input
    std::string state_path;                // --state: the checkpoint of a search without a crib
    std::vector<std::string> merge_files;  // --merge: the shares' outputs
    std::string error;                     // when not empty, what is wrong, for a message
};

// Reads the options, in any order with the operand; the first wrong one, or -h or -v, ends
// the reading. The crib and the message are checked once the message is read.
[[nodiscard]] command parse_command_line(int argc, char** argv);

// The letters of a text as indices 0..25, every other byte skipped.
[[nodiscard]] std::vector<std::uint8_t> letters_of(std::string_view text);

// The request of a command and its message's letters, or what is wrong with them.
struct checked_request {
    crib_request request;  // without a crib: its crib is empty and its offset none
    std::string error;
};
[[nodiscard]] checked_request check_message(const command& c, std::vector<std::uint8_t> cipher);

// The number of processors this process may run on.
[[nodiscard]] int processors();

extern const char help_text[];
}  // namespace zelvok::search
