#include "audio/AudioDiagnosticResult.h"

#include <algorithm>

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
        return QStringLiteral("Cannot Start: ") + m_message;
    }
    return {};
}

QString AudioDiagnosticResult::CaptureTestResult::description() const
{
    switch (m_kind) {
    case Kind::success:
        return QString::asprintf(
            "Success (avg: %.1f dB, peak: %.1f dB)", double(m_averageLevel), double(m_peak));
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
    return std::none_of(issues.cbegin(), issues.cend(), [](const AudioDiagnosticIssue& issue) {
        return issue.severity() == AudioDiagnosticIssue::Severity::critical
            || issue.severity() == AudioDiagnosticIssue::Severity::warning;
    });
}
