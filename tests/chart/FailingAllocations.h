#pragma once

// Out of memory on demand: the program's operator new (replaced in FailingAllocations.cpp
// for the whole test program) refuses, with std::bad_alloc, the allocation that follows
// `allowed` more successful ones, and only that one, so the code that handles the failure
// can still build its own error. Outside a guard every allocation succeeds as usual.
class FailingAllocations {
public:
    explicit FailingAllocations(long allowed);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // Whether an allocation was refused since the guard began.
    bool refused() const;
};
