// The file mode on a large regular file: pieces enciphered on every processor, written in order.
#pragma once
#include "zelvok/machine.h"

#include <cstddef>
#include <cstdint>

namespace zelvok {
struct piece_plan {
    std::size_t piece = 256 * 1024;  // bytes a piece
    // Smaller files go the single-threaded way, which is as fast below this size: the threads'
    // start and the first pass over the rotors' period cost more than they save.
    std::uint64_t smallest = 4 * 1024 * 1024;
    unsigned threads =
        0;  // 0: one a processor this program may run on, four pieces a thread at least
};

// Enciphers the regular file open on source, whose size is given, into dest, from the start of
// both: each thread reads a piece, counts its letters, takes its start from the letters of the
// pieces before it, and enciphers it, while this thread writes the pieces in order from a ring
// of buffers, two a thread. Returns false, having read and written nothing, when the file is too
// small, a single processor is all there is, or the threads or buffers cannot be had; the caller
// then goes the single-threaded way. Bytes past the size seen at the start (a file still growing)
// are read on afterwards, as the single-threaded way reads until the end.
//
// The output is byte for byte that of the single-threaded way. On a failure to read or write,
// nothing after the failed piece reaches dest, and the program ends with "cannot read" or
// "cannot write" and the name given.
bool encipher_in_pieces(const machine& setting, int source, std::uint64_t size,
                        const char* source_name, int dest, const char* dest_name,
                        const piece_plan& plan = {});
}  // namespace zelvok
