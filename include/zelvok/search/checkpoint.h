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

enum class load_result { loaded, absent, refused, unwritable };

// The state file of one run, held from open() to the object's end: locked against any other
// run on the same file, and replaced whole on each save, so that whatever happens the file
// holds the state of the last save that succeeded.
class state_file {
public:
    state_file() = default;
    ~state_file();
    state_file(const state_file&) = delete;
    state_file& operator=(const state_file&) = delete;

    // Takes path for this run, before anything is searched; state holds the run's arguments
    // and its first unit. loaded: path held a state of these arguments, now in state. absent:
    // there was none, and state has been saved there. refused (why says so): path is not a
    // regular file (a link, a pipe, a device, a directory), another run holds it, it cannot
    // be read, or it is not a sound state of these arguments. unwritable (why is the system's
    // reason): its directory takes no new file. Nothing blocks: not a pipe, nor another run.
    [[nodiscard]] load_result open(const std::string& path, std::uint64_t arguments,
                                   checkpoint& state, std::string& why);

    // Writes state to a new file of a unique name beside the state file (never through a
    // link), syncs it and renames it over the state file. False, with the system's reason in
    // why, when it could not: the file then holds the state saved before.
    [[nodiscard]] bool save(const checkpoint& state, std::string& why);

private:
    // A new file beside path holding text, locked, or -1 with errno set.
    int write_beside(const std::string& text, std::string& name);

    std::string path_;
    int fd_ = -1;    // the file now at path, locked
    int mode_ = -1;  // the permissions of the file found there, which each new file keeps
};
}  // namespace zelvok::search
