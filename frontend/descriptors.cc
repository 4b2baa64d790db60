#include "frontend/descriptors.h"

#include <cerrno>
#include <unistd.h>

namespace zelvok {
bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}
}  // namespace zelvok
