/*
 * Reads and writes binary grids: a fixed header of two doubles and three 4-byte fields copied byte
 * for byte, then rows of nx times values_per_cell 4-byte values. BinaryGridReader::open reads and
 * checks the header and the file length, after which each read_row call returns the next row.
 * BinaryGridWriter::open writes the header, and write and close report a failure that stays set
 * once any step has failed.
 */
#include "grid_binary.h"

#include <cstring>

namespace tools {

namespace {

// Copies n bytes and advances p past them, so successive calls lay the fields out back to back.
void put(unsigned char*& p, const void* v, std::size_t n) {
    std::memcpy(p, v, n);
    p += n;
}

void get(const unsigned char*& p, void* v, std::size_t n) {
    std::memcpy(v, p, n);
    p += n;
}

// Size of the file behind f in bytes, or -1 when it cannot be told.
long long file_size(std::FILE* f) {
    // The read position is restored, so the next fread continues where it was.
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return -1;
    return end;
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

BinaryGridReader::~BinaryGridReader() { close(); }

void BinaryGridReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

BinaryGridReader::Status BinaryGridReader::open(const std::string& path, int values_per_cell) {
    close();
    header_ = GridHeader{};
    row_values_ = 0;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return Status::OpenFailed;

    if (!read_grid_header(file_, header_)) return Status::BadHeader;
    if (header_.nx <= 0 || header_.ny <= 0) return Status::BadHeader;

    // Example: nx = 100 with 2 values per cell gives 200 values a row; with ny = 50 the file needs
    // the header plus 40000 bytes.
    row_values_ = static_cast<std::size_t>(header_.nx) * static_cast<std::size_t>(values_per_cell);
    // 128 bits: the product of two 31-bit counts and 4 bytes overflows 64.
    const __int128 need = static_cast<__int128>(kGridHeaderBytes) +
                          static_cast<__int128>(4) * static_cast<__int128>(row_values_) * header_.ny;
    const long long have = file_size(file_);
    // When the length cannot be told the check is skipped and the file still opens.
    if (have >= 0 && have < need) return Status::Truncated;
    return Status::Ok;
}

bool BinaryGridReader::read_bytes(void* out, std::size_t bytes) {
    return file_ && std::fread(out, 1, bytes, file_) == bytes;
}

bool BinaryGridReader::read_row(float* out) { return read_bytes(out, row_values_ * sizeof(float)); }

bool BinaryGridReader::read_row(int32_t* out) { return read_bytes(out, row_values_ * sizeof(int32_t)); }

BinaryGridWriter::~BinaryGridWriter() { close(); }

bool BinaryGridWriter::open(const std::string& path, const GridHeader& header) {
    close();
    ok_ = true;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    unsigned char raw[kGridHeaderBytes];
    unsigned char* p = raw;
    put(p, &header.x0, 8);
    put(p, &header.y0, 8);
    put(p, &header.nx, 4);
    put(p, &header.ny, 4);
    put(p, &header.cell, 4);
    ok_ = std::fwrite(raw, 1, sizeof raw, file_) == sizeof raw;
    return ok_;
}

bool BinaryGridWriter::write(const float* values, std::size_t count) {
    // ok_ is sticky: after one failed write every later write and close return false without
    // writing.
    ok_ = ok_ && file_ && std::fwrite(values, sizeof(float), count, file_) == count;
    return ok_;
}

bool BinaryGridWriter::write(const int32_t* values, std::size_t count) {
    ok_ = ok_ && file_ && std::fwrite(values, sizeof(int32_t), count, file_) == count;
    return ok_;
}

bool BinaryGridWriter::close() {
    if (!file_) return ok_;
    ok_ = (std::fclose(file_) == 0) && ok_;
    file_ = nullptr;
    return ok_;
}

}  // namespace tools
