/* Control of the portable global allocator, for tests and benchmarks of the native build:
   counts of blocks taken and given back, and a fault that makes the k-th allocation fail.
   The allocator lives in its own shared library, as KERNEL32 does on Windows, so that the
   extender and the test host see one and the same instance. */
#ifndef ZORBEL_PORTABLE_MEMORY_H
#define ZORBEL_PORTABLE_MEMORY_H

#include <cstdint>

extern "C" {
/* Sets every counter to zero and clears any planned fault. */
void PortableMemoryReset(void);
/* Guard bytes around each block (the default), or none (0): a benchmark that counts the
   pages a call touches turns them off. Only while no block is outstanding (else the process
   stops); not cleared by PortableMemoryReset. */
void PortableSetGuardBytes(int On);
/* The k-th GlobalAlloc from now (1 = the next one) returns null; 0 plans no fault. */
void PortableFailAllocationAt(int32_t k);
/* Requests for more than Bytes bytes return null, as on a machine that has no more
   (0: only sizes no process can hold are refused). Cleared by PortableMemoryReset. */
void PortableSetAllocationLimit(uint32_t Bytes);
/* Blocks handed out, blocks given back, and the sizes asked for, since the last reset. */
int32_t PortableAllocationCount(void);
int32_t PortableReleaseCount(void);
/* Blocks handed out and not given back since the last reset. */
int32_t PortableBlocksOutstanding(void);
/* Size requested by the most recent successful GlobalAlloc. */
uint32_t PortableLastAllocationSize(void);
}

#endif
