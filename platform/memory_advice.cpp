#include "platform/memory_advice.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

}  // namespace

void AdviseLargePages(void* data, std::size_t bytes) {
    // Only whole large pages inside the buffer: the advice must not reach memory beyond it.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
    if (data == nullptr || last <= first) {
        return;
    }
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void FillBufferFree::operator()(char* data) const {
    if (mapped > 0) {
        ::munmap(data, mapped);
    } else {
        std::free(data);
    }
}

FillBuffer AllocateFillBuffer(std::size_t bytes) {
    // Below this a large page costs more to clear than the small pages it saves faulting in.
    constexpr std::size_t kLargePageWorth = std::size_t{512} << 10;
    if (bytes < kLargePageWorth) {
        return FillBuffer(static_cast<char*>(std::malloc(bytes == 0 ? 1 : bytes)));
    }
    if (bytes > std::numeric_limits<std::size_t>::max() / 2 - kLargePage) {
        return nullptr;
    }
    // Mapped one large page longer than needed, then cut to the large pages inside: a range
    // of the heap may already hold small pages, which the advice does not replace.
    const std::size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    const std::size_t span = rounded + kLargePage;
    void* mapping =
        ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    if (first > begin) {
        ::munmap(mapping, first - begin);
    }
    if (begin + span > first + rounded) {
        ::munmap(reinterpret_cast<void*>(first + rounded), begin + span - first - rounded);
    }
    ::madvise(reinterpret_cast<void*>(first), rounded, MADV_HUGEPAGE);
    return FillBuffer(reinterpret_cast<char*>(first), FillBufferFree{rounded});
}

void KeepFreedMemory() {
    // Blocks up to the largest size glibc serves from its heap come from the heap (a mapping of
    // its own is unmapped when freed), and the top of the heap is never trimmed.
    constexpr int kLargestHeapBlock = 32 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    ::mallopt(M_TOP_PAD, 16 << 20);
}

void GrowHeapInLargePages() {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) {
        return;
    }
    // The heap's next growth is moved to start one page below a large-page boundary: the
    // allocator writes its first header there, on a small page, and leaves the range above
    // untouched until the advice is given. (The allocator takes a break moved by others as
    // its own heap's next start.)
    const auto current = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    constexpr std::uintptr_t kSmallPage = 4096;
    std::uintptr_t boundary = (current + kLargePage - 1) & ~(kLargePage - 1);
    if (boundary - current < kSmallPage) {
        boundary += kLargePage;
    }
    if (current == static_cast<std::uintptr_t>(-1) ||
        ::sbrk(static_cast<intptr_t>(boundary - kSmallPage - current)) ==
            reinterpret_cast<void*>(-1)) {
        return;
    }
    // A block larger than the heap's free top, so that the heap must grow for it, and long
    // enough that the header of the space left after it lies far up: a large page range with
    // one small page touched in it stays small pages, and the heap's first 14 MiB (where any
    // buffer aligned to a large page lands too) must stay untouched until the advice is given.
    // The block stays below KeepFreedMemory's limit for heap blocks.
    constexpr std::size_t kUntouchedRun = std::size_t{14} << 20;
    const std::size_t freeTop = ::mallinfo2().keepcost;
    void* volatile block = std::malloc(freeTop + kUntouchedRun);
    const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (block != nullptr && top >= boundary + kLargePage) {
        ::madvise(reinterpret_cast<void*>(boundary), (top - boundary) & ~(kLargePage - 1),
                  MADV_HUGEPAGE);
    }
    std::free(block);
}

}  // namespace platform
