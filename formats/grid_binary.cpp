/*
 * Reads and writes 2D Binary grids. The 28-byte header passes through a byte buffer filled field
 * by field with put/get, so the file's layout does not hang on the struct's padding.
 * BinaryGridReader::open checks the header, and the file's length when it can be told, before any
 * value is read. read_row and read_values then take values in file order, and values_read_ keeps
 * the place for messages. BinaryGridWriter keeps a sticky ok_ flag across its writes, and close()
 * commits the ReplacingFile only when all of them succeeded; otherwise it discards the file.
 */
#include "grid_binary.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace formats {

namespace {

// Copies n bytes and moves the cursor past them; memcpy needs no alignment, and the bytes stay in
// the machine's order.
void put(unsigned char*& p, const void* v, std::size_t n) {
    std::memcpy(p, v, n);
    p += n;
}

void get(const unsigned char*& p, void* v, std::size_t n) {
    std::memcpy(v, p, n);
    p += n;
}

}  // namespace

bool read_grid_header(std::FILE* f, GridHeader& header) {
    unsigned char raw[kGridHeaderBytes];
    // A null stream, a file shorter than 28 bytes and a read error all give false; callers tell
    // the last apart with ferror.
    if (!f || std::fread(raw, 1, sizeof raw, f) != sizeof raw) return false;
    const unsigned char* p = raw;
    get(p, &header.x0, 8);
    get(p, &header.y0, 8);
    get(p, &header.nx, 4);
    get(p, &header.ny, 4);
    get(p, &header.cell, 4);
    return true;
}

namespace {

// Ten significant digits, enough to show header values in messages.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A bound of the extent in the digits single precision holds.
std::string edge(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

}  // namespace

std::string extent_beyond_float(const GridHeader& header) {
    // About 3.4e38.
    constexpr double kLargest = std::numeric_limits<float>::max();
    const auto axis = [&](const char* name, double origin, int32_t count) -> std::string {
        // In double precision the sums and products of these magnitudes are
        // finite and close enough to tell what single precision would make.
        const double cell = header.cell;
        const double span = static_cast<double>(count) * cell;
        const double first = origin - 0.5 * cell;
        const double last = first + span;
        // Example: x0 = 0, cell = 1e30, nx = 1e9 gives span 1e39, first -5e29 and last about 1e39,
        // so this axis is refused.
        if (std::fabs(first) <= kLargest && std::fabs(last) <= kLargest && std::fabs(span) <= kLargest) return {};
        return std::string("extent along ") + name + ", from " + edge(first) + " to " + edge(last) +
               ", does not fit single precision";
    };
    std::string why = axis("x", header.x0, header.nx);
    // y is checked only when x fits, so one cause is reported at a time.
    return why.empty() ? axis("y", header.y0, header.ny) : why;
}

BinaryGridReader::Status BinaryGridReader::fail(Status status, std::string cause) {
    cause_ = std::move(cause);
    return status;
}

BinaryGridReader::Status BinaryGridReader::open(const std::string& path, int values_per_cell, GridValues values,
                                                Pipes pipes) {
    // Every field is reset so a reader can be opened again, and cause_ is empty after a successful
    // open.
    header_ = GridHeader{};
    row_values_ = 0;
    values_per_cell_ = values_per_cell;
    values_read_ = 0;
    values_ = values;
    cause_.clear();
    file_ = open_input(path, cause_, pipes);
    if (!file_) return Status::OpenFailed;
    // A pipe gives -1, which skips the length check below.
    file_bytes_ = file_size(file_.get());

    if (!read_grid_header(file_.get(), header_)) {
        // errno is read right after the failed fread, before another call can change it.
        if (std::ferror(file_.get())) return fail(Status::ReadFailed, "read error: " + error_text(errno));
        return fail(Status::BadHeader, "shorter than the " + std::to_string(kGridHeaderBytes) + "-byte header");
    }
    // The counts are checked before they enter the size arithmetic below.
    if (header_.nx <= 0 || header_.ny <= 0)
        return fail(Status::BadHeader, "the header announces " + std::to_string(header_.nx) + " columns and " +
                                           std::to_string(header_.ny) + " rows");
    // The origin and cell size place every value: a NaN there misplaces the whole grid.
    if (!(std::isfinite(header_.x0) && std::isfinite(header_.y0) && std::isfinite(header_.cell)))
        return fail(Status::NonFinite, "the header's origin (" + num(header_.x0) + ", " + num(header_.y0) +
                                           ") or cell size " + num(header_.cell) + " is not a finite number");
    // Written as a negation so zero and negative sizes both fail; NaN was already refused above.
    if (!(header_.cell > 0.0f))
        return fail(Status::BadHeader, "the header's cell size " + num(header_.cell) + " is not positive");
    if (std::string why = extent_beyond_float(header_); !why.empty())
        return fail(Status::BadHeader, "the header's " + why);

    // For example, nx = 3 with two values per cell gives 6 values per row.
    row_values_ = static_cast<std::size_t>(header_.nx) * static_cast<std::size_t>(values_per_cell);
    // 128 bits: the product of two 31-bit counts and 4 bytes overflows 64.
    const __int128 need = static_cast<__int128>(kGridHeaderBytes) +
                          static_cast<__int128>(4) * static_cast<__int128>(row_values_) * header_.ny;
    // Example: nx = 3, ny = 2, one value each: need = 28 + 4 * 6 = 52, so a 40-byte file is
    // refused; a longer file is accepted.
    if (file_bytes_ >= 0 && file_bytes_ < need) {
        const std::string cells = std::to_string(header_.nx) + " x " + std::to_string(header_.ny) + " cells" +
                                  (values_per_cell > 1 ? " of " + std::to_string(values_per_cell) + " values" : "");
        return fail(Status::Truncated, "truncated: the file holds " + std::to_string(file_bytes_) +
                                           " bytes, its header announces " + cells + " in " +
                                           std::to_string(static_cast<long long>(need)) + " bytes");
    }
    return Status::Ok;
}

BinaryGridReader::Status BinaryGridReader::read_bytes(void* out, std::size_t bytes) {
    // Reached after a failed open or after close().
    if (!file_) return fail(Status::ReadFailed, "the file is not open");
    const std::size_t got = std::fread(out, 1, bytes, file_.get());
    if (got == bytes) return Status::Ok;
    if (std::ferror(file_.get())) return fail(Status::ReadFailed, "read error: " + error_text(errno));
    const unsigned long long announced =
        static_cast<unsigned long long>(row_values_) * static_cast<unsigned long long>(header_.ny);
    // got / 4 counts the whole values of the partial read: 10 bytes make 2 values, added to those
    // read before.
    return fail(Status::Truncated, "truncated: the input ended after " + std::to_string(values_read_ + got / 4) +
                                       " of the " + std::to_string(announced) + " values its header announces");
}

BinaryGridReader::Status BinaryGridReader::read_values(float* out, std::size_t count) {
    if (const Status s = read_bytes(out, count * sizeof(float)); s != Status::Ok) return s;
    if (values_ == GridValues::FiniteOnly) {
        for (std::size_t k = 0; k < count; ++k) {
            if (std::isfinite(out[k])) continue;
            const unsigned long long at = values_read_ + k;
            // Turns the value's index into its cell, counted from 1 with rows from the south: nx =
            // 3, two values per cell, at = 7 gives c = 3, cell (1, 2).
            const unsigned long long c = at / static_cast<unsigned long long>(values_per_cell_);
            const unsigned long long nx = static_cast<unsigned long long>(header_.nx);
            return fail(Status::NonFinite, "cell (" + std::to_string(c % nx + 1) + ", " + std::to_string(c / nx + 1) +
                                               ") holds a value that is not a finite number: " + num(out[k]));
        }
    }
    // The count advances only after a whole block passes, so messages count from the block's
    // start.
    values_read_ += count;
    return Status::Ok;
}

BinaryGridReader::Status BinaryGridReader::read_values(int32_t* out, std::size_t count) {
    // Integer values take no finiteness check.
    const Status s = read_bytes(out, count * sizeof(int32_t));
    if (s == Status::Ok) values_read_ += count;
    return s;
}

bool BinaryGridWriter::open(const std::string& path, const GridHeader& header) {
    // Drops any file left unfinished by an earlier open.
    file_.discard();
    ok_ = file_.open(path);
    if (!ok_) return false;
    unsigned char raw[kGridHeaderBytes];
    unsigned char* p = raw;
    put(p, &header.x0, 8);
    put(p, &header.y0, 8);
    put(p, &header.nx, 4);
    put(p, &header.ny, 4);
    put(p, &header.cell, 4);
    // A failed header write makes every later write() return false without writing.
    ok_ = std::fwrite(raw, 1, sizeof raw, file_.get()) == sizeof raw;
    return ok_;
}

bool BinaryGridWriter::write(const float* values, std::size_t count) {
    // The short-circuit stops writing after the first failure.
    ok_ = ok_ && file_.get() && std::fwrite(values, sizeof(float), count, file_.get()) == count;
    return ok_;
}

bool BinaryGridWriter::write(const int32_t* values, std::size_t count) {
    ok_ = ok_ && file_.get() && std::fwrite(values, sizeof(int32_t), count, file_.get()) == count;
    return ok_;
}

bool BinaryGridWriter::close() {
    // With no stream there is nothing to commit, so ok_ is returned as it stands.
    if (!file_.get()) return ok_;
    if (!ok_) {
        // The stream's error names the cause; the target keeps what it held.
        file_.close_stream();
        file_.discard();
        return false;
    }
    // A failed close, sync or move also sets ok_ false; the cause comes from the ReplacingFile.
    ok_ = file_.commit();
    return ok_;
}

}  // namespace formats
