#pragma once
// The customer LED display: a program of its own in LedDisplayDir shows the one line of
// "leddisp.txt" there. The client writes the file and starts the program, never waiting for it.
// The folder comes from ReadLedDisplayDir (foundation/parameterloader.h), which LoadParameters
// runs when SF_LEDDISPJK is "Y".
#include <QString>

// Writes `text` as the only line of LedDisplayDir/leddisp.txt and starts the display program
// there (leddispjk.ini [LDJK] EXE, "leddisp.exe" when unset) detached, with "leddisp.txt" as its
// argument. False, after the box "收费显示屏文件的目录...创建不成功,操作失败!", when the folder is
// missing and cannot be made. A missing or failing program is not reported.
bool ShowOnLedDisplay(const QString& text);

// What the windows call: shows `text` only when SF_LEDDISPJK is "Y" and the folder is known.
void ShowAmountOnLedDisplay(const QString& text);
