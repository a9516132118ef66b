#include "acquisition/serial/SerialDeviceListPosix.h"
#include "acquisition/serial/SerialDeviceList.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// The number after `prefix`, or -1 when the rest of the name is not a plain decimal number.
long NumberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
    const std::string_view digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    if (digits.size() > 6) return -1;
    return std::stol(std::string(digits));
}

// The kernel's word on the node (true or false), or nothing when its class folder has none.
std::optional<bool> UartListedByKernel(const fs::path& ttyClassRoot, const std::string& name) {
    std::ifstream typeFile(ttyClassRoot / name / "type");
    int type = 0;
    if (!(typeFile >> type)) return std::nullopt;
    return type != 0; // PORT_UNKNOWN: a placeholder node
}

bool UartAnswers(const fs::path& device) {
    int fd = -1;
    do {
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Busy means some program holds it in exclusive use: it is a real port.
    if (fd < 0) return errno == EBUSY;
    bool answers = false;
#ifdef __linux__
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) == 0) {
        answers = info.type != PORT_UNKNOWN;
        ::close(fd);
        return answers;
    }
#endif
    termios settings{};
    answers = ::tcgetattr(fd, &settings) == 0;
    ::close(fd);
    return answers;
}

// Visits what a folder holds; a folder that is missing or vanishes meanwhile just ends the visit,
// since device nodes come and go with the hardware.
template <typename Visit> void ForEachEntry(const fs::path& folder, Visit visit) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        visit(it->path());
}

struct Entry {
    int group; // the order in which the kinds of device are offered
    long number;
    std::string name;
    bool operator<(const Entry& other) const {
        return std::tie(group, number, name) < std::tie(other.group, other.number, other.name);
    }
};

} // namespace

std::vector<std::string> SerialDeviceNames(const fs::path& deviceRoot,
                                           const fs::path& ttyClassRoot) {
    std::vector<Entry> entries;
    ForEachEntry(deviceRoot, [&](const fs::path& path) {
        const std::string name = path.filename().string();
        if (const long uart = NumberAfter(name, "ttyS"); uart >= 0) {
            const std::optional<bool> listed = UartListedByKernel(ttyClassRoot, name);
            if (listed ? *listed : UartAnswers(path))
                entries.push_back({0, uart, "COM" + std::to_string(uart + 1)});
            return;
        }
        // USB adapters exist only while plugged in, so their presence is answer enough.
        if (const long usb = NumberAfter(name, "ttyUSB"); usb >= 0)
            entries.push_back({1, usb, name});
        if (const long acm = NumberAfter(name, "ttyACM"); acm >= 0)
            entries.push_back({2, acm, name});
    });
    ForEachEntry(deviceRoot / "serial" / "by-id", [&](const fs::path& path) {
        entries.push_back({3, 0, path.string()});
    });

    std::sort(entries.begin(), entries.end());
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (Entry& entry : entries)
        names.push_back(std::move(entry.name));
    return names;
}

std::vector<std::string> SerialDeviceNames() {
    return SerialDeviceNames("/dev", "/sys/class/tty");
}
