#pragma once

#include <optional>

#include <QMetaType>
#include <QString>
#include <QUuid>

// One audio problem found by a check: how serious, what to tell the user, what to do, and
// the fix the system can run itself. Each finding is its own: equal only to its copies.
class AudioDiagnosticIssue
{
public:
    enum class Severity { critical = 3, warning = 2, info = 1 };
    enum class FixAction {
        openMicrophoneSettings,
        openAccessibilitySettings,
        requestMicrophonePermission,
        selectDefaultDevice,
        refreshDevices,
    };

    AudioDiagnosticIssue(Severity severity, const QString& title, const QString& description,
        const QString& remediation, bool canAutoFix, std::optional<FixAction> fixAction);

    static std::optional<Severity> severityFromRawValue(int rawValue);
    // No device list because the sound server cannot be reached: a missing microphone would
    // send the user looking for the wrong fault. `reason` is the server connection's error.
    static AudioDiagnosticIssue soundServerNotRunning(
        const QString& reason, std::optional<FixAction> fixAction = std::nullopt);

    QUuid id() const { return m_id; }
    Severity severity() const { return m_severity; }
    QString title() const { return m_title; }
    QString description() const { return m_description; }
    QString remediation() const { return m_remediation; }
    bool canAutoFix() const { return m_canAutoFix; }
    std::optional<FixAction> fixAction() const { return m_fixAction; }

    friend bool operator==(const AudioDiagnosticIssue& a, const AudioDiagnosticIssue& b)
    {
        return a.m_id == b.m_id;
    }

private:
    QUuid m_id;
    Severity m_severity;
    QString m_title;
    QString m_description;
    QString m_remediation;
    bool m_canAutoFix;
    std::optional<FixAction> m_fixAction;
};

inline size_t qHash(const AudioDiagnosticIssue& issue, size_t seed = 0)
{
    return qHash(issue.id(), seed);
}

Q_DECLARE_METATYPE(AudioDiagnosticIssue)
