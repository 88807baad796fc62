// Hints to the system about how a process uses its memory.
#pragma once

#include <cstddef>

namespace platform {

// Asks for large pages behind a large buffer that is about to be filled, which saves most of
// the cost of touching its pages for the first time. Only a hint: nothing changes when the
// system does not follow it.
void AdviseLargePages(void* data, std::size_t bytes);

// Keeps the memory a process frees for its own later use instead of handing it back to the
// system: a run over many messages then touches fresh pages only for its largest message, not
// for every message again.
void KeepFreedMemory();

}  // namespace platform
