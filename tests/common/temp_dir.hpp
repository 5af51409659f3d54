#pragma once
// A fresh temporary folder for one test, removed with everything in it when
// the test ends (permissions are restored first so removal cannot fail).

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "castep-prep-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
        }
        ::chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_, ec);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes `content` to the file `name` (relative to the folder).
    void write(std::string_view name, std::string_view content) const {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }

private:
    std::filesystem::path path_;
};

// The names in a folder, sorted.
inline std::vector<std::string> listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// `prefix`, the number, then `suffix` ("s1000.cell"). Built by appending:
// GCC 12 at -O2 warns falsely (-Wrestrict) on a literal + std::to_string.
inline std::string numbered_name(std::string_view prefix, long number, std::string_view suffix) {
    std::string name(prefix);
    name += std::to_string(number);
    name += suffix;
    return name;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything under a folder, by path relative to it: a file's content, a
// link's "-> target", a folder's "<folder>", and for a FIFO, socket or device
// its kind, such as "<fifo>" (never opened). Links are not followed.
// A seed folder's record (".castep-prep") with the times of change of its
// files blanked: they differ from one run to the next, the rest does not.
inline std::string without_times(const std::string& record) {
    std::string out;
    std::size_t start = 0;
    while (start < record.size()) {
        std::size_t end = record.find('\n', start);
        end = end == std::string::npos ? record.size() : end + 1;
        std::string line = record.substr(start, end - start);
        if (line.starts_with("file\t")) {
            // file, fingerprint, size, time, name: the fourth field goes.
            std::size_t tab = 0;
            for (int i = 0; i < 3 && tab != std::string::npos; ++i) tab = line.find('\t', tab + 1);
            const std::size_t next = tab == std::string::npos ? tab : line.find('\t', tab + 1);
            if (next != std::string::npos) line = line.substr(0, tab + 1) + "T" + line.substr(next);
        }
        out += line;
        start = end;
    }
    return out;
}

inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> tree;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(folder).string();
        if (it->is_symlink()) {
            tree[name] = "-> " + std::filesystem::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            tree[name] = "<folder>";
        } else if (it->is_fifo()) {
            tree[name] = "<fifo>";
        } else if (it->is_socket()) {
            tree[name] = "<socket>";
        } else if (it->is_block_file() || it->is_character_file()) {
            tree[name] = "<device>";
        } else if (it->path().filename() == ".castep-prep") {
            tree[name] = without_times(read_file(it->path()));
        } else {
            tree[name] = read_file(it->path());
        }
    }
    return tree;
}

}  // namespace test_support
