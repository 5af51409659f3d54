#include "seeding/energy_cutoff.hpp"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <cmath>
#include <string>

#include "support/file_system.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"
#include "support/tokenizer.hpp"

namespace seeding {

std::string_view hint_word(HintLevel level) {
    switch (level) {
        case HintLevel::Coarse: return "COARSE";
        case HintLevel::Medium: return "MEDIUM";
        case HintLevel::Fine: return "FINE";
    }
    return "FINE";
}

std::uint64_t cutoff_from_hint(std::uint32_t hint, const CutoffRule& rule) {
    __extension__ using Wide = unsigned __int128;
    constexpr Wide MILLION = 1000000;
    const Wide scaled = Wide{hint} * rule.scale_percent * (MILLION + rule.margin_ppm) / (Wide{100} * MILLION);
    const Wide step = rule.round_to == 0 ? 1 : rule.round_to;
    Wide rounded = (scaled + step - 1) / step * step;
    if (rounded < rule.minimum) rounded = rule.minimum;
    constexpr Wide LARGEST = UINT64_MAX;
    return static_cast<std::uint64_t>(rounded > LARGEST ? LARGEST : rounded);
}

std::expected<std::uint32_t, std::string> on_the_fly_hint(std::string_view definition, HintLevel level) {
    // The fields before any "(" options; the level's field is the 3rd to 5th.
    const std::size_t wanted = 2 + static_cast<std::size_t>(level);
    std::string_view rest = definition.substr(0, definition.find('('));
    std::string_view field;
    for (std::size_t i = 0; i <= wanted; ++i) {
        const std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos && i < wanted) {
            return std::unexpected("the on-the-fly definition " + support::quoted(definition) + " has no " +
                                   std::string(hint_word(level)) + " cutoff (its field " +
                                   std::to_string(wanted + 1) + ", in hartree)");
        }
        field = rest.substr(0, bar);
        rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    }
    const std::optional<double> hartree = support::parse_real(field);
    if (!hartree || !std::isfinite(*hartree) || *hartree <= 0.0 || *hartree > 1.0e8) {
        return std::unexpected("the " + std::string(hint_word(level)) + " cutoff " + support::quoted(field) +
                               " of the on-the-fly definition " + support::quoted(definition) +
                               " is not a positive number of hartree");
    }
    constexpr double EV_PER_HARTREE = 27.211386;
    return static_cast<std::uint32_t>(std::llround(*hartree * EV_PER_HARTREE));
}

namespace {

// Reads lines through a 64 KiB buffer. A line ends at a line feed; a
// carriage return right before it is not part of the line. Each line must be
// UTF-8; bytes that can never become UTF-8 end the reading as soon as they are
// seen, so a binary file fails after its first buffer. A line longer than
// max_hint_line_length is passed over without being kept, so memory stays
// bounded however the file is made; its bytes are still checked as UTF-8, so
// whether a file fails does not depend on the length of its lines.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // Fills `line` with the next line that is not too long and returns true,
    // or returns false at the end of the file.
    std::expected<bool, support::Error> next(std::string& line) {
        for (;;) {
            auto status = read_line(line);
            if (!status) return std::unexpected(std::move(status.error()));
            if (*status != Status::TooLong) return *status == Status::Line;
        }
    }

private:
    enum class Status : std::uint8_t { Line, TooLong, End };

    static support::Error not_utf8() {
        support::Error error;
        error.what = "the file is not valid UTF-8 text";
        return error;
    }

    std::expected<Status, support::Error> read_line(std::string& line) {
        line.clear();
        support::Utf8Stream utf8;
        bool any = false;
        bool too_long = false;
        for (;;) {
            if (pos_ == len_) {
                if (too_long && utf8.complete()) skip_hole();
                auto n = support::fs::read_some(fd_, buffer_, sizeof buffer_);
                if (!n) {
                    n.error().what = "cannot read";
                    return std::unexpected(std::move(n.error()));
                }
                if (*n == 0) break;
                pos_ = 0;
                len_ = *n;
                offset_ += *n;
            }
            any = true;
            const std::string_view chunk(buffer_ + pos_, len_ - pos_);
            const std::size_t nl = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, nl);
            if (!utf8.feed(piece)) return std::unexpected(not_utf8());
            if (!too_long) {
                if (line.size() + piece.size() > max_hint_line_length) {
                    too_long = true;
                    line.clear();
                } else {
                    line.append(piece);
                }
            }
            if (nl != std::string_view::npos) {
                pos_ += nl + 1;
                break;
            }
            pos_ = len_;
        }
        if (!utf8.complete()) return std::unexpected(not_utf8());
        if (!any) return Status::End;
        if (too_long) return Status::TooLong;
        if (line.ends_with('\r')) line.pop_back();
        return Status::Line;
    }

    // A hole in a sparse file reads as NUL bytes, which are UTF-8 and hold no
    // line feed, so while a line that is too long is read past (and is
    // between characters) a hole is jumped over rather than read: a sparse
    // file of gigabytes costs nothing. Where holes are not reported the
    // whole file counts as data and nothing is jumped.
    void skip_hole() {
        const off_t data = ::lseek(fd_, static_cast<off_t>(offset_), SEEK_DATA);
        if (data >= 0) {
            offset_ = static_cast<std::uint64_t>(data);
        } else if (errno == ENXIO) {
            // Only a hole is left: the line runs to the end of the file.
            const off_t end = ::lseek(fd_, 0, SEEK_END);
            if (end >= 0) offset_ = static_cast<std::uint64_t>(end);
        }
    }

    int fd_;
    // The file offset just past the bytes read so far.
    std::uint64_t offset_ = 0;
    char buffer_[64 * 1024];
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

bool is_word_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether `word` stands in `line` as a whole word.
bool holds_word(std::string_view line, std::string_view word) {
    for (std::size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
        const bool starts = at == 0 || !is_word_byte(line[at - 1]);
        const bool ends = at + word.size() == line.size() || !is_word_byte(line[at + word.size()]);
        if (starts && ends) return true;
    }
    return false;
}

// The hint token: an optional "+", then only ASCII digits, at most 4294967295.
std::optional<std::uint32_t> parse_hint(std::string_view token) {
    if (token.starts_with('+')) token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::expected<std::uint32_t, support::Error> read_hint_from(int fd, HintLevel level) {
    const std::string_view word = hint_word(level);
    LineReader reader(fd);
    std::string line;
    support::Error error;
    for (;;) {
        auto more = reader.next(line);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
            error.what = "no " + std::string(word) + " cutoff hint (a line such as \"  340 " + std::string(word) +
                         "\") in the file";
            return std::unexpected(std::move(error));
        }
        if (!holds_word(line, word)) continue;
        const std::string_view token = support::Words(line).next().text;
        const auto hint = parse_hint(token);
        if (!hint) {
            error.what = "the " + std::string(word) + " cutoff hint " + support::quoted(token) +
                         " is not a whole number of eV";
        } else if (*hint == 0) {
            // A cutoff of 0 eV cannot be meant, and CASTEP would refuse it.
            error.what = "the " + std::string(word) + " cutoff hint is 0";
        } else {
            return *hint;
        }
        // Lines that were too long are not counted, so no line is named.
        return std::unexpected(std::move(error));
    }
}

}  // namespace

std::expected<std::uint32_t, support::Error> read_hint(const std::filesystem::path& path, HintLevel level) {
    auto opened = support::fs::open_for_reading(path);
    if (!opened) {
        auto error = std::move(opened.error());
        error.what = error.what.empty() ? "cannot open" : "cannot open: " + error.what;
        return std::unexpected(std::move(error));
    }
    // Closed however the reading ends, memory running out included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } const file{*opened};
    return read_hint_from(file.fd, level);
}

}  // namespace seeding
