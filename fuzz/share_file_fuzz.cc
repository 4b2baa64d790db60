// The merge of shares' outputs on any bytes: it ends with status 0, 1 or 2, and a file that it
// takes whole (status 0 or 2) holds at least one share, so the same file given twice is
// refused.
#include "search/share_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace zelvok::search;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/share_file_fuzz." +
        std::to_string(getpid());
    static std::FILE* sink = std::fopen("/dev/null", "w");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || sink == nullptr)
        std::abort();
    if (std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    int status = merge_shares({path}, sink, sink);
    if (status < 0 || status > 2)
        std::abort();
    if (status != 1 && merge_shares({path, path}, sink, sink) != 1)
        std::abort();
    std::remove(path.c_str());
    return 0;
}
