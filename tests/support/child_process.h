// Waiting for a child process within a time limit, with its peak memory measured.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace quorlen::test {

// The sanitizers slow a process down and keep freed memory in quarantine for a while: bounds on
// a child's time and memory allow for them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// How a child process ended.
struct ChildEnd {
    int exitStatus = -1;  // -1 when it did not exit by itself (a crash, a signal, a kill)
    bool killed = false;  // ran past its time and was ended
    long peakKilobytes = 0;
    double seconds = 0;
};

// Waits for `pid`, ending it once it runs past `seconds` (0: waits as long as it takes).
inline ChildEnd WaitForChild(pid_t pid, double seconds) {
    ChildEnd end;
    if (pid <= 0) {
        return end;
    }
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t reaped = wait4(pid, &status, WNOHANG, &usage);
        end.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (reaped == pid || reaped < 0) {
            break;
        }
        if (seconds > 0 && end.seconds > seconds && !end.killed) {
            kill(pid, SIGKILL);
            end.killed = true;
        }
        usleep(2000);
    }
    end.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.peakKilobytes = usage.ru_maxrss;
    return end;
}

// Runs `work` in a child process (its answer is the exit status) within `seconds`.
inline ChildEnd RunInChild(const std::function<int()>& work, double seconds) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(work());
    }
    return WaitForChild(pid, seconds);
}

}  // namespace quorlen::test
