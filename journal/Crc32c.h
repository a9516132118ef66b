#pragma once

#include <cstddef>
#include <cstdint>

namespace journal {

// CRC-32C (Castagnoli), the checksum of every journal record: it tells a record written whole
// from one cut by a crash, zeroed by a file system or left stale on the disk. `crc` continues an
// earlier result, so a record's parts can be checked in turn.
std::uint32_t Crc32c(const void* data, std::size_t size, std::uint32_t crc = 0);

} // namespace journal
