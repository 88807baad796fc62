/*
 * Counts finished and failed messages, redraws a throttled progress line on standard error and
 * words the closing summary. Count keeps the totals and Fail only the names, so a failure needs
 * both calls.
 */
#include "tools/batch_progress.h"

#include <unistd.h>

#include <cstdio>

namespace dump {

namespace {

// Often enough to look alive, seldom enough to cost nothing beside the messages.
constexpr auto kRedraw = std::chrono::milliseconds(200);

}  // namespace

BatchProgress::BatchProgress(bool shown)
    : shown_(shown), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void BatchProgress::Count(bool failed) {
    ++done_;
    if (failed) {
        ++failed_;
    }
    // Tested after counting, since the summary needs the totals even when no line is drawn.
    if (!shown_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // lastDraw_ begins at the start time, so a run shorter than 200 ms draws nothing.
    if (now - lastDraw_ >= kRedraw) {
        lastDraw_ = now;
        Draw();
    }
}

void BatchProgress::Fail(const std::string& name, const std::string& reason) {
    // Later failures lose their names but still count in failed_.
    if (failures_.size() < kNamesKept) {
        failures_.push_back(name + ": " + reason);
    }
}

void BatchProgress::Draw() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    // Returns to the first column and erases the line, so a shorter text leaves no remains.
    std::fprintf(stderr, "\r\033[K%llu messages, %.0f/s, %llu failed",
                 static_cast<unsigned long long>(done_), rate,
                 static_cast<unsigned long long>(failed_));
    std::fflush(stderr);
    drawn_ = true;
}

void BatchProgress::Clear() {
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}

std::string BatchProgress::Summary(uint64_t skipped) const {
    std::string text;
    if (failed_ > 0) {
        text = "quorlen-dump: " + std::to_string(failed_) + " of " + std::to_string(done_) +
               " messages failed";
        // With 12 failures and 10 names kept this reads ", the first 10:".
        text += failures_.size() < failed_
                    ? ", the first " + std::to_string(failures_.size()) + ":\n"
                    : ":\n";
        for (const std::string& failure : failures_) {
            text += "  " + failure + "\n";
        }
    }
    if (skipped > 0) {
        text += "quorlen-dump: " + std::to_string(skipped) +
                " files in the folders were not taken as messages (not .eml, .mbox or without "
                "an extension)\n";
    }
    return text;
}

}  // namespace dump
