#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace peers {

// One pseudo-terminal pair: the port under test opens slavePath(), a peer talks on master().
//
// The pair keeps a descriptor of its own on the slave for its whole life. Without it the master
// reads EIO whenever the port under test is closed, and the slave's line settings fall back to the
// cooked, echoing defaults between opens. The slave starts raw so that nothing is echoed back to
// the peer or translated before the port under test applies its own settings.
class PseudoTerminal {
public:
    PseudoTerminal(); // throws std::system_error
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Non-blocking; -1 once closeMaster() has run.
    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // Hangs up every open descriptor of the slave: the port under test then reads and writes EIO.
    void closeMaster();

    // Bytes waiting in the slave's input queue, i.e. what the port under test would find queued.
    // 0 once the line has been hung up.
    std::size_t queuedAtSlave() const;
    // True once at least `count` bytes wait in the slave's input queue; false when the wait ran
    // out.
    bool waitUntilSlaveQueued(std::size_t count, std::chrono::milliseconds limit) const;
    // The line settings as the port under test left them.
    termios slaveSettings() const;
    // Whether the slave is in exclusive mode (TIOCEXCL).
    bool slaveExclusive() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace peers
