// Files of the suite's formats: an owning FILE* handle, an opener for the
// files a program writes, and an opener for the files it reads that takes
// regular files only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace formats {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f) std::fclose(f);
    }
};
// Closes its file when it goes out of scope; call close_file() where the
// result of the close matters (files being written).
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// fopen(path, mode), null when it fails or when path names a directory.
FilePtr open_file(const std::string& path, const char* mode);

// Whether a reader takes a pipe (a FIFO, or standard input fed by one)
// besides regular files. The programs of a case read only files of the case;
// the converters, run by hand on single files, may be fed through a pipe.
enum class Pipes { Refused, Accepted };

// Opens an existing file for reading. Refuses, without blocking and without
// reading a byte, what is not a regular file: a directory, a device (/dev/zero
// never ends), a socket, and a FIFO or pipe unless `pipes` accepts them.
// Null on failure, with the cause in `why` (the system's text, or "not a
// regular file (a directory)").
FilePtr open_input(const std::string& path, std::string& why, Pipes pipes = Pipes::Refused);

// Closes the file and reports whether everything written reached it.
bool close_file(FilePtr& f);

// True when path names an existing directory.
bool is_directory(const std::string& path);

// Size in bytes of the regular file behind f; -1 when it cannot be told
// (a pipe, a terminal).
long long file_size(std::FILE* f);

// The system's text of an error number (strerror).
std::string error_text(int err);

// The longest text line any reader takes, line end included: far above any
// line of the suite's files (a 2D ASCII row of a million cells on one line
// is 10 MB), so that a file without line ends (a binary file given as text)
// is refused before it fills the memory.
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 24;  // 16777216 characters

// "line <n> is longer than 16777216 characters".
std::string over_long_line(std::size_t line);

// Lets a write past the file-size limit (`ulimit -f`) fail with EFBIG ("File
// too large") instead of killing the process by SIGXFSZ, which would leave no
// message and a temporary file behind: the write then takes the program's
// write-failure path. Every program's main calls it first.
void ignore_file_size_signal();

}  // namespace formats

namespace formats {

// Whether a ReplacingFile waits, before it replaces its target, until its
// bytes are on the disk (fsync). Either way the target is replaced whole or
// not at all whatever befalls the program; the wait also keeps a new file
// whole across a crash of the machine itself, at the cost of a disk wait per
// file (on a network file system, much longer than the write).
enum class Sync { ToDisk, None };

// A file written whole or not at all. The bytes go to a temporary file in
// the target's folder ("." + name + ".XXXXXX"), which replaces the target
// only once every byte is written, synced (unless Sync::None) and closed;
// until then, and after any failure, the target keeps what it held and the
// temporary file is removed. The new file takes the mode of the file it
// replaces (a new one: 0666 less the umask). A target that exists and is not
// a regular file (a device such as /dev/null, a pipe) is written directly; a
// symbolic link to a regular file keeps the link and replaces the file it
// names.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file and opens it for writing; false, with the
    // cause, when it cannot.
    bool open(const std::string& target, Sync sync = Sync::ToDisk);
    // The stream to write to; null when not open.
    std::FILE* get() const { return file_.get(); }
    // Where the bytes go until commit(): for a writer that creates the file
    // itself, after close_stream().
    const std::string& temp_path() const { return temp_; }
    // Closes the stream now (the file stays to be committed); false, with
    // the cause, when a write or the close failed.
    bool close_stream();
    // Closes and syncs the file (unless Sync::None) and moves it over the
    // target; false, with the cause, when a write, the close, the sync or
    // the move failed (the target is then untouched).
    bool commit();
    // Gives the file up: the target is untouched.
    void discard();
    // Why open() or commit() failed ("write failed: No space left on device").
    const std::string& cause() const { return cause_; }
    // The system's error number of that failure (EIO where the system gave
    // none; 0 after success).
    int error() const { return error_; }

private:
    bool fail(int err, std::string cause);
    FilePtr file_;
    std::string target_;  // the file replaced
    std::string temp_;    // the file written
    bool direct_ = false;
    bool sync_ = true;
    bool failed_ = false;
    int error_ = 0;
    std::string cause_;
};

}  // namespace formats
