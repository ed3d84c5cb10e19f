/*
 * Builds the plain-text diagnostic report from an AudioDiagnosticResult, section by section, and
 * supplies the number and time formatting it uses. text() appends every line through a local
 * lambda, so each line ends with a newline. The device section appears only when device
 * information is present, and the issue list only when there are issues. formatDouble uses
 * std::to_chars, so its notation does not depend on the locale.
 */
#include "audio/DiagnosticReport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>

#include <QDateTime>

#include "audio/AudioDiagnosticResult.h"

namespace diagnosticreport {

namespace {

// Lower-case severity label for the issue lines; a value outside the three cases gives an empty
// string.
QString severityName(AudioDiagnosticIssue::Severity severity)
{
    switch (severity) {
    case AudioDiagnosticIssue::Severity::critical:
        return QStringLiteral("critical");
    case AudioDiagnosticIssue::Severity::warning:
        return QStringLiteral("warning");
    case AudioDiagnosticIssue::Severity::info:
        return QStringLiteral("info");
    }
    return {};
}

} // namespace

QString formatDouble(double value)
{
    // NaN and the infinities get fixed spellings first, so to_chars is only handed finite values.
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back as the same double, which
    // fits well within the 64-byte buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // Integral values print without a point (48000 gives "48000"), so ".0" is added; exponent
    // forms such as "1e+20" are left as they are.
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

QString formatOneDecimal(double value)
{
    char buffer[64];
    // snprintf returns the length it would have written, or a negative value on error. The clamp
    // keeps the string within what the buffer holds: an error gives "", and an over-long result
    // keeps the 63 characters that were written.
    const int length = std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return QString::fromLatin1(buffer, std::clamp(length, 0, int(sizeof buffer) - 1));
}

QString formatTimestamp(const QDateTime& time)
{
    // Converted to UTC first, so the fixed " +0000" suffix matches the printed time; for example,
    // 10:30 at UTC+1 prints as 09:30:00 +0000.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString text(const AudioDiagnosticResult& result)
{
    QString out;
    // Labels that start with "\n" therefore leave an empty line before their section.
    const auto line = [&out](const QString& text) { out += text + u'\n'; };

    line(QStringLiteral("=== Audio Diagnostic Results ==="));
    line(QStringLiteral("Timestamp: ") + formatTimestamp(result.timestamp));
    line(QStringLiteral("Overall Status: ")
        + (result.isHealthy() ? QStringLiteral("Healthy") : QStringLiteral("Issues Found")));
    line(QStringLiteral("\nPermissions:"));
    line(QStringLiteral("  Microphone: ") + Permissions::name(result.permissionStatus.microphone));
    line(QStringLiteral("  Accessibility: ")
        + (result.permissionStatus.accessibility ? QStringLiteral("true")
                                                 : QStringLiteral("false")));
    // The whole device section is left out when no device information was gathered.
    if (const auto& info = result.deviceInfo) {
        line(QStringLiteral("\nDevices:"));
        line(QStringLiteral("  Available: ") + QString::number(info->availableDevices.size()));
        line(QStringLiteral("  Selected: ")
            + (info->selectedDevice ? info->selectedDevice->name : QStringLiteral("None")));
        line(QStringLiteral("  Default: ")
            + info->defaultDeviceName.value_or(QStringLiteral("None")));
        line(QStringLiteral("  Sample Rate: ") + formatDouble(info->inputSampleRate));
        line(QStringLiteral("  Channels: ") + QString::number(info->inputChannels));
        if (info->soundServerError)
            line(
                QStringLiteral("  Sound Server: Not reachable (") + *info->soundServerError + u')');
    }
    line(QStringLiteral("\nAudio Engine: ") + result.audioEngineStatus.description());
    line(QStringLiteral("\nCapture Test: ")
        + result.captureTestResult.value_or(AudioDiagnosticResult::CaptureTestResult::notTested())
              .description());
    // The count header and the entries appear only when there is at least one issue; each issue
    // takes three lines.
    if (!result.issues.isEmpty()) {
        line(QStringLiteral("\nIssues Found (%1):").arg(result.issues.size()));
        for (const auto& issue : result.issues) {
            line(QStringLiteral("  [") + severityName(issue.severity()) + QStringLiteral("] ")
                + issue.title());
            line(QStringLiteral("    ") + issue.description());
            line(QStringLiteral("    Fix: ") + issue.remediation());
        }
    }
    line(QStringLiteral("================================"));
    return out;
}

} // namespace diagnosticreport
