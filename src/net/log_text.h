#pragma once
// Text from outside the program (a server's answer fields, header values,
// URLs) as it goes into the log: control characters are written as escapes,
// so no such text can end a log line and make up the next one.

#include <string>
#include <string_view>

// CR, LF and TAB as "\r", "\n", "\t", every other byte below 0x20 and DEL
// as "\xHH"; everything else as it is.
std::string ForLog(std::string_view text);
// The same of the text's narrow (UTF-8, the ANSI code page) form.
std::string ForLog(const std::wstring& text);
