#pragma once
// Names a server gives that become file names must stay inside the folder
// they are put in.

#include <string>

// One name inside a folder: not empty, not "." or "..", and without "/" or
// NUL.
bool IsPlainFileName(const std::wstring& name);
// A piece that is joined with others into one file name: without "/" or NUL.
bool IsFileNamePart(const std::wstring& text);
