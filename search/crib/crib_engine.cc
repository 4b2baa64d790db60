// The crib search behind the engine face.
#include "crib_search.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace zelvok::search::crib {
namespace {
class crib_engine final : public engine {
public:
    explicit crib_engine(crib_request request)
        : engine(request.top), request_(std::move(request)), space_(request_)
    {
    }

    std::uint64_t units() const override { return space_.units(); }
    std::uint64_t states(std::uint64_t first, std::uint64_t last) const override
    {
        return space_.states(first * space_.blocks_per_unit(), last * space_.blocks_per_unit());
    }

    std::uint64_t run(std::uint64_t first, std::uint64_t last, int threads,
                      const std::atomic<bool>& stop, search_progress& progress,
                      const std::function<void(std::uint64_t)>& unit_done) override
    {
        // The units' best states are settled in batches, so the share ends whole or not at all.
        if (!search_crib(space_, first, last, threads, stop, progress, best()))
            return first;
        if (unit_done)
            unit_done(last);
        return last;
    }

    bool resumable() const override { return false; }

    share_estimate estimate(std::uint64_t first, std::uint64_t last, int threads) override
    {
        share_estimate e;
        std::uint64_t states = this->states(first, last);
        crib_sample cost = sample_cost(space_, first, last, threads);
        char line[256];
        std::snprintf(line, sizeof line,
                      "%" PRIu64 " states: %zu crib offsets, %zu wheel orders, %zu x %zu x %zu x "
                      "%zu rotor offsets, the stepping schedules within the crib",
                      states, space_.offsets.size(), space_.orders.size(), space_.greeks.size(),
                      space_.lefts.size(), space_.middles.size(), space_.rights.size());
        e.space = line;
        int used = std::snprintf(
            line, sizeof line, "%.3g states per second per thread; %.3g in a million pass the crib",
            cost.states_per_second, cost.passing * 1e6);
        if (double each = cost.seconds_climbed + cost.seconds_settled; each > 0 && used > 0)
            std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used),
                          ", %.3g ms each to climb and settle", each * 1e3);
        e.rates = line;
        e.thread_seconds = cost.thread_seconds;
        return e;
    }

private:
    crib_request request_;
    crib_space space_;
};

// The crib search's units, then those of the search from the ciphertext alone over the same
// space, whose keys count where the crib fits their decipherment (see make_crib_engine).
class crib_and_text_engine final : public engine {
public:
    explicit crib_and_text_engine(const crib_request& request)
        : engine(request.top), crib_(request), text_(make_ciphertext_only_engine(request)),
          crib_units_(crib_.units()), language_(request.language)
    {
        for (std::uint8_t x : request.crib)
            crib_text_ += static_cast<char>('A' + x);
    }

    std::uint64_t units() const override { return crib_units_ + text_->units(); }
    std::uint64_t states(std::uint64_t first, std::uint64_t last) const override
    {
        return crib_.states(std::min(first, crib_units_), std::min(last, crib_units_)) +
               text_->states(text_unit(first), text_unit(last));
    }

    std::uint64_t run(std::uint64_t first, std::uint64_t last, int threads,
                      const std::atomic<bool>& stop, search_progress& progress,
                      const std::function<void(std::uint64_t)>& unit_done) override
    {
        if (first < crib_units_) {
            std::uint64_t end = std::min(last, crib_units_);
            std::uint64_t reached = crib_.run(first, end, threads, stop, progress, {});
            best().offer(crib_.best());
            if (reached < end)
                return reached;
            if (unit_done)
                unit_done(end);
            // One key asked for, and one of the crib's reads as real text: the rest is not
            // needed, and counts as done.
            if (end < last && best().top() == 1 && reads_as_real_text()) {
                progress.done += text_->states(0, text_unit(last));
                if (unit_done)
                    unit_done(last);
                return last;
            }
        }
        if (last <= crib_units_)
            return last;
        std::uint64_t reached = text_->run(text_unit(first), text_unit(last), threads, stop,
                                           progress, [&](std::uint64_t next) {
                                               offer_fitting();
                                               if (unit_done)
                                                   unit_done(crib_units_ + next);
                                           });
        offer_fitting();
        return crib_units_ + reached;
    }

    bool resumable() const override { return false; }

    share_estimate estimate(std::uint64_t first, std::uint64_t last, int threads) override
    {
        std::uint64_t end = std::min(last, crib_units_);
        if (last <= crib_units_)
            return crib_.estimate(first, end, threads);
        share_estimate text = text_->estimate(text_unit(first), text_unit(last), threads);
        if (first >= crib_units_)
            return text;
        share_estimate e = crib_.estimate(first, end, threads);
        e.space += "; then, where none of their keys reads as real text, the search from the "
                   "ciphertext alone: " +
                   text.space;
        e.rates += "; from the ciphertext alone, " + text.rates;
        e.thread_seconds += text.thread_seconds;
        return e;
    }

private:
    std::uint64_t text_unit(std::uint64_t unit) const
    {
        return std::max(unit, crib_units_) - crib_units_;
    }

    bool reads_as_real_text()
    {
        return std::any_of(best().keys().begin(), best().keys().end(), [&](const found_key& k) {
            return search::reads_as_real_text(*language_, k, crib_text_.size());
        });
    }

    // The keys of the search from the ciphertext alone whose decipherment holds the crib, at
    // the first place it does.
    void offer_fitting()
    {
        for (found_key key : text_->best().keys()) {
            std::size_t at = key.plain.find(crib_text_);
            if (at == std::string::npos)
                continue;
            key.offset = static_cast<int>(at);
            best().offer(std::move(key));
        }
    }

    crib_engine crib_;
    std::unique_ptr<engine> text_;
    std::uint64_t crib_units_;
    const language_model* language_;
    std::string crib_text_;
};

}  // namespace

}  // namespace zelvok::search::crib

namespace zelvok::search {
std::unique_ptr<engine> make_crib_engine(crib_request request)
{
    if (searches_ciphertext_alone_too(request))
        return std::make_unique<crib::crib_and_text_engine>(request);
    return std::make_unique<crib::crib_engine>(std::move(request));
}
}  // namespace zelvok::search
