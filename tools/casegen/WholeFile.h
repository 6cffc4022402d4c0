// Files casegen writes whole or not at all: the bytes go to a temporary file
// beside the target, which replaces the target only when every byte is
// written, so that a failed run never leaves a partial file in the place of
// a good one from an earlier run. A set of files that belong together (a
// shapefile and its companions) is written the same way, in a scratch folder
// beside the targets.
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

// A set of files made by a writer that names them itself: the writer puts
// them in a scratch folder beside their targets ("." + name + ".XXXXXX"),
// and they move over their namesakes beside the folder only once the writer
// is done and every one is synced. Until then, and after any failure, the
// targets keep what they held; the scratch folder never stays.
class WholeSet {
public:
    WholeSet() = default;
    ~WholeSet();
    WholeSet(const WholeSet&) = delete;
    WholeSet& operator=(const WholeSet&) = delete;

    // Makes the scratch folder beside `target`, a path of the set; false,
    // with the cause, when it cannot.
    bool open(const std::string& target);
    // Where the writer makes the file of the set that `target` names.
    std::string inside(const std::string& target) const;
    // Syncs every file of the scratch folder and moves it over its target,
    // then removes the folder. False, with the cause, when a file cannot be
    // synced or a target is a directory (nothing has moved then), or when a
    // move fails.
    bool commit();
    // Gives the set up: the folder and what it holds are removed.
    void discard();
    // Why open() or commit() failed.
    const std::string& cause() const { return cause_; }

private:
    bool fail(std::string cause);
    std::string folder_;  // the scratch folder; empty when none
    std::string place_;   // the folder of the targets
    std::string cause_;
};

}  // namespace casegen
