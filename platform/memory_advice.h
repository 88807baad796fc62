// Hints to the system about how a process uses its memory.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// Asks for large pages behind a large buffer that is about to be filled, which saves most of
// the cost of touching its pages for the first time. Only a hint: nothing changes when the
// system does not follow it.
void AdviseLargePages(void* data, std::size_t bytes);

// Frees what AllocateFillBuffer gave.
struct FillBufferFree {
    std::size_t mapped = 0;  // the bytes of a mapping of its own; 0 for heap memory
    void operator()(char* data) const;
};
using FillBuffer = std::unique_ptr<char[], FillBufferFree>;
// Room for at least `bytes` bytes (one for 0) that are about to be filled whole, such as a
// file read into memory. Room of half a megabyte or more is a mapping of its own on large pages
// (aligned and rounded up to them), whatever the heap's pages around it: touching it for the
// first time then costs one fault for each 2 MiB
// instead of one for each 4 KiB page, far more than the room rounded up takes. Null when memory
// runs out.
FillBuffer AllocateFillBuffer(std::size_t bytes);

// Keeps the memory a process frees for its own later use instead of handing it back to the
// system: a run over many messages then touches fresh pages only for its largest message, not
// for every message again.
void KeepFreedMemory();

// Lets the heap grow into large pages from here on: one fault (and one clearing of 2 MiB) in
// place of a fault for each 4 KiB page that is touched for the first time, which is most of
// the cost of reading a message of some hundred KiB. Worth it only for a process that is about
// to touch more than about 256 KiB of fresh heap; a call after the first does nothing. Only a
// hint: the heap stays as it is where the system cannot follow it. Call KeepFreedMemory first.
void GrowHeapInLargePages();

}  // namespace platform
