// Files casegen writes whole or not at all: the bytes go to a temporary file
// beside the target, which replaces the target only when every byte is
// written, so that a failed run never leaves a partial file in the place of
// a good one from an earlier run.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace casegen {

// How a whole-file write ended: written, or not with the cause ("write
// failed: No space left on device"), the target then keeping what it held.
struct WholeWrite {
    bool opened = false;  // the file could be started
    std::string cause;    // empty when the file is in place
    bool written() const { return opened && cause.empty(); }
};

// Writes `path` through `body`, which returns false when a write failed.
WholeWrite WriteWhole(const std::string& path, const std::function<bool(std::FILE*)>& body);

}  // namespace casegen
