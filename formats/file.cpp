#include "file.h"

#include <sys/stat.h>

namespace formats {

FilePtr open_file(const std::string& path, const char* mode) {
    FilePtr f(std::fopen(path.c_str(), mode));
    if (!f) return f;
    struct stat st {};
    if (fstat(fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) f.reset();
    return f;
}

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
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace formats
