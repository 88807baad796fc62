// The input file: what cannot be read twice is read into memory up to a bound, and refused past
// it with a reason that says so.
#include "tools/input_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/run_dump.h"

namespace {

// Feeds `bytes` into a pipe from a thread and opens its reading end as standard input would be.
struct PipeInput {
    explicit PipeInput(std::string bytes) {
        ::signal(SIGPIPE, SIG_IGN);  // the writer learns of a refusal from a failed write
        EXPECT_EQ(::pipe(ends), 0);
        writer = std::thread([this, bytes = std::move(bytes)] {
            std::string_view left(bytes);
            while (!left.empty()) {
                const ssize_t n = ::write(ends[1], left.data(), left.size());
                if (n <= 0) {
                    break;  // the reader has gone: a refusal stops reading
                }
                left.remove_prefix(static_cast<size_t>(n));
            }
            ::close(ends[1]);
        });
    }
    ~PipeInput() {
        ::close(ends[0]);
        writer.join();
    }
    std::string Argument() const { return "/proc/self/fd/" + std::to_string(ends[0]); }

    int ends[2] = {-1, -1};
    std::thread writer;
};

TEST(InputFileStream, APipeWithinTheBoundIsReadAndOneBeyondItIsRefused) {
    struct Case {
        size_t bytes;
        bool accepted;
    };
    constexpr size_t kBound = 100000;
    for (const Case c :
         {Case{0, true}, Case{kBound, true}, Case{kBound + 1, false}, Case{10 * kBound, false}}) {
        SCOPED_TRACE(c.bytes);
        PipeInput pipe(std::string(c.bytes, 'm'));
        dump::InputFile input(kBound);
        EXPECT_EQ(input.Open(pipe.Argument()), c.accepted);
        if (c.accepted) {
            // The document reads the memory copy, which holds every byte.
            EXPECT_EQ(quorlen::test::ReadWholeFile(
                          std::string(input.DocumentPath().begin(), input.DocumentPath().end()))
                          .size(),
                      c.bytes);
        } else {
            EXPECT_EQ(input.Reason(),
                      "not a regular file, and more than 100000 bytes long (the most read from a "
                      "pipe or a device); save it to a file first");
        }
    }
}

// A device that never ends is refused once the bound is read, not after 2 GiB.
TEST(InputFileStream, EndlessDeviceIsRefusedWithAClearMessage) {
    const quorlen::test::DumpResult result = quorlen::test::RunDump({"--tree", "/dev/zero"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "quorlen-dump: /dev/zero: not a regular file, and more than 256 MiB long (the most "
              "read from a pipe or a device); save it to a file first\n");
}

}  // namespace
