#pragma once
// Sends every line of the one log (logger "default", Info level) to standard
// output and to the given file. The file is never opened through a link nor
// when it belongs to someone else: lines then go to standard output only,
// the first of them saying why.

#include <string>

void ConfigureLogFile(const std::wstring& logPath);
