// The command line of zelvok-search: options into a request, or the message that refuses it.
#pragma once
#include "search/search.h"

#include <string>

namespace zelvok::search {
enum class action { search, estimate, help, version };

struct command {
    action what = action::search;
    crib_request request;
    std::string crib_text;
    bool has_crib = false;
    bool quiet = false;
    std::string input = "-";  // the ciphertext's file, "-" for standard input
    std::string state_path;   // --state: the checkpoint of a search without a crib
    long long at = -1;        // --at as given: request.at holds it only up to 2^30
    std::string error;        // when not empty, what is wrong, for a message
};

// Reads the options in order; the first wrong one, or -h or -v, ends the reading. The crib
// and the message are checked later, once the message is read (check_message).
[[nodiscard]] command parse_command_line(int argc, char** argv);

// The letters of a text as indices 0..25, every other byte skipped.
[[nodiscard]] std::vector<std::uint8_t> letters_of(std::string_view text);

// Fills in the message and the crib, or says what is wrong with them.
[[nodiscard]] std::string check_message(command& c, std::string_view message);

// The processors this program may run on, at least 1.
[[nodiscard]] int processors();

extern const char help_text[];
}  // namespace zelvok::search
