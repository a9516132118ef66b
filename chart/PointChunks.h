#pragma once

#include <cstddef>

// A series keeps its values in chunks of this many points, each allocated whole when its
// first point arrives. A chunk never moves or grows afterwards, so a series of tens of
// millions of points grows without copying what it holds and without the spare half a
// doubling array keeps; the last chunk's unused tail is never written, so it is never
// resident either.
inline constexpr std::size_t kChunkPoints = 4096;
