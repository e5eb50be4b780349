#pragma once
// Language texts such as "%0.f%% completed" or "Space available : %.1fGB"
// are printf formats with one floating-point number. They come from the skin,
// so a format is checked before use: one that holds anything but "%%" and at
// most one floating-point directive (flags, width and precision of at most
// two digits) is returned unchanged instead of reaching swprintf.

#include <span>
#include <string>

std::wstring FormatNumberTemplate(const std::wstring& format, double value);

// The same for texts: the format's "%s" filled in with `texts` in order (and
// any "%%"); a format with any other directive, or with more "%s" than
// texts, is returned unchanged.
std::wstring FormatTextTemplate(const std::wstring& format, std::span<const std::wstring> texts);
std::wstring FormatTextTemplate(const std::wstring& format, const std::wstring& text);

// The same for a text with two counts ("Slide %d of %d"): its two "%d"
// filled in order.
std::wstring FormatCountTemplate(const std::wstring& format, int first, int second);
