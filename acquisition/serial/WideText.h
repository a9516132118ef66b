#pragma once

// Between the UTF-8 the program keeps its port names in and the UTF-16 of the Windows API.

#include <string>
#include <string_view>

std::string Utf8(std::wstring_view text);

// Empty when `text` is not valid UTF-8: no such name can be opened.
std::wstring Utf16(std::string_view text);
