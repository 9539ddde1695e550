#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The text frame stations and the counter exchange: Action "?" StationIP "?" Msg, with no
// terminator. Whatever one read returns is one frame.

// The DONE replies.
inline const QString kDoneComState = QStringLiteral("0");
inline const QString kDoneNamePassFailed = QStringLiteral("1");
inline const QString kDoneSetPass = QStringLiteral("2");
inline const QString kDoneLoginFailed = QStringLiteral("3");
inline const QString kDoneLogout = QStringLiteral("4");
inline const QString kDoneNoSession = QStringLiteral("5");

// The user name of a connection nobody is logged in on.
inline const QString kNoUserName = QStringLiteral("012345678901234567890");
// The answer of every failed time conversion, and "nothing left".
inline const QString kNoTimeLeft = QStringLiteral("00:00:00");
// The supervisor's fixed time left.
inline const QString kAdminTimeLeft = QStringLiteral("10:00:00");

// Separator positions are kept within the first 32766 characters of a frame.
constexpr int kMaxFrameLength = 32766;

// Takes a frame apart; all three outputs are empty when it is refused. Action comes back
// in upper case.
void ParseMessage(const QString& frame, QString& action, QString& stationIP, QString& msg);
// Up to four "%"-separated fields; the fourth keeps the rest of the text.
void SplitFields(const QString& msg, QString& f1, QString& f2, QString& f3, QString& f4);
// DATETIME's answer for a moment: its day number "%" the time of day "hh:mm" (24-hour).
QString DateTimeReply(const QDateTime& at);
// A dotted address as stations write it (at least 8 characters, three dots, runs 0..255).
bool IsValidIP(const QString& text);

// A text that reads as a number (a day in a frame may carry a fraction).
bool IsNumericText(const QString& text);
// A whole number written with digits only (member and booking numbers), within 32 bits.
std::optional<int> ParseWholeNumber(const QString& text);
// A numeric text rounded to the nearest whole number, halves to even; nothing when it is
// not numeric or does not fit 32 bits.
std::optional<int> RoundedDay(const QString& text);

// The frame as the logs show it: passwords of NAMEPASS, SETPASS and the GETPASS reply are
// masked. Outbound frames pass their action so that a GETPASS reply is recognised.
QString MaskFrameForLog(const QString& frame, bool outbound);
