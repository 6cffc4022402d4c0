/*
 * Writes files whole through formats::ReplacingFile, and writes sets of files through a scratch
 * folder that mkdtemp makes beside their targets. WriteWhole hands the replacing file's stream to
 * the body, then either commits or discards the file. A WholeSet is used in order: open() makes
 * the folder, the writer creates files at inside() paths, and commit() syncs every regular file
 * before renaming any of them over its namesake in place_. discard(), which the destructor also
 * runs, removes the folder on every other path.
 */
#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "file.h"

namespace casegen {

namespace fs = std::filesystem;

WholeWrite WriteWhole(const std::string& path, const std::function<bool(std::FILE*)>& body) {
    formats::ReplacingFile out;
    // Only a failed open gives opened false; from here on, written() depends on the cause alone.
    if (!out.open(path)) return {false, out.cause()};
    if (!body(out.get())) {
        // The stream's own error, when it has one, says more than the body's false.
        WholeWrite failed{true, out.close_stream() ? "write failed" : out.cause()};
        out.discard();
        return failed;
    }
    return {true, out.commit() ? std::string() : out.cause()};
}

WholeSet::~WholeSet() { discard(); }

bool WholeSet::fail(std::string cause) {
    cause_ = std::move(cause);
    return false;
}

bool WholeSet::open(const std::string& target) {
    discard();
    cause_.clear();
    const fs::path at(target);
    // A bare name such as "out.shp" has no parent, so the folder is "./.out.shp.XXXXXX";
    // "runs/out.shp" gives "runs/.out.shp.XXXXXX".
    place_ = at.parent_path().empty() ? std::string(".") : at.parent_path().string();
    std::string folder = (fs::path(place_) / ("." + at.filename().string() + ".XXXXXX")).string();
    // mkdtemp writes its six generated characters into the string's own buffer, so after success
    // folder names the real folder.
    if (!::mkdtemp(folder.data()))
        return fail("cannot create a folder in " + place_ + ": " + formats::error_text(errno));
    folder_ = folder;
    return true;
}

std::string WholeSet::inside(const std::string& target) const {
    return (fs::path(folder_) / fs::path(target).filename()).string();
}

bool WholeSet::commit() {
    if (folder_.empty()) return false;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder_, ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    if (ec) return fail("cannot list " + folder_ + ": " + ec.message());
    std::sort(names.begin(), names.end());
    // Every file reaches the disk and every target can take its file before
    // the first one moves: a failure then leaves the whole earlier set.
    for (const std::string& name : names) {
        const std::string target = (fs::path(place_) / name).string();
        struct stat st {};
        // A missing target is fine; only an existing directory stops the commit, and it does so
        // before any file moves.
        if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return fail(target + ": not a regular file (a directory)");
        const std::string file = (fs::path(folder_) / name).string();
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(file + ": cannot open: " + formats::error_text(errno));
        const bool synced = ::fsync(fd) == 0;
        // errno is saved before close() can change it.
        const int err = errno;
        ::close(fd);
        if (!synced) return fail(file + ": write failed: " + formats::error_text(err));
    }
    for (const std::string& name : names) {
        const std::string target = (fs::path(place_) / name).string();
        // A failed rename returns at once: files already moved stay moved, and the rest stay in
        // the folder until discard() or the destructor removes it.
        if (std::rename((fs::path(folder_) / name).c_str(), target.c_str()) != 0)
            return fail("cannot replace " + target + ": " + formats::error_text(errno));
    }
    discard();
    return true;
}

void WholeSet::discard() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
}

}  // namespace casegen
