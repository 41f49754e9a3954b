// The floor: a master that writes a request of fixed size and reads a reply
// of fixed size with plain blocking write() and read() over a pseudo-terminal
// pair, against a responder thread that does the same. Nothing is checked.
#ifndef SNPXBENCH_FLOORLINE_H
#define SNPXBENCH_FLOORLINE_H

#include "measure.h"

// `kind` names the run in the system call trace. False when no pty opens.
bool runFloor(const char *kind, int transactions, int requestBytes, int replyBytes, Span *out);

// A new raw pseudo-terminal pair: *device is the serial-port end a master
// opens, *responder the other; both blocking. False when none opens.
bool openRawPty(int *responder, int *device);

// Blocking loops over read() and write(); false on end of file or an error.
bool readExactly(int fd, char *into, int n);
bool writeExactly(int fd, const char *from, int n);

#endif
