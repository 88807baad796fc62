#include "foundation/shared_threads.h"

#include <algorithm>

namespace quorlen {

namespace {

thread_local SharedThreads* memberOf = nullptr;

}  // namespace

SharedThreads::Membership::Membership(SharedThreads& set) : previous_(memberOf) {
    memberOf = &set;
}

SharedThreads::Membership::~Membership() {
    memberOf = previous_;
}

SharedThreads* SharedThreads::OfThisThread() {
    return memberOf;
}

void SharedThreads::Post(Offer& offer) {
    {
        const std::lock_guard lock(mutex_);
        offers_.push_back(&offer);
    }
    Notify();
}

void SharedThreads::Withdraw(Offer& offer) {
    std::unique_lock lock(mutex_);
    std::erase(offers_, &offer);
    withdrawn_.wait(lock, [&] { return offer.helpers_ == 0; });
}

void SharedThreads::Notify() {
    bool sleepers = false;
    {
        const std::lock_guard lock(mutex_);
        ++generation_;
        sleepers = waiting_ > 0;
    }
    if (sleepers) {
        wake_.notify_all();
    }
}

bool SharedThreads::HelpLocked(std::unique_lock<std::mutex>& lock) {
    bool ran = false;
    // The list may change while a piece runs unlocked; an offer passed over is found on the
    // next call, which a caller that ran something makes.
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        Offer* offer = offers_[i];
        ++offer->helpers_;
        lock.unlock();
        while (offer->RunPiece()) {
            ran = true;
        }
        lock.lock();
        if (--offer->helpers_ == 0) {
            withdrawn_.notify_all();
        }
    }
    return ran;
}

}  // namespace quorlen
