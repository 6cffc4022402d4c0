/*
 * Opens files for reading and writes files that replace a target, with POSIX checks and
 * errno-based messages. The readers refuse directories. open_input also refuses anything but
 * regular files or, when allowed, pipes, and it puts the reason in a caller's string.
 * ReplacingFile writes into a hidden temporary file in the target's folder and renames it over the
 * target in commit. Targets that exist but are not regular files, and dangling symlinks, are
 * written in place instead. Call open first, then commit or discard; the destructor discards, and
 * a failure records its errno and cause in members.
 */
#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace formats {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

}  // namespace

// The result is null if fopen fails, and it is closed and nulled if the opened path is a
// directory.
FilePtr open_file(const std::string& path, const char* mode) {
    FilePtr f(std::fopen(path.c_str(), mode));
    if (!f) return f;
    struct stat st {};
    if (fstat(fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) f.reset();
    return f;
}

FilePtr open_input(const std::string& path, std::string& why, Pipes pipes) {
    why.clear();
    struct stat st {};
    if (pipes == Pipes::Accepted && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // A pipe waits for its writer, as fopen opens it.
        FilePtr f(std::fopen(path.c_str(), "rb"));
        if (!f) why = error_text(errno);
        return f;
    }
    // Non-blocking: opening a FIFO without a writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = error_text(errno);
        return nullptr;
    }
    if (fstat(fd, &st) != 0) {
        why = error_text(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) && !(S_ISFIFO(st.st_mode) && pipes == Pipes::Accepted)) {
        why = std::string("not a regular file (") + kind_of(st.st_mode) + ")";
        ::close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    // O_NONBLOCK was needed only to open a FIFO without a writer; clearing it makes later reads
    // block as usual.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FilePtr f(fdopen(fd, "rb"));
    if (!f) {
        why = error_text(errno);
        ::close(fd);
    }
    return f;
}

// A null stream counts as success. release hands the stream to fclose, so the owner does not close
// it a second time.
bool close_file(FilePtr& f) {
    if (!f) return true;
    const bool ok = !std::ferror(f.get());
    const bool closed = std::fclose(f.release()) == 0;
    return ok && closed;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long long file_size(std::FILE* f) {
    struct stat st {};
    // Returns -1 for a null stream, a failed fstat or anything that is not a regular file.
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

std::string error_text(int err) { return std::strerror(err); }

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

std::string over_long_line(std::size_t line) {
    return "line " + std::to_string(line) + " is longer than " + std::to_string(kMaxLineLength) + " characters";
}

}  // namespace formats

namespace formats {

namespace {

namespace fs = std::filesystem;

mode_t new_file_mode() {
    // umask can only be read by setting it, so it is set and then restored. For example, a mask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::fail(int err, std::string cause) {
    failed_ = true;
    // An errno of 0 becomes EIO, so error_ is nonzero after any failure.
    error_ = err != 0 ? err : EIO;
    cause_ = std::move(cause);
    return false;
}

bool ReplacingFile::open(const std::string& target, Sync sync) {
    discard();
    sync_ = sync == Sync::ToDisk;
    failed_ = false;
    error_ = 0;
    cause_.clear();
    target_ = target;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR, "not a regular file (a directory)");
    struct stat link {};
    // stat fails but lstat succeeds only for a symlink whose target is missing; fopen then writes
    // through the link.
    const bool dangling = !exists && ::lstat(target.c_str(), &link) == 0;
    direct_ = (exists && !S_ISREG(st.st_mode)) || dangling;
    if (direct_) {
        temp_ = target;
        file_.reset(std::fopen(target.c_str(), "w"));
        const int err = errno;
        return file_ ? true : fail(err, "cannot open: " + error_text(err));
    }
    std::error_code ec;
    if (exists) {
        // canonical resolves symlinks, so the rename replaces the file a link points to rather
        // than the link itself. On error, the given path is kept.
        const fs::path real = fs::canonical(target, ec);
        if (!ec) target_ = real.string();
    }
    const fs::path place(target_);
    const fs::path folder = place.parent_path();
    // For example, "out/a.bin" gives "out/.a.bin.XXXXXX"; mkstemp fills in the Xs inside temp_'s
    // own buffer.
    temp_ = (folder / ("." + place.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp_.data());
    if (fd < 0) {
        const int err = errno;
        temp_.clear();
        return fail(err, "cannot create a file in " + (folder.empty() ? std::string(".") : folder.string()) + ": " +
                             error_text(err));
    }
    ::fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode());
    file_.reset(::fdopen(fd, "w"));
    if (!file_) {
        const int err = errno;
        ::close(fd);
        return fail(err, "cannot open: " + error_text(err));
    }
    return true;
}

bool ReplacingFile::close_stream() {
    if (!file_) return !failed_;
    std::FILE* f = file_.get();
    // errno is saved after each step because the next call may overwrite it. All steps run, so the
    // stream is always closed, and the first step that failed is the one reported.
    const bool written = std::fflush(f) == 0 && !std::ferror(f);
    const int write_errno = errno;
    const bool synced = direct_ || !sync_ || ::fsync(fileno(f)) == 0;
    const int sync_errno = errno;
    const bool closed = std::fclose(file_.release()) == 0;
    const int close_errno = errno;
    if (!written) return fail(write_errno, "write failed: " + error_text(write_errno));
    if (!synced) return fail(sync_errno, "write failed: " + error_text(sync_errno));
    if (!closed) return fail(close_errno, "write failed: " + error_text(close_errno));
    return true;
}

// Returns false when open never succeeded or the last commit or discard already ended the file.
bool ReplacingFile::commit() {
    if (temp_.empty()) return false;
    // Closing the stream here syncs all that was written to the file.
    const bool closes_stream = file_ != nullptr;
    if (!close_stream()) {
        discard();
        return false;
    }
    if (direct_) {
        temp_.clear();
        return true;
    }
    // A writer that created the file itself after close_stream(): sync what it wrote.
    if (const int fd = closes_stream || !sync_ ? -1 : ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const bool synced = ::fsync(fd) == 0;
        const int err = errno;
        ::close(fd);
        if (!synced) {
            discard();
            return fail(err, "write failed: " + error_text(err));
        }
    }
    // The temporary file sits in the target's folder, so the rename stays on one file system.
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        discard();
        return fail(err, "cannot replace " + target_ + ": " + error_text(err));
    }
    temp_.clear();
    return true;
}

void ReplacingFile::discard() {
    file_.reset();
    // In direct mode temp_ names the target itself, so it is not removed.
    if (!temp_.empty() && !direct_) std::remove(temp_.c_str());
    temp_.clear();
}

}  // namespace formats
