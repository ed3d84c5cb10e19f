#pragma once

#include <QDateTime>
#include <QString>

struct AudioDiagnosticResult;

// The plain-text report of a diagnostic run that goes to standard output, every line ended by
// a newline.
namespace diagnosticreport {

QString text(const AudioDiagnosticResult& result);
// A double as the report shows it: shortest round-trip form, always with a fractional part
// ("48000.0", "0.0", "44100.5").
QString formatDouble(double value);
// "%.1f" as C formats it: halfway cases go to the even digit (1.25 -> "1.2"), as everywhere
// else on the desktop; Qt's own formatting rounds them up.
QString formatOneDecimal(double value);
// "2026-03-14 09:30:00 +0000": the instant in UTC.
QString formatTimestamp(const QDateTime& time);

} // namespace diagnosticreport
