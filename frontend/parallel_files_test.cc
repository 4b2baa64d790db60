#include "frontend/parallel_files.h"

#include "zelvok/block_cipher.h"
#include "zelvok/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace zelvok {
namespace {
// A scratch file of the given bytes, open for reading, and one open for the output.
struct file_pair {
    std::string source_path = "/tmp/zelvok-pieces-XXXXXX", dest_path = "/tmp/zelvok-pieces-XXXXXX";
    int source = mkstemp(source_path.data()), dest = mkstemp(dest_path.data());

    explicit file_pair(const std::vector<unsigned char>& bytes)
    {
        EXPECT_EQ(write(source, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    ~file_pair()
    {
        close(source);
        close(dest);
        unlink(source_path.c_str());
        unlink(dest_path.c_str());
    }
    std::vector<unsigned char> output() const
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(lseek(dest, 0, SEEK_END)));
        EXPECT_EQ(pread(dest, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        return bytes;
    }
};

TEST(PiecesOfAFile, GiveWhatOnePassGives)
{
    const machine setting = parse("c Gamma V VI VIII 05 12 21 08 QZMX AN BY CR DK EW FT").value();
    constexpr std::size_t piece = 4096;
    std::mt19937 rng(5);
    // Sizes around a piece and many pieces, with few and many threads: more threads than
    // pieces, and a ring of buffers far shorter than the file.
    const struct {
        std::size_t size;
        unsigned threads;
    } cases[] = {{1, 3},           {piece - 1, 3},      {piece, 2},
                 {piece + 1, 3},   {2 * piece + 1, 8},  {100 * piece + 17, 3},
                 {100 * piece, 1}, {37 * piece - 1, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.threads) + " threads");
        std::vector<unsigned char> bytes(c.size);
        for (auto& byte : bytes)
            byte = static_cast<unsigned char>(rng() % 3 ? 'A' + rng() % 58 : rng() % 256);
        file_pair files(bytes);
        ASSERT_TRUE(encipher_in_pieces(setting, files.source, c.size, "in", files.dest, "out",
                                       {piece, 0, c.threads}));
        block_cipher(setting).encipher(bytes);
        EXPECT_TRUE(files.output() == bytes);
    }
}

TEST(PiecesOfAFile, LeaveSmallAndEmptyFilesToOnePass)
{
    file_pair files(std::vector<unsigned char>(100, 'A'));
    EXPECT_FALSE(encipher_in_pieces(start_machine, files.source, 100, "in", files.dest, "out",
                                    {16, 101, 4}));
    EXPECT_FALSE(
        encipher_in_pieces(start_machine, files.source, 0, "in", files.dest, "out", {16, 0, 4}));
    EXPECT_TRUE(files.output().empty());
}

TEST(PiecesOfAFile, ReadOnWhatTheFileGainedSinceItsSizeWasTaken)
{
    std::vector<unsigned char> bytes(50000, 'q');
    file_pair files(bytes);
    ASSERT_TRUE(encipher_in_pieces(start_machine, files.source, 20000, "in", files.dest, "out",
                                   {4096, 0, 3}));
    block_cipher(start_machine).encipher(bytes);
    EXPECT_TRUE(files.output() == bytes);
}
}  // namespace
}  // namespace zelvok
