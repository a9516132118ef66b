// A stand-alone scripted device on a pseudo-terminal, steered by commands that the port under
// test sends down the line (ScriptedPeerCommands.h). Prints the device path, then serves until
// SIGTERM or SIGINT. Other bytes are taken as noise and passed over. With --link, a symbolic link
// at PATH is pointed at each pseudo-terminal the peer comes back on.
//
//     scripted_peer [--link PATH]
#include "tests/peers/RawPeer.h"
#include "tests/peers/ScriptedPeerCommands.h"

#include <termios.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using Bytes = peers::RawPeer::Bytes;
namespace scripted = peers::scripted;

std::atomic<bool> stopRequested{false};

void requestStop(int) {
    stopRequested = true;
}

std::string DescribeLine(const termios& line) {
    std::string text = cfgetospeed(&line) == B9600 && cfgetispeed(&line) == B9600
                           ? "9600 bit/s"
                           : "speed code " + std::to_string(cfgetospeed(&line));
    const tcflag_t size = line.c_cflag & CSIZE;
    text += ", ";
    text += size == CS8 ? '8' : size == CS7 ? '7' : size == CS6 ? '6' : '5';
    text += (line.c_cflag & PARENB) == 0 ? 'N' : (line.c_cflag & PARODD) != 0 ? 'O' : 'E';
    text += (line.c_cflag & CSTOPB) != 0 ? '2' : '1';
    const bool hardware = (line.c_cflag & CRTSCTS) != 0;
    const bool software = (line.c_iflag & (IXON | IXOFF)) != 0;
    text += hardware && software ? ", RTS/CTS and XON/XOFF"
            : hardware           ? ", RTS/CTS"
            : software           ? ", XON/XOFF"
                                 : ", no flow control";
    const bool raw = (line.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (line.c_oflag & OPOST) == 0 &&
                     (line.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP)) == 0;
    text += raw ? ", raw\n" : ", cooked\n";
    return text;
}

// Carries out the command at `at` if all of it has come; returns its length, or 0 while it is
// still incomplete.
std::size_t Perform(peers::RawPeer& peer, const Bytes& in, std::size_t at) {
    const std::size_t left = in.size() - at;
    switch (in[at]) {
    case scripted::kSendNow: {
        if (left < 2 || left < 2u + in[at + 1]) return 0;
        peer.send(Bytes(in.begin() + at + 2, in.begin() + at + 2 + in[at + 1]));
        return 2u + in[at + 1];
    }
    case scripted::kSendLater: {
        if (left < 3 || left < 3u + in[at + 2]) return 0;
        peer.sendAfter(Bytes(in.begin() + at + 3, in.begin() + at + 3 + in[at + 2]),
                       std::chrono::milliseconds(10 * in[at + 1]));
        return 3u + in[at + 2];
    }
    case scripted::kHangUp:
        peer.hangUp();
        return 1;
    case scripted::kHangUpAndReturn:
        if (left < 2) return 0;
        peer.hangUp();
        return 2;
    case scripted::kDescribeLine: {
        const std::string text = DescribeLine(peer.lineSettings());
        peer.send(Bytes(text.begin(), text.end()));
        return 1;
    }
    default:
        return 1;
    }
}

// Points the link at `device` in one step, so that whoever follows it never finds it missing.
bool PointLinkAt(const std::string& link, const std::string& device) {
    const std::string fresh = link + ".new";
    ::unlink(fresh.c_str());
    return ::symlink(device.c_str(), fresh.c_str()) == 0 &&
           ::rename(fresh.c_str(), link.c_str()) == 0;
}

} // namespace

int main(int argc, char* argv[]) {
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    const std::string link = argc == 3 && std::strcmp(argv[1], "--link") == 0 ? argv[2] : "";

    auto peer = std::make_unique<peers::RawPeer>();
    std::printf("%s\n", peer->devicePath().c_str());
    std::fflush(stdout);

    // Bytes carried out, bytes seen: a command not yet complete waits for more to come.
    std::size_t done = 0;
    std::size_t seen = 0;
    bool hungUp = false;
    while (!stopRequested) {
        if (hungUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (!peer->waitForReceived(seen + 1, std::chrono::milliseconds(100))) continue;
        const Bytes in = peer->received();
        seen = in.size();
        while (!hungUp && done < in.size()) {
            const std::size_t length = Perform(*peer, in, done);
            if (length == 0) break;
            if (in[done] == scripted::kHangUpAndReturn && !link.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10 * in[done + 1]));
                peer = std::make_unique<peers::RawPeer>();
                if (!PointLinkAt(link, peer->devicePath())) std::perror(link.c_str());
                done = seen = 0;
                break;
            }
            hungUp = in[done] == scripted::kHangUp || in[done] == scripted::kHangUpAndReturn;
            done += length;
        }
    }
    return 0;
}
