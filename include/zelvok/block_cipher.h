// Enciphering whole blocks of bytes at table speed, with the result of encipher_char.
#pragma once
#include "zelvok/machine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zelvok {
// The ways a block cipher can run, all giving the same bytes: a portable loop over one table
// row per key press, and vector forms for x86-64 processors that have the instructions.
enum class kernel : std::uint8_t { scalar, sse41, avx2 };
inline constexpr std::array<kernel, 3> all_kernels = {kernel::scalar, kernel::sse41, kernel::avx2};

// True when this processor runs the kernel; the scalar one runs everywhere.
[[nodiscard]] bool kernel_supported(kernel k);
// The fastest kernel this processor runs, asked of the processor at every call.
[[nodiscard]] kernel best_kernel();
// "scalar", "sse4.1" or "avx2".
[[nodiscard]] const char* kernel_name(kernel k);

// The number of ASCII letters among the bytes: the key presses they make.
[[nodiscard]] std::uint64_t count_letters(std::span<const unsigned char> data);

// Takes a copy of a setting when made and enciphers blocks in place, byte for byte as the same
// bytes through encipher_char on that setting would; it reads nothing else, so any number of
// them may run at once, each on its own setting. The trace is never made.
//
// The windows each key press leaves depend on nothing but the number of the press, and they
// repeat after at most 26 * 26 * 26 presses (16,900 for most settings). The cipher keeps, for
// every press of that period, the rotors' offsets, built as the presses first come up; the
// vector kernels run a letter's whole path in registers from them, the scalar kernel from one
// table row a press.
//
// It moves but does not copy. Should memory for its tables run out, it goes on byte by byte
// through encipher_char, with the same result.
class block_cipher {
public:
    // A kernel that this processor lacks is replaced by the best one it has.
    explicit block_cipher(const machine& setting, kernel k = best_kernel());
    block_cipher(block_cipher&&) noexcept = default;
    block_cipher& operator=(block_cipher&&) noexcept = default;

    void encipher(std::span<unsigned char> data);
    // Goes to where the given number of key presses from the setting it was made with leaves
    // the windows, whatever was enciphered before: the next byte enciphered is as it would be
    // after that many letters. It costs a pass over the period the first time, then constant.
    void seek(std::uint64_t presses);

    // The setting with the windows where the bytes enciphered so far have left them.
    [[nodiscard]] machine setting() const;
    [[nodiscard]] kernel kernel_used() const { return kernel_; }

private:
    struct release {
        void operator()(std::uint8_t* memory) const noexcept;
    };
    using memory = std::unique_ptr<std::uint8_t[], release>;

    bool prepare();
    void extend(std::uint32_t wanted);
    void fold();
    void build_rows(std::uint32_t wanted);

    machine setting_;  // the windows in it are those at the start
    kernel kernel_;
    std::uint32_t press_ = 0;  // presses made, folded back into the first period once known
    std::uint32_t built_ = 0;  // presses whose offsets are in the timeline
    std::uint32_t rows_built_ = 0;
    std::uint32_t period_end_ = 0;     // the first press whose windows came up before; 0: unknown
    std::uint32_t period_length_ = 0;  // presses before they come up again
    std::array<std::uint8_t, 5> last_{};          // windows after the last press in the timeline
    std::array<std::uint8_t, 32 * 31> wheels_{};  // plugboard, right and middle rotor, 26 cores
    // Four arrays by press (see kernel.h), then by windows 1 + the press that first left them.
    memory timeline_;
    memory rows_;  // scalar kernel: a row per press
    bool out_of_memory_ = false;
    machine by_key_{};  // out of memory: the machine the bytes then go through one by one
};
}  // namespace zelvok
