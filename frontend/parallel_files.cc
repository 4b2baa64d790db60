#include "frontend/parallel_files.h"

#include "frontend/descriptors.h"
#include "frontend/program.h"
#include "zelvok/block_cipher.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace zelvok {
namespace {
// Where a slot's piece stands.
enum class stage { reading, counted, enciphered, failed };

struct slot {
    bool busy = false;          // holding a piece not yet written
    std::uint64_t piece = 0;    // the piece held
    std::size_t length = 0;     // its bytes read
    std::uint64_t letters = 0;  // its key presses
    std::uint64_t start = 0;    // the presses before it, once known
    stage now = stage::reading;
};

// What the threads share, under the lock. Each thread owns slots_a_thread slots, each with a
// buffer of a piece, and claims the next piece whenever one of them is free: its buffers stay
// in its own cache, and a thread held up holds up no one else's buffers.
constexpr std::size_t slots_a_thread = 2;

struct worker;

struct work {
    const machine* setting;
    int source;
    std::size_t piece;
    std::uint64_t pieces;
    unsigned char* buffers;  // slot i's at i * piece
    slot* slots;
    std::size_t slot_count;
    worker* workers;

    pthread_mutex_t lock;
    pthread_cond_t done;        // a piece is enciphered, or failed to be read
    std::uint64_t claimed = 0;  // pieces handed out
    std::uint64_t known = 0;    // pieces whose start is known
    std::uint64_t presses = 0;  // the presses before piece known
    bool stop = false;
};

// A thread sleeps on its own condition until one of its slots is free again or its piece has
// its start, so that no event wakes the others.
struct worker {
    work* shared;
    std::size_t first_slot;
    pthread_cond_t wake;
};

void wake_owner(work& w, const slot* s)
{
    pthread_cond_signal(&w.workers[static_cast<std::size_t>(s - w.slots) / slots_a_thread].wake);
}

// The slot holding the piece, or nullptr while no slot holds it yet.
slot* holding(work& w, std::uint64_t piece)
{
    for (std::size_t i = 0; i < w.slot_count; ++i)
        if (w.slots[i].busy && w.slots[i].piece == piece)
            return &w.slots[i];
    return nullptr;
}

// Reads up to size bytes at offset, short only at the end of the file; -1 on a failure.
long long read_at(int fd, unsigned char* data, std::size_t size, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got);
}

// Gives every piece whose letters are counted, in order, the presses before it.
void pass_on_starts(work& w)
{
    while (w.known < w.claimed) {
        slot* s = holding(w, w.known);
        if (s == nullptr || s->now == stage::reading)
            break;
        s->start = w.presses;
        w.presses += s->letters;
        ++w.known;
        wake_owner(w, s);
    }
}

void* run_pieces(void* argument)
{
    worker& me = *static_cast<worker*>(argument);
    work& w = *me.shared;
    block_cipher cipher(*w.setting);
    pthread_mutex_lock(&w.lock);
    for (;;) {
        slot* s = nullptr;
        std::size_t at = 0;
        while (!w.stop && w.claimed < w.pieces) {
            for (at = me.first_slot; at < me.first_slot + slots_a_thread; ++at)
                if (!w.slots[at].busy)
                    break;
            if (at < me.first_slot + slots_a_thread) {
                s = &w.slots[at];
                break;
            }
            pthread_cond_wait(&me.wake, &w.lock);
        }
        if (s == nullptr)
            break;
        std::uint64_t piece = w.claimed++;
        *s = {true, piece, 0, 0, 0, stage::reading};
        pthread_mutex_unlock(&w.lock);

        unsigned char* data = w.buffers + at * w.piece;
        long long got = read_at(w.source, data, w.piece, piece * w.piece);
        std::size_t length = got < 0 ? 0 : static_cast<std::size_t>(got);
        std::uint64_t letters = count_letters(std::span<const unsigned char>(data, length));

        pthread_mutex_lock(&w.lock);
        s->length = length;
        s->letters = letters;
        s->now = got < 0 ? stage::failed : stage::counted;
        pass_on_starts(w);
        if (s->now == stage::failed) {
            pthread_cond_signal(&w.done);
            continue;
        }
        while (!w.stop && w.known <= piece)
            pthread_cond_wait(&me.wake, &w.lock);
        if (w.stop)
            break;
        std::uint64_t start = s->start;
        pthread_mutex_unlock(&w.lock);

        cipher.seek(start);
        cipher.encipher(std::span(data, length));

        pthread_mutex_lock(&w.lock);
        s->now = stage::enciphered;
        pthread_cond_signal(&w.done);
    }
    pthread_mutex_unlock(&w.lock);
    return nullptr;
}

unsigned processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}
}  // namespace

bool encipher_in_pieces(const machine& setting, int source, std::uint64_t size,
                        const char* source_name, int dest, const char* dest_name,
                        const piece_plan& plan)
{
    if (size < plan.smallest || size == 0)
        return false;
    std::uint64_t pieces = (size + plan.piece - 1) / plan.piece;
    // Each thread is given a few pieces at least: a thread costs about as much to start as a
    // piece takes to encipher.
    unsigned threads = plan.threads;
    if (threads == 0)
        threads = static_cast<unsigned>(std::min<std::uint64_t>(processors(), pieces / 4));
    if (threads > pieces)
        threads = static_cast<unsigned>(pieces);
    if (threads < 2 && plan.threads == 0)
        return false;
    constexpr unsigned most_threads = 256;
    if (threads > most_threads)
        threads = most_threads;

    work w{};
    w.setting = &setting;
    w.source = source;
    w.piece = plan.piece;
    w.pieces = pieces;
    // While one of its pieces waits to be written, a thread fills another.
    w.slot_count = slots_a_thread * threads;
    // On page boundaries: the system copies into a buffer that is not on a cache line several
    // times slower.
    w.buffers = static_cast<unsigned char*>(
        std::aligned_alloc(4096, (w.slot_count * w.piece + 4095) / 4096 * 4096));
    w.slots = static_cast<slot*>(std::malloc(w.slot_count * sizeof(slot)));
    if (w.buffers == nullptr || w.slots == nullptr) {
        std::free(w.buffers);
        std::free(w.slots);
        return false;
    }
    for (std::size_t i = 0; i < w.slot_count; ++i)
        new (&w.slots[i]) slot{};
    pthread_mutex_init(&w.lock, nullptr);
    pthread_cond_init(&w.done, nullptr);

    pthread_t ids[most_threads];
    worker workers[most_threads];
    w.workers = workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers[i].shared = &w;
        workers[i].first_slot = i * slots_a_thread;
        pthread_cond_init(&workers[i].wake, nullptr);
    }
    unsigned running = 0;
    while (running < threads &&
           pthread_create(&ids[running], nullptr, run_pieces, &workers[running]) == 0)
        ++running;

    // Written in order, each piece once its thread is done with it; the first failure stops
    // everything before anything after it is written.
    const char* failure = nullptr;
    const char* failed_name = nullptr;
    std::uint64_t offset = 0, presses = 0;
    bool ended = running == 0;
    for (std::uint64_t piece = 0; !ended && piece < pieces; ++piece) {
        pthread_mutex_lock(&w.lock);
        slot* held;
        while ((held = holding(w, piece)) == nullptr ||
               (held->now != stage::enciphered && held->now != stage::failed))
            pthread_cond_wait(&w.done, &w.lock);
        pthread_mutex_unlock(&w.lock);
        slot& s = *held;
        if (s.now == stage::failed) {
            failure = "zelvok: cannot read %s\n";
            failed_name = source_name;
            break;
        }
        if (!write_all(dest, w.buffers + static_cast<std::size_t>(held - w.slots) * w.piece,
                       s.length)) {
            failure = "zelvok: cannot write %s\n";
            failed_name = dest_name;
            break;
        }
        offset += s.length;
        presses += s.letters;
        ended = s.length < w.piece;  // the file ends here, shorter than it was
        pthread_mutex_lock(&w.lock);
        s.busy = false;
        wake_owner(w, &s);
        pthread_mutex_unlock(&w.lock);
    }
    pthread_mutex_lock(&w.lock);
    w.stop = true;
    for (unsigned i = 0; i < running; ++i)
        pthread_cond_signal(&workers[i].wake);
    pthread_mutex_unlock(&w.lock);
    for (unsigned i = 0; i < running; ++i)
        pthread_join(ids[i], nullptr);
    for (unsigned i = 0; i < threads; ++i)
        pthread_cond_destroy(&workers[i].wake);
    pthread_cond_destroy(&w.done);
    pthread_mutex_destroy(&w.lock);
    std::free(w.slots);

    if (running == 0) {
        std::free(w.buffers);
        return false;
    }
    if (failure != nullptr)
        fail(1, failure, failed_name);

    // Whatever the file has past the pieces is read on to its end, as a stream.
    block_cipher cipher(setting);
    cipher.seek(presses);
    for (;;) {
        long long got = read_at(source, w.buffers, w.piece, offset);
        if (got < 0)
            fail(1, "zelvok: cannot read %s\n", source_name);
        if (got == 0)
            break;
        auto length = static_cast<std::size_t>(got);
        cipher.encipher(std::span(w.buffers, length));
        if (!write_all(dest, w.buffers, length))
            fail(1, "zelvok: cannot write %s\n", dest_name);
        offset += length;
    }
    std::free(w.buffers);
    return true;
}
}  // namespace zelvok
