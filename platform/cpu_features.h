// What the processor offers the vector forms of the decoders.
#pragma once

namespace platform {

// True when the processor has the instructions and the system keeps their registers. Read from
// what the system's loader found at start-up: asking the processor again (cpuid) traps into the
// hypervisor on a virtual machine, and the compiler's own check runs in every process at start.
bool CpuHasSsse3();
bool CpuHasAvx2();

}  // namespace platform
