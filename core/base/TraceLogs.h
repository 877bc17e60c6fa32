#pragma once

#include <QString>

// The workstation's two support logs. Each line is "y-m-d;h:n:s;message"
// (numbers without leading zeros), appended by its own open-write-close so
// that a crash loses nothing already written and two instances can share
// the files. A file that cannot be written raises Exception; the line is lost.

// Today's trace file "QuioTrace-Log yyyy.mm.dd.txt" in the temporary folder.
// Callers write only while GlobalParams.ModeDebug is on.
void WriteTraceLog(const QString &message);
// "QuioException.log" in the program's data folder; line breaks and tabs
// become spaces, so one event is one line.
void WriteExceptionLog(const QString &message);

QString TraceLogPath(); // today's
QString ExceptionLogPath();
