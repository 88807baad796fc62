// A set of threads that share their time: between the items of their own run they take the
// pieces of work a thread of the set has offered, so that one long item of a run (a message of
// hundreds of attachments) is spread over the threads already running rather than over threads
// started for it, which would outnumber the processors.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace quorlen {

class SharedThreads {
  public:
    // Work a thread has divided into pieces that any thread of its set may run.
    class Offer {
      public:
        virtual ~Offer() = default;
        // Runs one piece if one is ready now and answers true; false when none is. Must not
        // throw: the piece's own failure is the offer's to keep.
        virtual bool RunPiece() = 0;

      private:
        friend class SharedThreads;
        unsigned helpers_ = 0;  // threads inside RunPiece, under the set's lock
    };

    // Makes the calling thread a member of `set` for as long as it lives.
    class Membership {
      public:
        explicit Membership(SharedThreads& set);
        ~Membership();
        Membership(const Membership&) = delete;
        Membership& operator=(const Membership&) = delete;

      private:
        SharedThreads* previous_;
    };

    SharedThreads() = default;
    SharedThreads(const SharedThreads&) = delete;
    SharedThreads& operator=(const SharedThreads&) = delete;

    // The set the calling thread is a member of, or null.
    static SharedThreads* OfThisThread();

    // Offers `offer`'s pieces to the members until Withdraw.
    void Post(Offer& offer);
    // Takes the offer back once no member runs one of its pieces.
    void Withdraw(Offer& offer);
    // Wakes the members waiting in HelpUntil: an offer has a new piece ready.
    void Notify();

    // The set's lock, which a pool keeps its own state under so that HelpUntil can wait for it.
    std::mutex& Mutex() { return mutex_; }
    // With `lock` held on Mutex(): runs the offered pieces that are ready, then waits until
    // `done()` (called under the lock), running pieces as they come meanwhile.
    template <typename Done>
    void HelpUntil(std::unique_lock<std::mutex>& lock, Done done);
    // With or without Mutex() held: the pool's state changed; every waiting member looks again.
    void WakeAll() { wake_.notify_all(); }

  private:
    // With `lock` held: runs the ready pieces of each offer in turn; whether any ran.
    bool HelpLocked(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;       // members waiting in HelpUntil
    std::condition_variable withdrawn_;  // an offer's last helper left it
    std::vector<Offer*> offers_;
    std::size_t generation_ = 0;  // counts Notify calls
    std::size_t waiting_ = 0;     // members asleep in HelpUntil
};

template <typename Done>
void SharedThreads::HelpUntil(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
        const std::size_t seen = generation_;
        if (HelpLocked(lock)) {
            continue;
        }
        if (done()) {
            return;
        }
        ++waiting_;
        wake_.wait(lock, [&] { return generation_ != seen || done(); });
        --waiting_;
    }
}

}  // namespace quorlen
