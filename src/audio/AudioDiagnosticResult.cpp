/*
 * Renders the engine and capture outcomes as one-line texts for the diagnostic report. It also
 * judges a list of findings healthy by severity alone.
 */
#include "audio/AudioDiagnosticResult.h"

#include <algorithm>

#include "audio/DiagnosticReport.h"

QString AudioDiagnosticResult::AudioEngineStatus::description() const
{
    switch (m_kind) {
    case Kind::notTested:
        return QStringLiteral("Not Tested");
    case Kind::healthy:
        return QStringLiteral("Healthy");
    case Kind::cannotCreate:
        return QStringLiteral("Cannot Create");
    case Kind::invalidInputFormat:
        return QStringLiteral("Invalid Input Format");
    case Kind::cannotStart:
        // Only cannotStart carries a message, and it is appended after the colon.
        return QStringLiteral("Cannot Start: ") + m_message;
    }
    // Reached only if m_kind holds a value outside the enumerators, which gives an empty text.
    return {};
}

QString AudioDiagnosticResult::CaptureTestResult::description() const
{
    switch (m_kind) {
    case Kind::success:
        // Both levels go through the report's one-decimal formatting, so this text matches the
        // figures printed elsewhere in the report.
        return QStringLiteral("Success (avg: ") + diagnosticreport::formatOneDecimal(m_averageLevel)
            + QStringLiteral(" dB, peak: ") + diagnosticreport::formatOneDecimal(m_peak)
            + QStringLiteral(" dB)");
    case Kind::failed:
        return QStringLiteral("Failed: ") + m_message;
    case Kind::notTested:
        return QStringLiteral("Not Tested");
    case Kind::noAudioCaptured:
        return QStringLiteral("No Audio Captured");
    }
    return {};
}

bool AudioDiagnosticResult::isHealthy(const QList<AudioDiagnosticIssue>& issues)
{
    // Info findings do not count against health, so an empty list, or one holding only info
    // findings, is healthy.
    return std::none_of(issues.cbegin(), issues.cend(), [](const AudioDiagnosticIssue& issue) {
        return issue.severity() == AudioDiagnosticIssue::Severity::critical
            || issue.severity() == AudioDiagnosticIssue::Severity::warning;
    });
}
