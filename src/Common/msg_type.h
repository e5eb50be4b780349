#pragma once
// The kinds of message box; each picks its icon, texts and buttons.

enum EnumMsgType : int {
  MsgReplace = 0,
  MsgCancel = 2,
  MsgAppExist = 3,
  MsgPathError = 4,
  MsgInstallRunTimeOut = 6,
  MsgMD5Fail = 7,
  MsgUrlFail = 8,
  MsgInternetFail = 9,
  MsgInternetTimeout = 10,
  MsgNoEnoughSpace = 11,
  MsgClickShortcutToLaunch = 12,
  MsgNotSupportSystem = 13,
  MsgAgree = 14
};
