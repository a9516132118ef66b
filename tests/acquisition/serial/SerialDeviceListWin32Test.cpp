#include "acquisition/serial/SerialDeviceListWin32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A registry key of the test's own, laid out like HARDWARE\DEVICEMAP\SERIALCOMM, removed with it.
class PortListKey {
public:
    PortListKey()
        : path_(L"Software\\SerialDeviceListTest-" + std::to_wstring(::GetCurrentProcessId())) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key_, nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create the test's registry key");
    }
    ~PortListKey() {
        ::RegCloseKey(key_);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    void add(const std::wstring& device, const std::wstring& port) {
        ::RegSetValueExW(key_, device.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(port.c_str()),
                         static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
    }
    void addNumber(const std::wstring& name, DWORD value) {
        ::RegSetValueExW(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                         sizeof(value));
    }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
    HKEY key_ = nullptr;
};

} // namespace

TEST(SerialDeviceNames, ListsTheRegisteredPortsInTheOrderOfTheirNumbers) {
    PortListKey key;
    key.add(L"\\Device\\VCP0", L"COM10");
    key.add(L"\\Device\\Serial0", L"COM1");
    key.add(L"\\Device\\com0com10", L"CNCA0");
    key.add(L"\\Device\\VCP1", L"COM2");
    key.add(L"\\Device\\Serial1", L"COM2"); // listed twice by two drivers: offered once
    key.add(L"\\Device\\Empty", L"");
    key.addNumber(L"\\Device\\NotText", 3);
    key.add(L"\\Device\\com0com11", L"CNCB0");
    key.add(L"\\Device\\Serial2", L"COM3x");

    EXPECT_EQ(SerialDeviceNames(HKEY_CURRENT_USER, key.path()),
              (std::vector<std::string>{"COM1", "COM2", "COM10", "CNCA0", "CNCB0", "COM3x"}));
    EXPECT_EQ(SerialDeviceNames(HKEY_CURRENT_USER, key.path() + L"\\missing"),
              std::vector<std::string>{});
}
