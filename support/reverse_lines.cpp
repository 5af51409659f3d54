/*
 * Opens the path, refuses anything but a regular file, and walks it from the end to the start in
 * chunks read with pread at explicit offsets. Reader::run splits each chunk at line feeds and
 * gathers a line that spans chunks by putting each earlier piece in front of what it holds.
 * deliver hands each finished line to the visitor, which may stop the walk early.
 */
#include "support/reverse_lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>


namespace support {

namespace {

// Reads exactly `size` bytes at `offset`; a file that shrank since its size
// was taken is an error.
std::expected<void, Error> read_exactly(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    // pread may return fewer bytes than asked, so the loop advances by what came, and an
    // interrupted call is retried.
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::from_os(errno));
        }
        if (n == 0) return std::unexpected(Error::from_os(EIO, "the file became shorter while it was read"));
        buffer += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

class Reader {
public:
    Reader(int fd, const std::function<bool(const ReverseLine&)>& visit, const ReverseLineLimits& limits)
        : fd_(fd), visit_(visit), max_line_(limits.max_line), chunk_(std::max<std::size_t>(limits.chunk_size, 1)) {}

    std::expected<void, Error> run(std::uint64_t size) {
        // The buffer is never larger than the file. An empty file gets an empty buffer, skips the
        // loop and still delivers its one empty line below.
        std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(chunk_, size)));
        std::uint64_t position = size;
        while (position > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), position));
            position -= n;
            if (auto read = read_exactly(fd_, buffer.data(), n, position); !read) return read;
            const std::string_view piece(buffer.data(), n);
            std::size_t end = n;
            while (end > 0) {
                // Finds the last line feed before `end`. In the piece "ab\ncd" (end 5) it is at 2,
                // so "cd" completes a line, then "ab" is kept as the end of a line that starts in
                // an earlier chunk.
                const std::size_t feed = piece.rfind('\n', end - 1);
                if (feed == std::string_view::npos) break;
                add(piece.substr(feed + 1, end - feed - 1));
                // A visitor asking to stop is success, not an error.
                if (!deliver()) return {};
                end = feed;
            }
            add(piece.substr(0, end));
        }
        // Gives the file's first line, the bytes before its first line feed; whether the visitor
        // wants more no longer matters.
        deliver();
        return {};
    }

private:
    // Puts `part` in front of the line being gathered, which is dropped once
    // it grows past the longest line kept.
    void add(std::string_view part) {
        if (too_long_ || part.empty()) return;
        // A line of exactly max_line bytes is still kept. Once over, its memory is freed and later
        // parts are ignored until deliver reports it with whole set to false.
        if (line_.size() + part.size() > max_line_) {
            too_long_ = true;
            line_.clear();
            line_.shrink_to_fit();
            return;
        }
        line_.insert(0, part);
    }

    // Gives the gathered line to the visitor; false when it asks to stop.
    bool deliver() {
        const ReverseLine line{too_long_ ? std::string_view() : std::string_view(line_), !too_long_};
        const bool go_on = visit_(line);
        line_.clear();
        too_long_ = false;
        return go_on;
    }

    int fd_;
    const std::function<bool(const ReverseLine&)>& visit_;
    std::size_t max_line_;
    std::size_t chunk_;
    std::string line_;
    bool too_long_ = false;
};

}  // namespace

std::expected<std::uint64_t, Error> for_each_line_backwards(const std::filesystem::path& path,
                                                            const std::function<bool(const ReverseLine&)>& visit,
                                                            const ReverseLineLimits& limits) {
    // Non-blocking, so that a FIFO cannot make the opening wait; it is then
    // refused as no regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(Error::from_os(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved before close can change it.
        const int error = errno;
        ::close(fd);
        return std::unexpected(Error::from_os(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Error error;
        error.what = "not a regular file";
        return std::unexpected(std::move(error));
    }
    // Only bytes below this size are read, so later growth is never seen, and shrinking makes
    // read_exactly fail.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    Reader reader(fd, visit, limits);
    auto done = reader.run(size);
    ::close(fd);
    if (!done) return std::unexpected(std::move(done.error()));
    return size;
}

}  // namespace support
