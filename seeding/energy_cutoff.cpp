#include "seeding/energy_cutoff.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <new>
#include <string>

#include "support/file_system.hpp"
#include "support/text.hpp"

namespace seeding {

namespace fs = support::fs;

std::string_view hint_word(EnergyCutoff level) {
    switch (level) {
        case EnergyCutoff::Coarse: return "COARSE";
        case EnergyCutoff::Medium: return "MEDIUM";
        case EnergyCutoff::Fine:
        case EnergyCutoff::FinePlusTenPercent: return "FINE";
    }
    return "FINE";
}

double factor(EnergyCutoff level) { return level == EnergyCutoff::FinePlusTenPercent ? 1.1 : 1.0; }

std::expected<std::uint32_t, EnergyCutoffError> parse_hint(std::string_view token) {
    std::string_view digits = token;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    bool valid = !digits.empty();
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) {
            valid = false;
            break;
        }
    }
    if (!valid) return std::unexpected(EnergyCutoffError::InvalidHint{std::string(token)});
    return static_cast<std::uint32_t>(value);
}

std::uint64_t scale_and_round(double scale, std::uint32_t hint) {
    const double product = std::trunc(scale * static_cast<double>(hint));
    std::uint64_t m = 0;
    if (product >= 4294967295.0) {
        m = UINT32_MAX;
    } else if (product > 0.0) {
        m = static_cast<std::uint64_t>(product);
    }
    return m % 10 == 0 ? m : m / 10 * 10 + 10;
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
    std::expected<bool, support::IoError> next(std::string& line) {
        for (;;) {
            auto status = read_line(line);
            if (!status) return std::unexpected(std::move(status.error()));
            if (*status != Status::TooLong) return *status == Status::Line;
        }
    }

private:
    enum class Status : std::uint8_t { Line, TooLong, End };

    std::expected<Status, support::IoError> read_line(std::string& line) {
        line.clear();
        support::Utf8Stream utf8;
        bool any = false;
        bool too_long = false;
        for (;;) {
            if (pos_ == len_) {
                if (too_long && utf8.complete()) skip_hole();
                auto n = fs::read_some(fd_, buffer_, sizeof buffer_);
                if (!n) return std::unexpected(std::move(n.error()));
                if (*n == 0) break;
                pos_ = 0;
                len_ = *n;
                offset_ += *n;
            }
            any = true;
            const std::string_view chunk(buffer_ + pos_, len_ - pos_);
            const std::size_t nl = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, nl);
            if (!utf8.feed(piece)) return std::unexpected(support::IoError::invalid_utf8());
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
        if (!utf8.complete()) return std::unexpected(support::IoError::invalid_utf8());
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

std::expected<double, EnergyCutoffError> read_cutoff(EnergyCutoff level, int fd) {
    const std::string_view word = hint_word(level);
    LineReader reader(fd);
    std::string line;
    for (;;) {
        auto more = reader.next(line);
        if (!more) return std::unexpected(EnergyCutoffError::ReadPotentialFile{std::move(more.error())});
        if (!*more) return std::unexpected(EnergyCutoffError::HintNotFound{});
        if (line.find(word) == std::string::npos) continue;
        auto hint = parse_hint(support::Words(line).next());
        if (!hint) return std::unexpected(std::move(hint.error()));
        // A cutoff of 0 eV cannot be meant, and CASTEP would refuse it.
        if (*hint == 0) return std::unexpected(EnergyCutoffError::ZeroHint{std::string(word)});
        return static_cast<double>(scale_and_round(factor(level), *hint));
    }
}

}  // namespace

std::expected<double, EnergyCutoffError> get_cutoff_energy_from_pot(EnergyCutoff level, std::filesystem::path path) {
    auto opened = fs::open_for_reading(path);
    if (!opened) return std::unexpected(EnergyCutoffError::OpenPotentialFile{std::move(opened.error())});
    const int fd = *opened;
    std::expected<double, EnergyCutoffError> result = std::unexpected(EnergyCutoffError::HintNotFound{});
    try {
        result = read_cutoff(level, fd);
    } catch (const std::bad_alloc&) {
        result = std::unexpected(EnergyCutoffError::ReadPotentialFile{support::IoError::from_errno(ENOMEM)});
    }
    ::close(fd);
    return result;
}

}  // namespace seeding
