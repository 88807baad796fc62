// The progress of a run over many messages: a line on standard error, rewritten in place while
// it is a terminal (messages done, rate, failures), and the summary of failures at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace dump {

class BatchProgress {
  public:
    // `shown`: whether the progress line is drawn (standard error is a terminal).
    explicit BatchProgress(bool shown);

    // One message done; `failed` when it could not be read or written.
    void Count(bool failed);
    // A message or file that failed, kept for the summary (the first few by name).
    void Fail(const std::string& name, const std::string& reason);
    uint64_t Done() const { return done_; }
    uint64_t Failed() const { return failed_; }

    // Clears the progress line, so that a report can be written to standard error.
    void Clear();
    // The summary line(s) after the run, empty when nothing failed; `skipped` files of the
    // folder walk that were not messages are named too.
    std::string Summary(uint64_t skipped) const;

  private:
    void Draw();

    static constexpr size_t kNamesKept = 10;
    bool shown_;
    bool drawn_ = false;
    uint64_t done_ = 0;
    uint64_t failed_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
    std::vector<std::string> failures_;
};

}  // namespace dump
