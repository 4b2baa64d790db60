#include "search/share_file.h"

#include "zelvok/search/checkpoint.h"
#include "zelvok/settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <span>
#include <string_view>
#include <unistd.h>

namespace zelvok::search {
namespace {
// No line of a share is longer: a configuration line, an offset and a score, and the
// decipherment of a message of at most 100000 letters.
constexpr std::size_t longest_line = 100000 + 200;

std::string letters(std::span<const std::uint8_t> text)
{
    std::string out;
    for (std::uint8_t c : text)
        out += static_cast<char>('A' + c);
    return out;
}

// A whole decimal number as the search prints it: no sign but a leading '-' where allowed,
// no leading zero, within [low, high].
bool decimal(std::string_view text, long long low, long long high, long long& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high &&
           std::to_string(value) == text;
}

bool read_key_line(std::string_view text, found_key& out)
{
    std::string_view fields[4];
    std::string_view rest = text;
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t tab = rest.find('\t');
        if (tab == std::string_view::npos)
            return false;
        fields[i] = rest.substr(0, tab);
        rest.remove_prefix(tab + 1);
    }
    fields[3] = rest;
    auto key = parse(fields[0]);
    if (!key || format_line(*key).view() != fields[0])
        return false;
    long long offset = no_offset, score = 0;
    if (fields[1] != "-" && !decimal(fields[1], 0, 100000, offset))
        return false;
    if (!decimal(fields[2], -(1ll << 30), 1ll << 30, score))
        return false;
    if (fields[3].empty() ||
        fields[3].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos)
        return false;
    out = {*key, static_cast<int>(score), static_cast<int>(offset), std::string(fields[3])};
    return true;
}

// A share line exactly as share_line writes it, and the number of key lines it announces.
bool read_share_line(std::string_view text, share_header& h, std::size_t& keys)
{
    std::string line(text);
    unsigned long long part = 0, parts = 0, top = 0, count = 0;
    std::uint64_t search = 0, message = 0;
    unsigned long long crib = 0;
    char code[3] = "";
    int used = -1, rest = -1;
    std::sscanf(line.c_str(),
                "#zelvok-search share %llu/%llu search %16" SCNx64 " message %16" SCNx64
                " top %llu language %2[a-z]%n",
                &part, &parts, &search, &message, &top, code, &rest);
    if (rest < 0)
        return false;
    const char* tail = line.c_str() + rest;
    if (std::strncmp(tail, " crib ", 6) == 0)
        std::sscanf(tail, " crib %llu keys %llu%n", &crib, &count, &used);
    else
        std::sscanf(tail, " keys %llu%n", &count, &used);
    const language_model* language = find_language(code);
    if (used < 0 || static_cast<std::size_t>(rest + used) != line.size() || part < 1 ||
        part > parts || parts > 1ull << 31 || top < 1 || top > 10000 || count > top || !language ||
        crib > 100000)
        return false;
    h = {part, parts, search, message, static_cast<std::size_t>(top), language};
    h.crib = static_cast<std::size_t>(crib);
    keys = static_cast<std::size_t>(count);
    return share_line(h, keys) == line + "\n";
}

// The lines of a file or of standard input, each at most longest_line bytes.
class line_reader {
public:
    explicit line_reader(int fd) : fd_(fd) {}

    enum class result { line, end, too_long, error };
    // The next line without its end; ended tells whether it had one (only the last may not).
    result next(std::string& line, bool& ended)
    {
        for (;;) {
            std::size_t end = buffer_.find('\n', start_);
            if (end != std::string::npos) {
                line.assign(buffer_, start_, end - start_);
                start_ = end + 1;
                ended = true;
                return line.size() > longest_line ? result::too_long : result::line;
            }
            if (buffer_.size() - start_ > longest_line)
                return result::too_long;
            buffer_.erase(0, start_);
            start_ = 0;
            char chunk[65536];
            ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return result::error;
            if (n == 0) {
                if (buffer_.empty())
                    return result::end;
                line = std::move(buffer_);
                buffer_.clear();
                ended = false;
                return result::line;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;
};

class merge {
public:
    merge(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
    void read_file(const std::string& path);
    int finish();

private:
    [[gnu::format(printf, 3, 4)]] void refuse(const std::string& name, const char* format, ...);
    bool accept_header(const std::string& name, const share_header& h);

    std::FILE* out_;
    std::FILE* err_;
    bool failed_ = false;
    bool have_first_ = false;
    share_header first_;
    std::string first_name_;
    std::map<std::uint64_t, std::string> whole_;  // the shares read whole, and where
    best_keys best_{1};  // kept as the whole run keeps them, with the shares' --top
};

void merge::refuse(const std::string& name, const char* format, ...)
{
    std::fprintf(err_, "zelvok-search: %s: ", name.c_str());
    va_list args;
    va_start(args, format);
    std::vfprintf(err_, format, args);
    va_end(args);
    std::fputc('\n', err_);
    failed_ = true;
}

// Whether a share is one of the search of the first share read: the same N, --top, message
// and arguments, and no share read before.
bool merge::accept_header(const std::string& name, const share_header& h)
{
    if (!have_first_) {
        first_ = h;
        best_ = best_keys(h.top);
        first_name_ = name;
        have_first_ = true;
    }
    const auto k = static_cast<unsigned long long>(h.part);
    const auto n = static_cast<unsigned long long>(h.parts);
    const char* first = first_name_.c_str();
    if (h.parts != first_.parts)
        refuse(name, "share %llu/%llu is of a split into %llu shares, %s of one into %llu", k, n, n,
               first, static_cast<unsigned long long>(first_.parts));
    else if (h.top != first_.top)
        refuse(name, "share %llu/%llu keeps the best %zu keys, %s the best %zu", k, n, h.top, first,
               first_.top);
    else if (h.message != first_.message)
        refuse(name, "share %llu/%llu is of another message than %s", k, n, first);
    else if (h.search != first_.search || h.crib != first_.crib)
        refuse(name, "share %llu/%llu is of a search with other arguments than %s", k, n, first);
    else if (auto seen = whole_.find(h.part); seen != whole_.end())
        refuse(name, "share %llu/%llu comes twice (also in %s)", k, n, seen->second.c_str());
    else
        return true;
    return false;
}

void merge::read_file(const std::string& path)
{
    bool standard = path == "-";
    const std::string name = standard ? "standard input" : path;
    int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        refuse(name, "cannot open: %s", std::strerror(errno));
        return;
    }
    line_reader reader(fd);
    // The share being read: its header, the key lines it announced, those read so far.
    bool in_share = false, wanted = false;
    share_header h;
    std::size_t keys = 0;
    std::vector<found_key> lines;
    std::string line;
    bool ended = true;
    for (std::size_t number = 1;; ++number) {
        line_reader::result r = reader.next(line, ended);
        if (r == line_reader::result::error) {
            refuse(name, "cannot read: %s", std::strerror(errno));
            break;
        }
        const auto k = static_cast<unsigned long long>(h.part);
        const auto n = static_cast<unsigned long long>(h.parts);
        if (r == line_reader::result::end) {
            if (number == 1)
                refuse(name, "empty, not the output of a share");
            else if (in_share)
                refuse(name, "share %llu/%llu is cut short: %zu of its %zu key lines", k, n,
                       lines.size(), keys);
            break;
        }
        if (r == line_reader::result::too_long) {
            refuse(name, "line %zu is longer than any line of a share", number);
            break;
        }
        if (!ended) {
            if (in_share)
                refuse(name, "share %llu/%llu is cut short: its last line has no line end", k, n);
            else
                refuse(name, "line %zu is cut short: it has no line end", number);
            break;
        }
        if (!in_share) {
            if (!read_share_line(line, h, keys)) {
                if (number == 1)
                    refuse(name, "not the output of a share (no share line at its start)");
                else if (line.rfind("#zelvok-search share ", 0) == 0)
                    refuse(name, "line %zu is a damaged share line", number);
                else
                    refuse(name, "line %zu is past the last key line that its share announced",
                           number);
                break;
            }
            in_share = true;
            wanted = accept_header(name, h);
            lines.clear();
        } else {
            found_key key;
            if (!read_key_line(line, key)) {
                if (line.rfind("#zelvok-search share ", 0) == 0)
                    refuse(name, "share %llu/%llu is cut short: %zu of its %zu key lines", k, n,
                           lines.size(), keys);
                else
                    refuse(name, "line %zu of share %llu/%llu is not a key line", number, k, n);
                break;
            }
            lines.push_back(std::move(key));
        }
        if (in_share && lines.size() == keys) {
            // A share read whole counts, and its keys with it.
            if (wanted) {
                whole_.emplace(h.part, name);
                for (found_key& l : lines)
                    best_.offer(std::move(l));
            }
            in_share = false;
        }
    }
    if (!standard)
        close(fd);
}

int merge::finish()
{
    if (have_first_) {
        // The shares that no file holds whole, as runs "a-b" where they follow each other.
        std::string missing;
        std::uint64_t count = 0, next = 1;
        auto add_gap = [&](std::uint64_t from, std::uint64_t to) {  // [from, to)
            if (from >= to)
                return;
            char item[48];
            if (to - from == 1)
                std::snprintf(item, sizeof item, "%llu", static_cast<unsigned long long>(from));
            else
                std::snprintf(item, sizeof item, "%llu-%llu", static_cast<unsigned long long>(from),
                              static_cast<unsigned long long>(to - 1));
            missing += missing.empty() ? "" : ", ";
            missing += item;
            count += to - from;
        };
        for (const auto& [part, name] : whole_) {
            add_gap(next, part);
            next = part + 1;
        }
        add_gap(next, first_.parts + 1);
        if (count > 0) {
            std::fprintf(err_, "zelvok-search: missing share%s %s of %llu\n", count == 1 ? "" : "s",
                         missing.c_str(), static_cast<unsigned long long>(first_.parts));
            failed_ = true;
        }
    }
    if (failed_ || !have_first_)
        return 1;
    for (const found_key& k : best_.keys())
        std::fprintf(out_, "%s\n", key_line(k).c_str());
    if (std::fflush(out_) != 0 || std::ferror(out_)) {
        std::fputs("zelvok-search: cannot write standard output\n", err_);
        return 1;
    }
    return key_status(best_.keys(), *first_.language, first_.crib, err_);
}
}  // namespace

share_header share_header_of(const crib_request& r, std::uint64_t part, std::uint64_t parts)
{
    // Everything that decides the keys, in one text: the crib and its offset, every part of
    // the key, known or not, the language, --top, --effort (when more than 1, so that shares
    // written before it merge still) and the number of shares.
    std::string text = "zelvok-search shares 1\n";
    text += r.crib.empty() ? "from the ciphertext alone" : "crib " + letters(r.crib);
    text += r.at == no_offset ? "\nat any\n" : "\nat " + std::to_string(r.at) + "\n";
    char line[160];
    const key_space& s = r.space;
    std::snprintf(line, sizeof line, "wheels %08x %08x %08x %08x %08x\n", s.reflector, s.greek,
                  s.rotors[0], s.rotors[1], s.rotors[2]);
    text += line;
    for (std::size_t i = 0; i < s.rings.size(); ++i) {
        std::snprintf(line, sizeof line, "ring and window %08x %08x\n", s.rings[i], s.windows[i]);
        text += line;
    }
    text += "plugs ";
    for (std::size_t i = 0; i < s.plugs.size(); ++i)
        text += s.locked >> i & 1 ? static_cast<char>('A' + s.plugs[i]) : '?';
    std::snprintf(line, sizeof line, "\nlanguage %.*s\ntop %zu\nshares %llu\n",
                  static_cast<int>(r.language->code.size()), r.language->code.data(), r.top,
                  static_cast<unsigned long long>(parts));
    text += line;
    if (r.effort > 1)
        text += "effort " + std::to_string(r.effort) + "\n";
    // A short crib without its offset is searched from the ciphertext alone too, in units of
    // its own after the crib's.
    if (searches_ciphertext_alone_too(r))
        text += "and from the ciphertext alone\n";
    return {part, parts, digest(text), digest(letters(r.cipher)), r.top, r.language, r.crib.size()};
}

int key_status(const std::vector<found_key>& keys, const language_model& language,
               std::size_t crib_letters, std::FILE* err)
{
    if (keys.empty())
        return 2;
    // The keys are printed whatever they read like; the status says whether any reads as
    // real text, so that a script acts on a key only when one does.
    if (std::any_of(keys.begin(), keys.end(), [&](const found_key& k) {
            return reads_as_real_text(language, k, crib_letters);
        }))
        return 0;
    std::fputs("zelvok-search: no decipherment reads as real text\n", err);
    return 2;
}

std::string share_line(const share_header& h, std::size_t keys)
{
    char line[192], crib[32] = "";
    if (h.crib > 0)
        std::snprintf(crib, sizeof crib, " crib %zu", h.crib);
    std::snprintf(line, sizeof line,
                  "#zelvok-search share %llu/%llu search %016" PRIx64 " message %016" PRIx64
                  " top %zu language %.*s%s keys %zu\n",
                  static_cast<unsigned long long>(h.part), static_cast<unsigned long long>(h.parts),
                  h.search, h.message, h.top, static_cast<int>(h.language->code.size()),
                  h.language->code.data(), crib, keys);
    return line;
}

int merge_shares(const std::vector<std::string>& files, std::FILE* out, std::FILE* err)
{
    merge m(out, err);
    for (const std::string& f : files)
        m.read_file(f);
    return m.finish();
}
}  // namespace zelvok::search
