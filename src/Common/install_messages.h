#pragma once
// Messages the install flow and the message box post to the main window.

#include "ui/messages.h"

constexpr unsigned WM_DELETE_PACKAGE = ui::WM_USER + 1919;     // 2943
constexpr unsigned WM_DOWNLOAD_FAILED = ui::WM_USER + 1920;    // 2944
constexpr unsigned WM_PACKAGE_READY = ui::WM_USER + 1921;      // 2945
constexpr unsigned WM_DOWNLOAD_COMPLETE = ui::WM_USER + 1922;  // 2946
constexpr unsigned WM_INSTALL_STARTED = ui::WM_USER + 1923;    // 2947
constexpr unsigned WM_INSTALL_TIMEOUT = ui::WM_USER + 1924;    // 2948
constexpr unsigned WM_INSTALL_FINISHED = ui::WM_USER + 1925;   // 2949
constexpr unsigned WM_VERIFY_FAILED = ui::WM_USER + 1926;      // 2950
