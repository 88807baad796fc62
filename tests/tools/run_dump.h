// Runs quorlen-dump as a separate process and collects what it printed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dump_test {

struct DumpResult {
    int exitStatus = -1;  // -1 when the process did not exit normally (a crash)
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh temporary folder, removed with the object.
class TempDir {
  public:
    TempDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "quorlen-dump-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        path_ = mkdtemp(buffer.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// What the tool reads as standard input: nothing (/dev/null), a file, or bytes through a pipe.
struct StandardInput {
    enum class Kind { Null, File, Pipe };
    Kind kind = Kind::Null;
    std::string text;  // the file's path, or the bytes sent down the pipe

    static StandardInput FromFile(std::string path) { return {Kind::File, std::move(path)}; }
    static StandardInput FromPipe(std::string bytes) { return {Kind::Pipe, std::move(bytes)}; }
};

// Runs the tool with the given arguments under LC_ALL=en_US.UTF-8.
inline DumpResult RunDump(const std::vector<std::string>& args, const StandardInput& input = {}) {
    TempDir capture;
    std::filesystem::path outPath = capture.Path() / "out";
    std::filesystem::path errPath = capture.Path() / "err";
    std::vector<char*> argv;
    std::string program = QUORLEN_DUMP_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (input.kind == StandardInput::Kind::Pipe && pipe(pipeEnds) != 0) {
        return {};
    }
    pid_t child = fork();
    if (child == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = input.kind == StandardInput::Kind::Pipe   ? pipeEnds[0]
                 : input.kind == StandardInput::Kind::File ? open(input.text.c_str(), O_RDONLY)
                                                           : open("/dev/null", O_RDONLY);
        if (pipeEnds[1] >= 0) {
            close(pipeEnds[1]);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("LC_ALL", "en_US.UTF-8", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pipeEnds[1] >= 0) {
        close(pipeEnds[0]);
        std::signal(SIGPIPE, SIG_IGN);  // a tool that stops reading ends the writing, not the test
        std::string_view left = input.text;
        while (!left.empty()) {
            const ssize_t written = write(pipeEnds[1], left.data(), left.size());
            if (written <= 0) {
                break;
            }
            left.remove_prefix(static_cast<size_t>(written));
        }
        close(pipeEnds[1]);
    }
    DumpResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

inline std::string TestData(const std::string& relative) {
    return std::string(QUORLEN_TEST_DATA) + "/" + relative;
}

}  // namespace dump_test
