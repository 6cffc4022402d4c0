// Files of the suite's formats: an owning FILE* handle, and an opener that
// refuses a path naming a directory (the C library opens a directory for
// reading and then reads it as an empty file).
#pragma once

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

// Closes the file and reports whether everything written reached it.
bool close_file(FilePtr& f);

// True when path names an existing directory.
bool is_directory(const std::string& path);

// Size in bytes of the regular file behind f; -1 when it cannot be told
// (a pipe, a terminal).
long long file_size(std::FILE* f);

}  // namespace formats
