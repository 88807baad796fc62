// Temporary folders and files for tests, removed with everything in them, and whole-file reads
// and writes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace quorlen::test {

// The path as the library's UTF-16 API takes it.
inline std::u16string WidePath(const std::filesystem::path& path) {
    return path.u16string();
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder (or under `parent`), removed with the
// object.
class TempDir {
  public:
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / "quorlen-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Path(std::string_view name) const { return path_ / name; }
    std::u16string WidePath(std::string_view name) const { return test::WidePath(Path(name)); }

    std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
        const std::filesystem::path file = Path(name);
        WriteWholeFile(file, bytes);
        return file;
    }
    std::string Read(std::string_view name) const { return ReadWholeFile(Path(name)); }

  private:
    std::filesystem::path path_;
};

// A file holding the given bytes, alone in a fresh temporary folder, removed with the object.
class TempFile {
  public:
    explicit TempFile(std::string_view bytes, std::string_view name = "message.eml")
        : path_(folder_.Write(name, bytes)) {}

    const std::filesystem::path& Path() const { return path_; }
    std::u16string WidePath() const { return test::WidePath(path_); }

  private:
    TempDir folder_;
    std::filesystem::path path_;
};

}  // namespace quorlen::test
