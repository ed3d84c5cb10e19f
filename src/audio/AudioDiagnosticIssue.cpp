/*
 * Builds audio findings. The general constructor gives each finding a fresh random identifier, so
 * no two constructed findings compare equal. severityFromRawValue turns a stored number back into
 * a severity, and soundServerNotRunning assembles the fixed wording for an unreachable sound
 * server.
 */
#include "audio/AudioDiagnosticIssue.h"

AudioDiagnosticIssue::AudioDiagnosticIssue(Severity severity, const QString& title,
    const QString& description, const QString& remediation, bool canAutoFix,
    std::optional<FixAction> fixAction)
    : m_id(QUuid::createUuid())
    , m_severity(severity)
    , m_title(title)
    , m_description(description)
    , m_remediation(remediation)
    , m_canAutoFix(canAutoFix)
    , m_fixAction(fixAction)
{ }

std::optional<AudioDiagnosticIssue::Severity> AudioDiagnosticIssue::severityFromRawValue(
    int rawValue)
{
    // Only 1, 2 and 3 map to a severity, matching the enum's declared values; any other number,
    // such as 0 or 4, yields none.
    switch (rawValue) {
    case 1:
        return Severity::info;
    case 2:
        return Severity::warning;
    case 3:
        return Severity::critical;
    default:
        return std::nullopt;
    }
}

AudioDiagnosticIssue AudioDiagnosticIssue::soundServerNotRunning(
    const QString& reason, std::optional<FixAction> fixAction)
{
    QString description
        = QStringLiteral("The sound server (PulseAudio or PipeWire) cannot be reached");
    // An empty reason closes the sentence at once; otherwise the reason follows a colon and gets
    // its own closing period.
    description += reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason + u'.';
    // canAutoFix is derived from whether a fix was passed, so the flag and the action cannot
    // disagree.
    return AudioDiagnosticIssue(Severity::critical, QStringLiteral("Sound Server Not Running"),
        description,
        QStringLiteral("Start the sound server (PulseAudio or PipeWire), then try again."),
        fixAction.has_value(), fixAction);
}
