#include "threads/wait_policy.h"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace surge {

namespace {

// Whether a library is preloaded: LD_PRELOAD names one now, or did when the
// program started (/proc/self/environ keeps the environment it was started
// with; a tool's library may take the variable out as it loads, so that
// the programs the tool's program starts are not traced).
bool library_preloaded() {
    const char* now = std::getenv("LD_PRELOAD");
    if (now != nullptr && *now != '\0') return true;
    std::ifstream started("/proc/self/environ", std::ios::binary);
    for (std::string entry; std::getline(started, entry, '\0');)
        if (entry.starts_with("LD_PRELOAD=") && entry.size() > 11) return true;
    return false;
}

// Whether /proc/self/exe is the file this program was loaded from. It is
// not when a tool loads the program itself (valgrind runs it inside its own
// executable, the dynamic loader when started by hand): running
// /proc/self/exe again would then run the tool with the program's
// arguments. The program's file is the one mapped at its program headers.
bool exe_is_the_program() {
    std::uintptr_t headers = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            *static_cast<std::uintptr_t*>(out) = reinterpret_cast<std::uintptr_t>(info->dlpi_phdr);
            return 1;  // the first object is the program
        },
        &headers);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // "<from>-<to> <perms> <offset> <device> <inode>   <path>"
        unsigned long long from = 0, to = 0;
        int path_at = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &from, &to, &path_at) != 2 || path_at == 0)
            continue;
        if (headers < from || headers >= to) continue;
        // Compared as files (device and inode), each reached by its path, so
        // that a layered file system shows both alike.
        struct stat exe {
        }, mapped{};
        return stat("/proc/self/exe", &exe) == 0 && stat(line.c_str() + path_at, &mapped) == 0 &&
               exe.st_dev == mapped.st_dev && exe.st_ino == mapped.st_ino;
    }
    return false;
}

}  // namespace

void choose_thread_waiting(char** argv) {
    if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
    if (library_preloaded() || !exe_is_the_program()) return;
    if (setenv("GOMP_SPINCOUNT", kDefaultSpinCount, 0) != 0) return;
    execv("/proc/self/exe", argv);
    // Not run again (no /proc): the run goes on with the runtime's default.
}

}  // namespace surge
