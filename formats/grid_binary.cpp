#include "grid_binary.h"

#include <cmath>
#include <cstring>

namespace formats {

namespace {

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
    if (!f || std::fread(raw, 1, sizeof raw, f) != sizeof raw) return false;
    const unsigned char* p = raw;
    get(p, &header.x0, 8);
    get(p, &header.y0, 8);
    get(p, &header.nx, 4);
    get(p, &header.ny, 4);
    get(p, &header.cell, 4);
    return true;
}

BinaryGridReader::Status BinaryGridReader::open(const std::string& path, int values_per_cell, GridValues values) {
    header_ = GridHeader{};
    row_values_ = 0;
    values_ = values;
    file_ = open_file(path, "rb");
    if (!file_) return Status::OpenFailed;
    file_bytes_ = file_size(file_.get());

    if (!read_grid_header(file_.get(), header_)) return Status::BadHeader;
    if (header_.nx <= 0 || header_.ny <= 0) return Status::BadHeader;
    // The origin and cell size place every value: a NaN there misplaces the whole grid.
    if (values_ == GridValues::FiniteOnly &&
        !(std::isfinite(header_.x0) && std::isfinite(header_.y0) && std::isfinite(header_.cell)))
        return Status::NonFinite;

    row_values_ = static_cast<std::size_t>(header_.nx) * static_cast<std::size_t>(values_per_cell);
    // 128 bits: the product of two 31-bit counts and 4 bytes overflows 64.
    const __int128 need = static_cast<__int128>(kGridHeaderBytes) +
                          static_cast<__int128>(4) * static_cast<__int128>(row_values_) * header_.ny;
    if (file_bytes_ >= 0 && file_bytes_ < need) return Status::Truncated;
    return Status::Ok;
}

bool BinaryGridReader::read_bytes(void* out, std::size_t bytes) {
    return file_ && std::fread(out, 1, bytes, file_.get()) == bytes;
}

BinaryGridReader::Status BinaryGridReader::read_values(float* out, std::size_t count) {
    if (!read_bytes(out, count * sizeof(float))) return Status::Truncated;
    if (values_ == GridValues::FiniteOnly)
        for (std::size_t k = 0; k < count; ++k)
            if (!std::isfinite(out[k])) return Status::NonFinite;
    return Status::Ok;
}

BinaryGridReader::Status BinaryGridReader::read_values(int32_t* out, std::size_t count) {
    return read_bytes(out, count * sizeof(int32_t)) ? Status::Ok : Status::Truncated;
}

bool BinaryGridWriter::open(const std::string& path, const GridHeader& header) {
    close();
    ok_ = true;
    file_ = open_file(path, "wb");
    if (!file_) return false;
    unsigned char raw[kGridHeaderBytes];
    unsigned char* p = raw;
    put(p, &header.x0, 8);
    put(p, &header.y0, 8);
    put(p, &header.nx, 4);
    put(p, &header.ny, 4);
    put(p, &header.cell, 4);
    ok_ = std::fwrite(raw, 1, sizeof raw, file_.get()) == sizeof raw;
    return ok_;
}

bool BinaryGridWriter::write(const float* values, std::size_t count) {
    ok_ = ok_ && file_ && std::fwrite(values, sizeof(float), count, file_.get()) == count;
    return ok_;
}

bool BinaryGridWriter::write(const int32_t* values, std::size_t count) {
    ok_ = ok_ && file_ && std::fwrite(values, sizeof(int32_t), count, file_.get()) == count;
    return ok_;
}

bool BinaryGridWriter::close() {
    if (!file_) return ok_;
    ok_ = close_file(file_) && ok_;
    return ok_;
}

}  // namespace formats
