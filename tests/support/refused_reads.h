// Reads the system refuses, on demand: the test executables that link
// refused_reads.cpp (tests/CMakeLists.txt names them) are linked with
// --wrap=pread, so that every pread of the program's file layer comes here
// first.  Armed on a file, a pread of a descriptor open on it to read and
// write fails with the reason given, as on a network mount that cannot read
// a file it opened to write (rclone without a write cache, which answers
// such a read with an input/output error); a descriptor open only to read
// still reads, and every other read goes to the system.  Disarmed (the
// start), it only passes the reads on.
#pragma once

#include <string>

namespace testsupport {

// The reads of the file at path (the file standing there now, whatever
// name reaches it later) open to read and write fail with error.
void RefuseReadsOfWritable(const std::string& path, int error);
// Disarms the seam; true when a read was refused since it was armed.
bool StopRefusingReads();

}  // namespace testsupport
