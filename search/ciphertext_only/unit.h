// A unit of the search from the ciphertext alone, a wheel order with one offset of the greek
// rotor, and what the units of a search share. A unit's start states are a left offset and a
// choice for the middle and right rotors each; the first pass ranks every state on its count
// table, the second climbs the whole plugboard on the best of them.
#pragma once
#include "ciphertext_only.h"
#include "count_table.h"
#include "unit_plan.h"
#include "zelvok/search/climb.h"
#include "zelvok/search/key_space.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zelvok::search {
// A state's first-pass score and its number within the unit.
struct candidate {
    int score;
    std::uint32_t state;
};
// Whether a ranks before b: the higher score, then the smaller number.
constexpr bool ranks_before(const candidate& a, const candidate& b)
{
    return a.score != b.score ? a.score > b.score : a.state < b.state;
}

// How many of a unit's states the first pass hands to the second: kept, its best, climb from
// their first-pass boards with restarts; light, those ranked next, climb from theirs with two
// restarts. The kept are a share of the states, and more where the whole space is small enough
// to climb in seconds (space_states, the states of every unit; 0 when the space is larger), the
// more the shorter the message; where that is not every state of the unit, the climbs of the
// last of them pay for light climbs of as many of the rest as they can.
struct second_pass_split {
    std::size_t kept;
    std::size_t light;
    // What those climbs are worth in kept states' climbs: the kept states before the last of
    // them gave way to light climbs. The leading states are counted from it.
    std::size_t worth;
};
// effort (see search_request) keeps that many times as many states in a large space, up to
// all of them.
[[nodiscard]] second_pass_split second_pass_of(std::uint64_t states, std::uint64_t space_states,
                                               std::size_t letters, int effort = 1);
// How many times as often the second pass's climbs restart, in all, in a space of space_states
// start states (0 when the space is not small) for a message of the given letters, as in the
// search of known wheels and rings: more where the space is smaller than that search climbs
// and the message shorter than 150 letters, up to 32 times (see unit_set::restart_scale).
[[nodiscard]] int restart_scale_of(std::uint64_t space_states, std::size_t letters);
// How many light climbs a kept state's climb pays for (see second_pass_of), and how many cost
// what it costs (on wrong states at 150 letters: 1.05 ms with six restarts, 0.52 ms with two).
constexpr std::uint64_t light_per_climb = 3;
constexpr std::uint64_t light_per_climb_cost = 2;
// How many of the states climbed once the second pass climbs again, from the best of them,
// with many restarts; fewer in a unit whose every state climbs (whole), as those climbs
// restart once more.
[[nodiscard]] std::size_t polish_of(std::size_t kept, bool whole);
// What such a climb costs, in first climbs, at most (most end early on real text or a board
// that no shake improves).
constexpr std::uint64_t polish_cost = 8;
// The same for a leading state's climb, which restarts some three times as often.
constexpr std::uint64_t lead_cost = 27;
// How many of the kept states, the first pass's best, climb with many restarts from the start,
// for climbs worth that many kept states' climbs: up to 16, fewer in a unit of few states, and
// never more than are kept.
[[nodiscard]] std::size_t leaders_of(std::size_t worth);
// In a unit whose every state climbs, for a message of fewer than 100 letters, the states
// that the first pass ranks next after the leading ones climb with more restarts than the
// rest, the more the better they rank: what those climbs cost beyond first climbs of the
// rest, in first climbs, for kept states (every state of the unit: whole) and a message of
// the given letters.
[[nodiscard]] std::uint64_t tier_cost(std::size_t kept, bool whole, std::size_t letters);

// The climbers of the second pass's first climb of a kept state by its rank (see
// search_unit::climber_of): one for the states past the tiers, one for every state of a unit
// that climbs whole, one that restarts hundreds of times for the leading states and one for
// each tier of the states ranked next in such a unit; each restarting scale times as often as
// it does in the search of known wheels and rings.
struct rank_climbers {
    rank_climbers(const language_model& model, int scale);
    plugboard_climber climber, whole_climber, lead_climber;
    std::vector<plugboard_climber> tier_climbers;
};

// What one thread works with: its count table, the best states it has ranked, its climbers
// (those of the first climbs, by rank; in a space that restarts more often, those of the
// deeper climbs, by rank, restarting scale - 1 times as often as the first: see
// unit_set::restart_scale; one that restarts many times for the best of the others, one for
// the light climbs, and in such a space one for their deeper climbs) and the wheels' pairings
// of the state it climbs.
struct unit_worker {
    explicit unit_worker(const language_model& model, int scale = 1);
    count_table table;
    std::vector<candidate> heap;  // worst on top
    rank_climbers first;
    std::optional<rank_climbers> deeper;
    plugboard_climber polish_climber, light_climber;
    std::optional<plugboard_climber> deeper_light;
    std::vector<letter_table> scramblers;
    std::vector<std::uint8_t> text;  // the decipherment under a first-pass board
};

// The units of a search and what they share: the language, the space, the message, and the
// choices of the greek and left rotors. Unit u is wheel order u / greek().size() with greek
// choice u % greek().size().
class unit_set {
public:
    unit_set(const language_model& model, ciphertext_space space, std::vector<std::uint8_t> cipher,
             int effort = 1);

    [[nodiscard]] std::uint64_t size() const { return space_.wheel_orders.size() * greek_.size(); }
    // The start states of unit u; a rotor pair's count is kept once worked out.
    [[nodiscard]] std::uint64_t states_in(std::uint64_t u) const;
    // The plan of a wheel order's middle and right rotors. The last one is kept for the next
    // unit, as the units of one wheel order come one after another.
    [[nodiscard]] std::shared_ptr<const mr_plan> plan_for(const wheel_order& order);

    [[nodiscard]] const language_model& model() const { return *model_; }
    [[nodiscard]] const ciphertext_space& space() const { return space_; }
    [[nodiscard]] const std::vector<std::uint8_t>& cipher() const { return cipher_; }
    [[nodiscard]] const std::vector<slot_entry>& greek() const { return greek_; }
    [[nodiscard]] const std::vector<slot_entry>& left() const { return left_; }
    // Further first-pass climbs from shaken boards, the same for every share of the space.
    [[nodiscard]] int shaken() const { return shaken_; }
    // The states of every unit when the space is small, else 0.
    [[nodiscard]] std::uint64_t small_space_states() const { return small_states_; }
    // How many times as often the climbs of the second pass restart, in all, as in the search
    // of known wheels and rings: more in a space of fewer states than that one climbs, for a
    // message short enough to need them (see the source). The first climbs restart as there;
    // where none of a unit reads as real text, its states climb again from their boards,
    // restarting scale - 1 times as often.
    [[nodiscard]] int restart_scale() const { return restart_scale_; }
    // The run's effort (see search_request). In a small space, more than 1 makes a second
    // round of the units, for when the first finds nothing that reads as real text: each unit
    // climbs as in the first, then deeper, its restarts scaled effort times as much again.
    [[nodiscard]] int effort() const { return effort_; }
    [[nodiscard]] std::uint64_t rounds() const { return small_states_ && effort_ > 1 ? 2 : 1; }
    // The restart scale of round r (0 the first).
    [[nodiscard]] int scale_of_round(std::uint64_t r) const
    {
        return r == 0 ? restart_scale_ : restart_scale_ * effort_;
    }

private:
    [[nodiscard]] mr_plan make_plan(const wheel_order& order) const;

    const language_model* model_;
    ciphertext_space space_;
    std::vector<std::uint8_t> cipher_;
    std::vector<slot_entry> greek_, left_;
    int shaken_ = 0;
    std::uint64_t small_states_ = 0;
    int restart_scale_ = 1;
    int effort_ = 1;
    std::shared_ptr<const mr_plan> plan_;
    std::pair<int, int> plan_pair_{-1, -1};
    mutable std::map<std::pair<int, int>, std::uint64_t> entries_of_pair_;
};

// One unit, whole once made: its plan and the wheels' pairing at every left, middle and right
// offset. It reads the set it was made from, which must outlive it.
class search_unit {
public:
    search_unit(unit_set& set, std::uint64_t u);

    [[nodiscard]] std::uint32_t states() const { return states_; }
    // How many of its states climb from their first-pass boards (see second_pass_of).
    [[nodiscard]] std::size_t keep() const { return keep_; }
    // Whether that is every state.
    [[nodiscard]] bool whole() const { return keep_ >= states_; }
    // What its climbs are worth in kept states' climbs (see second_pass_split).
    [[nodiscard]] std::size_t worth() const { return worth_; }
    // How many the first pass hands to the second: those and the ones that climb light.
    [[nodiscard]] std::size_t climbed() const { return keep_ + light_; }
    // The climber of the first climb in the second pass of the kept state that the first pass
    // ranks at rank (0 its best): more restarts the better it ranks (see leaders_of and
    // tier_cost); climber_of(w) is that of the states ranked past them. Of the deeper climbs
    // with deeper (w.deeper must be there).
    [[nodiscard]] plugboard_climber& climber_of(unit_worker& w, std::size_t rank = kept_past_tiers,
                                                bool deeper = false) const;
    static constexpr std::size_t kept_past_tiers = std::numeric_limits<std::size_t>::max();
    // The climber of the deeper climb of the state ranked at rank: climber_of(w, rank, true)
    // for a kept state, and one that restarts scale - 1 times as often as the light climber
    // for a state that climbed light. w.deeper must be there.
    [[nodiscard]] plugboard_climber& deeper_climber_of(unit_worker& w, std::size_t rank) const;

    // The first pass on a state: the count table and the climbs on it; returns the score of
    // the decipherment under the board they reach, on letter frequencies and letter pairs
    // (see the source), and leaves the board in board.
    [[nodiscard]] int first_pass(unit_worker& w, std::uint32_t state, letter_table& board) const;
    // The second pass on a state: the first pass's board, climbed on the whole decipherment.
    [[nodiscard]] scored_key climb(unit_worker& w, std::uint32_t state,
                                   plugboard_climber& climber) const;
    // The second pass on the state that the first pass ranks at rank: climbed as above with
    // climber_of(w, rank) when among the kept, else with the light climber.
    [[nodiscard]] scored_key climb_ranked(unit_worker& w, std::uint32_t state,
                                          std::size_t rank) const;
    // A state climbed again from a board it reached.
    [[nodiscard]] scored_key climb_from(unit_worker& w, std::uint32_t state,
                                        const letter_table& board,
                                        plugboard_climber& climber) const;
    // A state whose decipherment reads as real text may be a neighbour of the true one that
    // shares most of its letters (a middle or left step a few letters off): the key of the
    // state of the unit that reads best under found's plugboard, climbed again, or found; and
    // its board may be a pair or two from the true one: widened (see plugboard_climber).
    [[nodiscard]] scored_key settle(unit_worker& w, const scored_key& found,
                                    std::uint32_t found_state) const;

    // The key of a state under a plugboard.
    [[nodiscard]] machine key_of(std::uint32_t state, const letter_table& board) const;
    // The wheels' pairing at each key press of the message from a state, into w.scramblers.
    void scramblers_of(unit_worker& w, std::uint32_t state) const;

private:
    // A state's choice for the left rotor, and for the middle and right rotors.
    struct choice {
        const slot_entry& left;
        const mr_entry& middle_right;
    };
    [[nodiscard]] choice choice_of(std::uint32_t state) const
    {
        return {set_->left()[state / plan_->entries.size()],
                plan_->entries[state % plan_->entries.size()]};
    }
    const letter_table& pairing_at(const slot_entry& l, const mr_entry& e, std::size_t i) const;
    int text_score(std::uint32_t state, const letter_table& board) const;

    const unit_set* set_;
    machine wheels_ = start_machine;
    slot_entry greek_;
    std::shared_ptr<const mr_plan> plan_;
    std::vector<letter_table> pairing_;  // [(l * 26 + m) * 26 + r]
    std::uint32_t states_ = 0;
    std::size_t keep_ = 0;
    std::size_t light_ = 0;
    std::size_t worth_ = 0;
};
// Where a key starts in a set's space: its unit, and its state among the unit's states (the
// one whose key presses give the key's wheel pairings); nothing when the key is not in the
// space. For tests and benchmarks: it sets the unit up to find the state.
struct key_place {
    std::uint64_t unit;
    std::uint32_t state;
};
[[nodiscard]] std::optional<key_place> place_of(unit_set& units, const machine& key);
}  // namespace zelvok::search
