// The check of a compiled help file (.chm) that runs before the help library
// opens it.  The library trusts the file's own fields: a chunk size from the
// directory header is allocated as it stands (gigabytes from a damaged
// 4-byte field), a listing chunk whose "next" link points back at itself or
// an index chunk that points at itself is walked for ever, and an entry that
// runs past its chunk is read past the buffer.  A help file is outside input
// like any other, so its headers and directory are checked against the file's
// size and against each other first; a file that fails is shown as damaged.
#pragma once

#include <string>

namespace platform {

// True when the file's headers, directory chunks, directory entries and the
// tables of its compressed section lie within the file and agree with each
// other, read as the help library reads them (its 32-bit arithmetic, its
// buffers, its name look-up), and every compressed block decodes within the
// library's buffers, so that the library can open and walk it, and read
// every object, without unbounded loops or allocations.  False for a missing
// or unreadable file too.
bool HelpFileLayoutIsSound(const std::string& path);

}  // namespace platform
