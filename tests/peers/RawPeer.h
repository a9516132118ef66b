#pragma once

#include "tests/peers/PseudoTerminal.h"
#include "tests/peers/WakePipe.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

// A scripted device on the far end of a pseudo-terminal. It records every byte the port under test
// sends and sends whatever bytes a test asks for, now or after a delay, so a test can produce
// split, late, doubled, corrupt or exception replies; it can also hang up mid-run.
//
//     peers::RawPeer peer;
//     port.SetDeviceName(peer.devicePath());
//     port.OpenPort();
//     port.SendBytes(request);
//     ASSERT_TRUE(peer.waitForReceived(8));
//     peer.send({0x01, 0x03, 0x04});                 // the first part of a reply
//     peer.sendAfter({0x02, 0x17, 0x00, 0x00, 0x4B, 0x8F}, std::chrono::milliseconds(300));
//     ASSERT_TRUE(peer.waitUntilQueued(3));          // now queued at the port, not yet read
//     peer.hangUp();                                 // the port's next read fails with EIO
//
// One background thread does all the peer's I/O; it starts in the constructor and is stopped and
// joined by the destructor.
class RawPeer {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::chrono::milliseconds DefaultWait{5000};

    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // The device the port under test opens, e.g. /dev/pts/3.
    const std::string& devicePath() const { return terminal_.slavePath(); }

    // Writes the bytes to the line; they are on their way to the port when this returns.
    // Throws std::logic_error after hangUp().
    void send(Bytes bytes);
    // Writes the bytes once the delay has passed; returns at once. Dropped if the peer has hung up.
    void sendAfter(Bytes bytes, std::chrono::milliseconds delay);
    // Closes the peer's end; when this returns the port under test reads and writes EIO.
    void hangUp();
    void hangUpAfter(std::chrono::milliseconds delay);

    // Every byte received from the port under test so far.
    Bytes received() const;
    // True once at least `count` bytes have been received in all; false when the wait ran out.
    bool waitForReceived(std::size_t count, std::chrono::milliseconds limit = DefaultWait) const;

    // Bytes waiting in the port's input queue, not yet read by it.
    std::size_t queuedAtPort() const { return terminal_.queuedAtSlave(); }
    // True once at least `count` bytes wait in the port's input queue.
    bool waitUntilQueued(std::size_t count, std::chrono::milliseconds limit = DefaultWait) const;

    // The line settings and exclusive mode as the port under test left them.
    termios lineSettings() const { return terminal_.slaveSettings(); }
    bool exclusive() const { return terminal_.slaveExclusive(); }

private:
    struct Action {
        bool hangUp = false;
        Bytes bytes;
        std::promise<void> done;
    };
    using Clock = std::chrono::steady_clock;

    std::future<void> schedule(Clock::time_point due, bool hangUp, Bytes bytes);
    void run(const std::stop_token& stop);
    void receiveAvailable();
    void perform(Action& action);
    void writeAll(const Bytes& bytes);

    PseudoTerminal terminal_;
    WakePipe wake_;
    mutable std::mutex mutex_;
    mutable std::condition_variable receivedChanged_;
    Bytes received_;
    // Keyed by due time; actions due at the same time keep the order they were asked for.
    std::multimap<Clock::time_point, Action> pending_;
    bool running_ = true;
    std::jthread thread_;
};

} // namespace peers
