// Writing to a file descriptor without the standard streams' buffer.
#pragma once
#include <cstddef>

namespace zelvok {
// Writes all of the bytes, however few the system takes at a time and through interruptions;
// false when a write fails.
[[nodiscard]] bool write_all(int fd, const unsigned char* data, std::size_t size);
}  // namespace zelvok
