#pragma once
// The main window's timers; the ids are fixed and appear in its logs.

constexpr unsigned TIMER_VERIFYPROGRESS_ID = 1920;   // 85 to 90 while the package is checked
constexpr unsigned TIMER_INSTALLPROGRESS_ID = 1921;  // 90 to 99 while its installer runs
constexpr unsigned TIMER_FIRSTPROGRESS_ID = 1922;    // 1 % once the first byte arrived, checked each second
constexpr unsigned TIMER_ATLASTPROGRESS_ID = 1923;   // the last percent after the installer
constexpr unsigned TIMER_SLIDE_ID = 2000;
constexpr unsigned TIMER_SLIDE_STEP_ID = 2001;  // one step of a slide change
constexpr unsigned TIMER_AUTOINSTALL_ID = 666;
constexpr unsigned TIMER_AUTORETRY_ID = 888;
