// Handling one tile on a worker of the converter roads: a tile whose read or
// conversion throws (out of memory, say) fails alone, with its reason, and
// the worker goes on to the next tile. Every such failure reads
// "cannot read <file>: <reason>".
#pragma once

#include <functional>
#include <string>

// Test seam: called with a tile's path on the worker about to handle it; null
// in the program. A test sets it before a conversion starts (and back to null
// after) to make one tile's read throw as a read of real data may.
extern void (*BeforeTileRead)(const std::string& path);

// Calls the seam, then handle(). False, with the reason in `error`, when
// either throws; otherwise true (whatever handle() gave is the caller's).
bool HandleTileCaught(const std::string& path, const std::function<void()>& handle, std::string& error);

// "cannot read <path>: <reason>" from a reader's message, which may name the
// file already ("cannot read <path>: <reason>", "<path>: <reason>" or
// "<reason>: <path>").
std::string TileReadFailure(const std::string& path, const std::string& message);
