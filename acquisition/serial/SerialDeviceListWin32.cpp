#include "acquisition/serial/SerialDeviceListWin32.h"
#include "acquisition/serial/SerialDeviceList.h"
#include "acquisition/serial/WideText.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace {

// Longer than any value name or port name a driver registers.
constexpr DWORD kMaxNameLength = 256;

// The n of "COMn", or 0 when the name is not of that form.
unsigned long ComPortNumber(std::wstring_view name) {
    constexpr std::wstring_view kPrefix = L"COM";
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size() ||
        name.size() > kPrefix.size() + 6)
        return 0;
    unsigned long number = 0;
    for (const wchar_t digit : name.substr(kPrefix.size())) {
        if (digit < L'0' || digit > L'9') return 0;
        number = number * 10 + static_cast<unsigned long>(digit - L'0');
    }
    return number;
}

struct Entry {
    bool other; // COMn first, in the order of n
    unsigned long number;
    std::wstring name;
    bool operator<(const Entry& rhs) const {
        return std::tie(other, number, name) < std::tie(rhs.other, rhs.number, rhs.name);
    }
    bool operator==(const Entry& rhs) const { return name == rhs.name; }
};

} // namespace

std::vector<std::string> SerialDeviceNames(HKEY root, const std::wstring& keyPath) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    std::vector<Entry> entries;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[kMaxNameLength];
        DWORD valueNameLength = kMaxNameLength;
        wchar_t data[kMaxNameLength + 1] = {};
        DWORD dataSize = sizeof(data) - sizeof(wchar_t); // room for a terminator the data may lack
        DWORD type = 0;
        const LONG rc = ::RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // A value too long for a port name, or not text, is no port; the others still count.
        if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
        std::wstring name(data, dataSize / sizeof(wchar_t));
        name.erase(std::find(name.begin(), name.end(), L'\0'), name.end());
        if (name.empty()) continue;
        const unsigned long number = ComPortNumber(name);
        entries.push_back({number == 0, number, std::move(name)});
    }
    ::RegCloseKey(key);

    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry& entry : entries)
        names.push_back(Utf8(entry.name));
    return names;
}

std::vector<std::string> SerialDeviceNames() {
    return SerialDeviceNames(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
}
