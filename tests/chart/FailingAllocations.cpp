#include "tests/chart/FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace {

// -1: allocations are not being counted. One thread allocates under a guard.
long allocationsLeft = -1;
bool allocationRefused = false;

} // namespace

FailingAllocations::FailingAllocations(long allowed) {
    allocationsLeft = allowed;
    allocationRefused = false;
}

FailingAllocations::~FailingAllocations() {
    allocationsLeft = -1;
}

bool FailingAllocations::refused() const {
    return allocationRefused;
}

void* operator new(std::size_t size) {
    if (allocationsLeft == 0) {
        allocationsLeft = -1;
        allocationRefused = true;
        throw std::bad_alloc();
    }
    if (allocationsLeft > 0) --allocationsLeft;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
