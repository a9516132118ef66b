// The Win32 serial port against real peers: under Wine, the Modbus slave and the scripted peer of
// tests/peers on pseudo-terminals, each behind a COM port of the prefix (tests/wine/with-peers.sh
// names them in SENSOR_PORT, HIGH_PORTS, SCRIPTED_PORT, HANGUP_PORT and RETURN_PORT). On Windows itself, set
// the same variables to ports with those peers behind them (docs/windows.md).
#include "acquisition/serial/Win32SerialPort.h"

#include "acquisition/ReconnectingPort.h"
#include "protocol/SensorFrames.h"
#include "tests/acquisition/serial/PortCalls.h"
#include "tests/peers/ScriptedPeerCommands.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Bytes = SerialPort::Bytes;
namespace scripted = peers::scripted;
using port_calls::FailureText;
using port_calls::ReadUntil;

namespace {

const Bytes kReply535 = {0x01, 0x03, 0x04, 0x02, 0x17, 0x00, 0x00, 0x4B, 0x8F};
constexpr const char* kNoPeer =
    "no peer behind this port: run under tests/wine/with-peers.sh, or name ports with peers";

// The COM port that an environment variable names, or "" when it names none.
std::string PeerPort(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? value : "";
}

std::vector<std::string> PeerPorts(const char* variable) {
    std::istringstream words(PeerPort(variable));
    return {std::istream_iterator<std::string>(words), {}};
}

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Reads one line of text that the peer sends, up to its '\n'.
std::string ReadLine(SerialPort& port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string line;
    while ((line.empty() || line.back() != '\n') && std::chrono::steady_clock::now() < deadline) {
        const Bytes more = port.ReadQueued();
        line.append(more.begin(), more.end());
        if (more.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return line;
}

Bytes SendNow(const Bytes& bytes) {
    Bytes command(bytes.size() + 2);
    command[0] = scripted::kSendNow;
    command[1] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), command.begin() + 2);
    return command;
}

Bytes ReadRequest() {
    return {protocol::ReadRequest.begin(), protocol::ReadRequest.end()};
}

void Exchange(Win32SerialPort& port, const std::string& name) {
    ASSERT_TRUE(port.SendBytes(ReadRequest())) << name;
    const Bytes reply = ReadUntil(port, kReply535.size());
    EXPECT_EQ(reply, kReply535) << name;
    const protocol::DecodedReply decoded =
        protocol::DecodeReply(reply, protocol::SensorType::Distance);
    ASSERT_EQ(decoded.outcome, protocol::ReplyOutcome::Good) << name;
    EXPECT_EQ(decoded.reply.value1, 535.0f) << name;
    EXPECT_EQ(port.ReadQueued(), Bytes{}) << name << ": one reply per request";
}

// The text of a failed transfer: the facility's words, then the system's number and words.
const std::regex kReadFailure(R"(Unable to read from port\. \(Win32 error [0-9]+: .+\))");
const std::regex kWriteFailure(R"(Unable to write to port\. \(Win32 error [0-9]+: .+\))");

// A file of its own for a test, removed with it.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        char folder[MAX_PATH];
        char name[MAX_PATH];
        if (::GetTempPathA(MAX_PATH, folder) == 0 || ::GetTempFileNameA(folder, "sp", 0, name) == 0)
            throw std::runtime_error("no temporary file");
        path_ = name;
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { ::DeleteFileA(path_.c_str()); }
    const std::string& path() const { return path_; }
    std::string content() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::string path_;
};

} // namespace

TEST(Win32SerialPort, PortsNumberedTenAndAboveOpen) {
    const std::vector<std::string> names = PeerPorts("HIGH_PORTS");
    if (names.empty()) GTEST_SKIP() << kNoPeer;
    for (const std::string& name : names) {
        Win32SerialPort port;
        port.SetDeviceName(name);
        ASSERT_EQ(FailureText([&] { port.OpenPort(); }), "(no error)") << name;
        Exchange(port, name);
    }
}

TEST(Win32SerialPort, SetsEveryLineSettingWhateverAnotherProgramLeft) {
    const std::string name = PeerPort("SCRIPTED_PORT");
    if (name.empty()) GTEST_SKIP() << kNoPeer;
    {
        // Another program leaves the line at 19200 bit/s, 7E2, with both handshakes.
        const std::wstring path = L"\\\\.\\" + std::wstring(name.begin(), name.end());
        HANDLE other = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        DCB line{};
        line.DCBlength = sizeof(line);
        ASSERT_TRUE(::GetCommState(other, &line));
        line.BaudRate = CBR_19200;
        line.ByteSize = 7;
        line.Parity = EVENPARITY;
        line.StopBits = TWOSTOPBITS;
        line.fOutxCtsFlow = TRUE;
        line.fRtsControl = RTS_CONTROL_HANDSHAKE;
        line.fOutX = TRUE;
        line.fInX = TRUE;
        EXPECT_TRUE(::SetCommState(other, &line));
        ::CloseHandle(other);
    }

    Win32SerialPort port;
    port.SetDeviceName(name);
    port.OpenPort();
    // Asked of the peer: what the terminal on the far side of Wine holds.
    ASSERT_TRUE(port.SendBytes({scripted::kDescribeLine}));
    EXPECT_EQ(ReadLine(port), scripted::kExpectedLine);
}

TEST(Win32SerialPort, AReadThatFindsNothingReturnsAtOnce) {
    const std::string name = PeerPort("SCRIPTED_PORT");
    if (name.empty()) GTEST_SKIP() << kNoPeer;
    Win32SerialPort port;
    port.SetDeviceName(name);
    port.OpenPort();
    EXPECT_EQ(port.ReadQueued(), Bytes{}) << "nothing queued";

    // A byte on its way is not waited for: it is the next read's.
    ASSERT_TRUE(port.SendBytes({scripted::kSendLater, 30, 1, 0x2A}));
    EXPECT_EQ(port.ReadQueued(), Bytes{}) << "the read waited for a byte not yet queued";
    EXPECT_EQ(ReadUntil(port, 1), Bytes{0x2A});
}

TEST(Win32SerialPort, AReplySplitAcrossTicksIsReadAsItCame) {
    const std::string name = PeerPort("SCRIPTED_PORT");
    if (name.empty()) GTEST_SKIP() << kNoPeer;
    Win32SerialPort port;
    port.SetDeviceName(name);
    port.OpenPort();
    const Bytes head(kReply535.begin(), kReply535.begin() + 4);
    const Bytes rest(kReply535.begin() + 4, kReply535.end());

    ASSERT_TRUE(port.SendBytes(SendNow(head)));
    EXPECT_EQ(ReadUntil(port, head.size()), head) << "the first tick reads what has come";
    EXPECT_EQ(port.ReadQueued(), Bytes{});
    ASSERT_TRUE(port.SendBytes(SendNow(rest)));
    EXPECT_EQ(ReadUntil(port, rest.size()), rest) << "the next tick reads the rest, and no more";
    EXPECT_EQ(port.ReadQueued(), Bytes{});
}

TEST(Win32SerialPort, EveryByteValuePassesUnchanged) {
    const std::string name = PeerPort("SCRIPTED_PORT");
    if (name.empty()) GTEST_SKIP() << kNoPeer;
    Win32SerialPort port;
    port.SetDeviceName(name);
    port.OpenPort();
    // XON, XOFF, 0x00 and the event character 0x0A among them: none is taken for a control.
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    ASSERT_TRUE(port.SendBytes(SendNow(Bytes(all.begin(), all.begin() + 255))));
    ASSERT_TRUE(port.SendBytes(SendNow({0xFF})));
    EXPECT_EQ(ReadUntil(port, all.size()), all);
}

TEST(Win32SerialPort, APeerThatGoesAwayFailsReadsAndWritesWithTheSystemsWords) {
    const std::string name = PeerPort("HANGUP_PORT");
    if (name.empty()) GTEST_SKIP() << kNoPeer;
    Win32SerialPort port;
    port.SetDeviceName(name);
    port.OpenPort();
    ASSERT_TRUE(port.SendBytes({scripted::kHangUp}));

    std::string readFailure;
    bool gone = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (readFailure.empty() && std::chrono::steady_clock::now() < deadline) {
        try {
            EXPECT_EQ(port.ReadQueued(), Bytes{}) << "the peer sent nothing";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } catch (const PortGone& error) {
            readFailure = error.what();
            gone = true;
        } catch (const std::runtime_error& error) {
            readFailure = error.what();
        }
    }
    EXPECT_TRUE(std::regex_match(readFailure, kReadFailure)) << readFailure;
    EXPECT_TRUE(gone) << "a line hung up is a device gone: " << readFailure;

    try {
        port.SendBytes(ReadRequest());
        ADD_FAILURE() << "a write to a line hung up went through";
    } catch (const PortGone& error) {
        EXPECT_TRUE(std::regex_match(error.what(), kWriteFailure)) << error.what();
    }
    EXPECT_TRUE(port.IsPortOpen());
    port.ClosePort();
    EXPECT_FALSE(port.IsPortOpen());
    EXPECT_FALSE(port.TryReopen()) << "the device has not come back";
    EXPECT_FALSE(port.IsPortOpen());
}

// An adapter unplugged and plugged in again: the device behind the COM name goes and a new one
// takes its place. Neither Windows (which may keep a failing adapter's name listed) nor Wine
// (which lists no linked-in port) shows it in the device map, so the open is retried at a pace.
TEST(Win32SerialPort, ALineThatComesBackIsPolledAgainThoughTheDeviceMapNeverShowedItGo) {
    const std::string name = PeerPort("RETURN_PORT");
    if (name.empty()) GTEST_SKIP() << kNoPeer;
    Win32SerialPort device;
    ReconnectingPort port(device);
    port.SetDeviceName(name);
    port.OpenPort();
    ASSERT_TRUE(port.SendBytes({scripted::kHangUpAndReturn, 50})); // back 0.5 s later

    const auto goneBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool told = false;
    while (!told && std::chrono::steady_clock::now() < goneBy) {
        try {
            port.ReadQueued();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } catch (const PortGone&) {
            told = true;
        }
    }
    ASSERT_TRUE(told) << "the hang-up was never found";
    EXPECT_TRUE(port.isWaiting());
    EXPECT_THROW(port.ReadQueued(), PortAway) << "the first retry waits its turn";

    // Polled as a tick at 0.02 s does, for at most 10 s.
    int ticksAway = 0;
    for (; ticksAway < 500 && port.isWaiting(); ++ticksAway) {
        try {
            port.ReadQueued();
        } catch (const PortAway&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_FALSE(port.isWaiting()) << "not opened again after " << ticksAway << " ticks";
    ASSERT_TRUE(port.SendBytes({scripted::kDescribeLine}));
    EXPECT_EQ(ReadLine(port), scripted::kExpectedLine) << "the new line is set up as the first was";
}

TEST(Win32SerialPort, ANameSetWhileOpenIsIgnored) {
    const std::string name = PeerPort("SCRIPTED_PORT");
    if (name.empty()) GTEST_SKIP() << kNoPeer;
    Win32SerialPort port;
    port.SetDeviceName(name);
    port.OpenPort();
    port.SetDeviceName("NoSuchDevice");
    port.ClosePort();
    port.OpenPort();
    EXPECT_TRUE(port.IsPortOpen());
}

TEST(Win32SerialPort, ADeviceThatCannotBeOpenedLeavesThePortClosed) {
    const std::vector<std::string> names = {"COM250", "NoSuchDevice", R"(\\.\NoSuchDevice)", ""};
    for (const std::string& name : names) {
        Win32SerialPort port;
        port.SetDeviceName(name);
        EXPECT_EQ(FailureText([&] { port.OpenPort(); }), "Cannot open device " + name)
            << "name \"" << name << "\"";
        EXPECT_FALSE(port.IsPortOpen()) << "name \"" << name << "\"";
        EXPECT_FALSE(port.TryReopen()) << "name \"" << name << "\"";
    }
}

TEST(Win32SerialPort, AFileIsNoPortAndIsNeverWritten) {
    const std::string content = "a file that is not a serial port\r\n";
    TempFile file(content);

    Win32SerialPort port;
    port.SetDeviceName(file.path()); // opens as \\.\C:\...\file
    EXPECT_EQ(FailureText([&] { port.OpenPort(); }), "Unable to update device control block.");
    // Opened all the same; the caller is the one to close it.
    EXPECT_TRUE(port.IsPortOpen());
    const std::string write = FailureText([&] { port.SendBytes({0x01, 0x03}); });
    EXPECT_TRUE(std::regex_match(write, kWriteFailure)) << write;
    const std::string read = FailureText([&] { port.ReadQueued(); });
    EXPECT_TRUE(std::regex_match(read, kReadFailure)) << read;
    port.ClosePort();
    EXPECT_FALSE(port.IsPortOpen());
    EXPECT_EQ(file.content(), content);
}

TEST(Win32SerialPort, ASecondOpenOfTheSameDeviceIsRefused) {
    if (UnderWine())
        GTEST_SKIP() << "Wine lets a second CreateFile of a COM port through, where Windows "
                        "refuses it: this is shown on Windows only";
    const std::string name = PeerPort("SENSOR_PORT");
    if (name.empty()) GTEST_SKIP() << kNoPeer;
    Win32SerialPort port;
    port.SetDeviceName(name);
    port.OpenPort();

    Win32SerialPort second;
    second.SetDeviceName(name);
    EXPECT_EQ(FailureText([&] { second.OpenPort(); }), "Cannot open device " + name);
    EXPECT_FALSE(second.IsPortOpen());
    // The first user keeps the device, working.
    Exchange(port, name);
}
