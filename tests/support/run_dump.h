// Runs quorlen-dump as a separate process under LC_ALL=en_US.UTF-8 and collects what it printed,
// how it ended, how long it took and its peak memory.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_files.h"

extern char** environ;

namespace quorlen::test {

struct DumpOptions {
    std::optional<std::string> input;      // standard input; /dev/null when there is none
    bool inputThroughPipe = false;         // the input goes down a pipe instead of from a file
    std::optional<std::string> inputFile;  // standard input redirected from this file
    double seconds = 0;                    // the run is ended past this time; 0: no limit
    uint64_t fileBytes = 0;  // largest file the tool may write (a write beyond fails); 0: no limit
    bool keepOutput = true;  // false: standard output and error are thrown away
    std::vector<std::string> environment;  // NAME=VALUE entries added to the child's
};

// Standard input for a run, as the options that give it.
struct StandardInput {
    static DumpOptions FromFile(std::string path) {
        DumpOptions options;
        options.inputFile = std::move(path);
        return options;
    }
    static DumpOptions FromPipe(std::string bytes) {
        DumpOptions options;
        options.input = std::move(bytes);
        options.inputThroughPipe = true;
        return options;
    }
};

struct DumpResult : ChildEnd {
    std::string out;
    std::string err;
};

namespace dump_detail {

// The environment of this process with LC_ALL set, built before the fork so that the child
// only calls what is safe between fork and exec.
inline std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).substr(0, 7) != "LC_ALL=") {
            entries.emplace_back(*entry);
        }
    }
    entries.emplace_back("LC_ALL=en_US.UTF-8");
    return entries;
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace dump_detail

inline DumpResult RunDump(const std::vector<std::string>& args, const DumpOptions& options = {}) {
    TempDir capture;
    const bool piped = options.input && options.inputThroughPipe;
    const std::string inPath = options.inputFile ? *options.inputFile
                               : options.input && !piped
                                   ? capture.Write("in", *options.input).string()
                                   : std::string("/dev/null");
    int pipeEnds[2] = {-1, -1};
    if (piped && pipe(pipeEnds) != 0) {
        return {};
    }
    const std::string outPath = options.keepOutput ? capture.Path("out").string() : "/dev/null";
    const std::string errPath = options.keepOutput ? capture.Path("err").string() : "/dev/null";
    std::vector<std::string> argTexts{QUORLEN_DUMP_PATH};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = dump_detail::ChildEnvironment();
    envTexts.insert(envTexts.end(), options.environment.begin(), options.environment.end());
    const std::vector<char*> argv = dump_detail::Pointers(argTexts);
    const std::vector<char*> envp = dump_detail::Pointers(envTexts);

    const pid_t child = fork();
    if (child == 0) {
        const int in = piped ? pipeEnds[0] : open(inPath.c_str(), O_RDONLY);
        if (piped) {
            close(pipeEnds[1]);
        }
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(126);
        }
        if (options.fileBytes != 0) {
            // The write that crosses the limit fails instead of ending the process.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{options.fileBytes, options.fileBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (piped) {
        close(pipeEnds[0]);
        signal(SIGPIPE, SIG_IGN);  // a tool that stops reading ends the writing, not the test
        std::string_view left = *options.input;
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
    static_cast<ChildEnd&>(result) = WaitForChild(child, options.seconds);
    if (options.keepOutput) {
        result.out = ReadWholeFile(outPath);
        result.err = ReadWholeFile(errPath);
    }
    return result;
}

inline std::string TestData(const std::string& relative) {
    return std::string(QUORLEN_TEST_DATA) + "/" + relative;
}

}  // namespace quorlen::test
