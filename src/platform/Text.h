// Conversions between the core's narrow 8-bit text and the wide text of the window.
#pragma once

#include <string>
#include <string_view>

// Narrow text that is valid UTF-8 (paths, our own messages) is decoded as UTF-8; any other
// byte string (names from old game files) is taken byte for byte as Latin-1, so no byte is lost.
std::wstring widen(std::string_view text);

// Wide text to UTF-8, the form the Linux file system takes paths in.
std::string narrow(std::wstring_view text);
