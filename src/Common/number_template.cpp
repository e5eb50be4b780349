#include "Common/number_template.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Skips up to two digits; false when a third follows.
bool SkipShortNumber(const std::wstring& text, std::size_t& i) {
  for (int digits = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    if (++digits > 2) return false;
  }
  return true;
}

// The format holds "%%" and at most one directive that takes a double.
bool IsSafeFormat(const std::wstring& format) {
  int directives = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') continue;
    if (++i < format.size() && format[i] == L'%') continue;
    while (i < format.size() && std::wcschr(L"-+ #0", format[i]) && format[i] != L'\0') ++i;
    if (!SkipShortNumber(format, i)) return false;
    if (i < format.size() && format[i] == L'.') {
      ++i;
      if (!SkipShortNumber(format, i)) return false;
    }
    if (i >= format.size() || !std::wcschr(L"fFeEgGaA", format[i]) || format[i] == L'\0') {
      return false;
    }
    if (++directives > 1) return false;
  }
  return true;
}

// `format` with its "%%" made "%" and its `directive`s ("%s", "%d") filled
// with `values` in order; unchanged when it holds any other directive or
// more of them than there are values.
std::wstring FillTemplate(const std::wstring& format, wchar_t directive,
                          const std::vector<std::wstring>& values) {
  std::wstring result;
  std::size_t filled = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') {
      result.push_back(format[i]);
    } else if (i + 1 < format.size() && format[i + 1] == L'%') {
      result.push_back(L'%');
      ++i;
    } else if (i + 1 < format.size() && format[i + 1] == directive && filled < values.size()) {
      result += values[filled++];
      ++i;
    } else {
      return format;
    }
  }
  return result;
}

}  // namespace

std::wstring FormatNumberTemplate(const std::wstring& format, double value) {
  if (!IsSafeFormat(format)) return format;
  // Width and precision are at most 99; 400 more holds any double in %f.
  std::vector<wchar_t> buffer(format.size() + 512);
  const int written = std::swprintf(buffer.data(), buffer.size(), format.c_str(), value);
  if (written < 0) return format;
  return std::wstring(buffer.data(), static_cast<std::size_t>(written));
}

std::wstring FormatTextTemplate(const std::wstring& format, std::span<const std::wstring> texts) {
  return FillTemplate(format, L's', std::vector<std::wstring>(texts.begin(), texts.end()));
}

std::wstring FormatTextTemplate(const std::wstring& format, const std::wstring& text) {
  return FillTemplate(format, L's', {text});
}

std::wstring FormatCountTemplate(const std::wstring& format, int first, int second) {
  return FillTemplate(format, L'd', {std::to_wstring(first), std::to_wstring(second)});
}
