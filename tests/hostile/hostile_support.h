// Building hostile messages in memory and on disk, and running a piece of work in a child
// process with its peak memory measured.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/mime_encode.h"
#include "datasource/buffer_data_source.h"
#include "tools/run_dump.h"

namespace hostile {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

inline std::filesystem::path Fixture(std::string_view name) {
    return std::filesystem::path(QUORLEN_TEST_DATA) / "hostile" / name;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out.append(piece);
    }
    return out;
}

// The head of a multipart/mixed message with the given boundary, up to its blank line.
inline std::string MultipartHead(std::string_view boundary) {
    return "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" +
           std::string(boundary) + "\"\r\n\r\n";
}

// A MIME codec that has scanned its own copy of the text.
struct Scanned {
    explicit Scanned(std::string text)
        : bytes(std::move(text)),
          source(bytes.data(), static_cast<int32_t>(bytes.size())),
          result(codec.ScanSource(&source)) {}

    int32_t ListLength() const {
        int32_t n = 0;
        for (const MimePart* record = codec.parts; record != nullptr; record = record->next) {
            ++n;
        }
        return n;
    }

    std::string bytes;
    CKV_BufferDataSource source;
    CKV_MimeEncode codec;
    int32_t result;
};

// A temporary folder removed with everything in it.
using ScratchDir = dump_test::TempDir;

// How a child process ended.
struct ChildRun {
    bool exited = false;
    int exitCode = -1;
    bool killed = false;  // ran past its time and was ended
    long peakKilobytes = 0;
    double seconds = 0;
};

// Runs `work` in a child process (its answer is the exit code) and waits at most `seconds`.
// The peak resident memory of the child is taken from wait4.
inline ChildRun RunInChild(const std::function<int()>& work, double seconds) {
    ChildRun run;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(work());
    }
    if (pid < 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t reaped = wait4(pid, &status, WNOHANG, &usage);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (reaped == pid) {
            break;
        }
        if (run.seconds > seconds && !run.killed) {
            kill(pid, SIGKILL);
            run.killed = true;
        }
        usleep(2000);
    }
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

// Runs quorlen-dump with the given arguments, its output thrown away; answers its exit code,
// or -1 when it did not exit by itself.
inline ChildRun RunDump(const std::vector<std::string>& arguments, double seconds) {
    return RunInChild(
        [&arguments] {
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(QUORLEN_DUMP_PATH));
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            if (freopen("/dev/null", "w", stdout) == nullptr ||
                freopen("/dev/null", "w", stderr) == nullptr) {
                return 126;
            }
            execv(QUORLEN_DUMP_PATH, argv.data());
            return 127;
        },
        seconds);
}

}  // namespace hostile
