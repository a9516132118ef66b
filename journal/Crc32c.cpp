/*
 * Computes CRC-32C by slicing-by-eight: MakeTables builds eight 256-entry tables at compile time,
 * and Crc32c folds eight input bytes per step through them, then finishes the remaining bytes one
 * at a time with the first table. The register is inverted on entry and on exit, so passing an
 * earlier result as `crc` continues it.
 */
#include "journal/Crc32c.h"

#include <array>

namespace journal {
namespace {

constexpr std::uint32_t kReflectedPolynomial = 0x82F63B78u;

// Eight tables, so that a journal of gigabytes is checked a word at a time at start.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeTables() {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) ? kReflectedPolynomial : 0u);
        tables[0][byte] = crc;
    }
    // tables[t][b] is the CRC of byte b followed by t zero bytes, so eight lookups advance the
    // register eight bytes.
    for (std::size_t t = 1; t < 8; ++t)
        for (std::size_t byte = 0; byte < 256; ++byte)
            tables[t][byte] = (tables[t - 1][byte] >> 8) ^ tables[0][tables[t - 1][byte] & 0xFFu];
    return tables;
}

constexpr auto kTables = MakeTables();

} // namespace

std::uint32_t Crc32c(const void* data, std::size_t size, std::uint32_t crc) {
    const auto* at = static_cast<const unsigned char*>(data);
    crc = ~crc;
    while (size >= 8) {
        // The first four bytes are assembled little-endian explicitly, so the result does not
        // depend on the host's byte order.
        const std::uint32_t low = crc ^ (std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                                         std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24);
        crc = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
              kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^ kTables[3][at[4]] ^
              kTables[2][at[5]] ^ kTables[1][at[6]] ^ kTables[0][at[7]];
        at += 8;
        size -= 8;
    }
    // With size 0 nothing runs, and the two inversions return `crc` unchanged.
    while (size-- > 0)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *at++) & 0xFFu];
    return ~crc;
}

} // namespace journal
