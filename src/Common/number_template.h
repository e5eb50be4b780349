#pragma once
// Language texts such as "%0.f%% completed" or "Space available : %.1fGB"
// are printf formats with one floating-point number. They come from the skin,
// so a format is checked before use: one that holds anything but "%%" and at
// most one floating-point directive (flags, width and precision of at most
// two digits) is returned unchanged instead of reaching swprintf.

#include <string>

std::wstring FormatNumberTemplate(const std::wstring& format, double value);

// The same for a text: the format's one "%s" (and any "%%") filled in; a
// format with any other directive is returned unchanged.
std::wstring FormatTextTemplate(const std::wstring& format, const std::wstring& text);

// The same for a text with two counts ("Slide %d of %d"): its two "%d"
// filled in order.
std::wstring FormatCountTemplate(const std::wstring& format, int first, int second);
