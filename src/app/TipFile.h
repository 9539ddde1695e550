#pragma once

#include <QString>
#include <QStringList>

// The tips file of the tip of the day: plain text, one tip per line.

inline const QString kTipsFileName = QStringLiteral("TIPS.TXT");

// Reads every line of the file as a tip, an empty line too, in the order of the file
// (lines end in CR LF; a lone LF is taken as well, and a last line without an end counts).
// False when the name is empty or no such file exists.
bool ReadTipsFile(const QString& file, QStringList& tips);

// The position (1..count) that a random number r, 0 <= r < 1, picks; 0 when there are no
// tips.
int PickTip(double r, int count);

// What the window shows when the tips file is missing.
QString MissingTipsNotice();
