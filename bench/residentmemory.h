// The bench process's resident memory, as the kernel counts it.
#ifndef SNPXBENCH_RESIDENTMEMORY_H
#define SNPXBENCH_RESIDENTMEMORY_H

// VmRSS of this process in MB; -1 where /proc cannot say.
double residentMb();

#endif
