#include "WholeFile.h"

#include "file.h"

namespace casegen {

WholeWrite WriteWhole(const std::string& path, const std::function<bool(std::FILE*)>& body) {
    formats::ReplacingFile out;
    if (!out.open(path)) return {false, out.cause()};
    if (!body(out.get())) {
        // The stream's own error, when it has one, says more than the body's false.
        WholeWrite failed{true, out.close_stream() ? "write failed" : out.cause()};
        out.discard();
        return failed;
    }
    return {true, out.commit() ? std::string() : out.cause()};
}

}  // namespace casegen
