#include "seeding/temporaries.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <limits>

#include "support/file_state.hpp"
#include "support/number_text.hpp"
#include "support/text.hpp"

namespace seeding {

namespace fs = support::fs;

namespace {

constexpr std::string_view MARKER_TEXT = temporary_marker_text;

// The whole of `digits` as a number written the way std::to_chars writes it.
template <typename Number>
std::optional<Number> canonical_number(std::string_view digits) {
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
    Number value{};
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Whether the process `pid` may still be writing: it exists, or this one may
// not signal it. This process counts as running, so that nothing it made can
// be taken for a leftover.
bool is_running(std::int64_t pid) {
    if (pid == static_cast<std::int64_t>(::getpid())) return true;
    if (pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// The mode the tool gives its temporary folder: the owner's alone, and the
// sticky bit, which no folder gets unasked.
constexpr unsigned FOLDER_MODE = 01700;

// Whether the folder `name` of `root` (not a link) is the tool's: it holds
// the marker with the tool's words and nothing but the entries a run makes
// (numbered ones), or it is empty and has the mode the tool gives it, which
// is what a run leaves when it is killed right after making the folder or
// right after removing the marker. A folder that only imitates one, a marker
// of its own beside the user's files, is not.
bool is_tools_folder(const fs::Dir& root, std::string_view name) {
    auto folder = root.open_folder_no_follow(name);
    if (!folder) return false;
    auto inside = folder->names();
    if (!inside) return false;
    if (inside->empty()) {
        auto mode = folder->mode();
        return mode && *mode == FOLDER_MODE;
    }
    for (const auto& entry : *inside) {
        if (entry != temporary_marker && !canonical_number<std::uint64_t>(entry)) return false;
    }
    auto marker = fs::read_entry(*folder, temporary_marker, MARKER_TEXT.size() + 1);
    return marker && *marker == MARKER_TEXT;
}

// Distinguishes the temporary folders of one process.
std::atomic<std::uint64_t> folder_counter{0};

}  // namespace

std::optional<TemporaryName> parse_temporary_name(std::string_view name) {
    if (!name.starts_with(temporary_prefix)) return std::nullopt;
    name.remove_prefix(temporary_prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto pid = canonical_number<std::int64_t>(name.substr(0, dash));
    const auto counter = canonical_number<std::uint64_t>(name.substr(dash + 1));
    if (!pid || !counter || *pid <= 0) return std::nullopt;
    return TemporaryName{*pid, *counter};
}

TemporaryEntries sort_temporary_entries(const std::filesystem::path& root,
                                        const std::vector<fs::ListedEntry>& entries,
                                        const std::function<bool(std::string_view)>& is_input) {
    TemporaryEntries sorted;
    std::optional<std::expected<fs::Dir, support::Error>> root_dir;
    for (const auto& entry : entries) {
        if (!std::string_view(entry.name).starts_with(temporary_prefix) || is_input(entry.name)) continue;
        const auto name = parse_temporary_name(entry.name);
        // A link is never the tool's, wherever it points.
        const bool folder = entry.kind == fs::ListedKind::Folder || entry.kind == fs::ListedKind::Unknown;
        // The folder of a run still going is left alone unasked: its marker
        // may not be made yet, or be gone just before the folder goes.
        if (name && folder && is_running(name->pid)) continue;
        // A folder is asked for its marker without following a link in its place.
        bool ours = name && folder;
        if (ours) {
            if (!root_dir) root_dir = fs::Dir::open_no_follow(root);
            ours = *root_dir && is_tools_folder(**root_dir, entry.name);
        }
        (ours ? sorted.stale : sorted.foreign).push_back(entry.name);
    }
    return sorted;
}

std::string temporary_warnings(const TemporaryEntries& entries) {
    std::string out;
    for (const auto& name : entries.foreign) {
        out += "warning: ";
        for (std::size_t pos = 0; pos < name.size();) {
            // The longest valid UTF-8 character at `pos` (1 to 4 bytes), if any.
            std::size_t length = 0;
            for (std::size_t n = 1; n <= 4 && pos + n <= name.size(); ++n) {
                if (support::is_valid_utf8(std::string_view(name).substr(pos, n))) {
                    length = n;
                    break;
                }
            }
            const auto byte = static_cast<unsigned char>(name[pos]);
            if (length == 0 || byte < 0x20 || byte == 0x7F) {
                constexpr std::string_view HEX = "0123456789ABCDEF";
                out += "\\x";
                out += HEX[byte >> 4U];
                out += HEX[byte & 0xFU];
                ++pos;
            } else {
                out.append(name, pos, length);
                pos += length;
            }
        }
        out += ": not made by castep-prep; left alone\n";
    }
    return out;
}

void remove_stale_temporaries(fs::Dir& root, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        const auto parsed = parse_temporary_name(name);
        if (!parsed || is_running(parsed->pid) || !is_tools_folder(root, name)) continue;
        (void)root.remove_tree(name, 1, temporary_marker);
    }
}

std::expected<TemporaryFolder, support::Error> TemporaryFolder::create(fs::Dir& root) {
    // One process id for the whole run: asking for it is a system call.
    static const std::int64_t pid = ::getpid();
    for (int attempt = 0;; ++attempt) {
        // The prefix, the process id, '-', the counter.
        std::string name(temporary_prefix);
        support::append_signed(name, pid);
        name += '-';
        support::append_unsigned(name, folder_counter.fetch_add(1, std::memory_order_relaxed));
        // A name taken by a leftover of an earlier process with the same id
        // is passed over.
        if (auto made = root.create_folder(name, FOLDER_MODE); !made) {
            if (made.error().os_error != EEXIST || attempt == 99) return std::unexpected(std::move(made.error()));
            continue;
        }
        auto dir = root.open_folder_no_follow(name);
        if (dir) {
            auto marked = dir->write_new_file(temporary_marker, MARKER_TEXT);
            if (marked) return TemporaryFolder(std::move(*dir), std::move(name));
            (void)root.remove_folder(name);
            return std::unexpected(std::move(marked.error()));
        }
        (void)root.remove_folder(name);
        return std::unexpected(std::move(dir.error()));
    }
}

std::string TemporaryFolder::next_entry_name() {
    std::string name;
    support::append_unsigned(name, next_++);
    return name;
}

std::expected<void, support::Error> TemporaryFolder::remove(fs::Dir& root) {
    if (dir_.fd() < 0 || removed_) return {};
    removed_ = true;
    return root.remove_tree(name_, 1, temporary_marker);
}

}  // namespace seeding
