#pragma once

#include <optional>

#include <QCoroTask>
#include <QWidget>

#include "audio/AudioDevice.h"
#include "audio/AudioDiagnosticIssue.h"

class AudioDeviceService;
class AudioQuickCheck;
class BusySpinner;
class QPushButton;
class StyledLabel;
class SymbolLabel;

// "Audio Status" under the recording information: runs the quick audio check each time the
// row comes on screen, shows "Ready" or the problem found (red when critical, orange
// otherwise) and, for a problem the system can fix, the remedy and a "Fix" button that runs
// the fix and checks again. While on screen it checks again whenever the device list changes
// (a microphone plugged in, the sound server back).
class AudioHealthStatusRow : public QWidget
{
    Q_OBJECT
public:
    AudioHealthStatusRow(
        AudioQuickCheck& check, AudioDeviceService& devices, QWidget* parent = nullptr);

    const std::optional<AudioDiagnosticIssue>& issue() const { return m_issue; }
    bool isChecking() const { return m_isChecking; }

    void runCheck();
    void applyFix(AudioDiagnosticIssue::FixAction action);

signals:
    // A check has ended and its result is shown.
    void checkFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> check();
    QCoro::Task<> fixThenCheck(AudioDiagnosticIssue::FixAction action);
    void refresh();
    void devicesChanged(const QList<AudioDevice>& devices);

    AudioQuickCheck& m_check;
    // The list the last check saw: the check refreshes the list itself, which must not count
    // as a change.
    QList<AudioDevice> m_devicesSeen;
    // Whether the sound server answered then: it may come back with no device, as it went.
    bool m_serverSeen;
    AudioDeviceService& m_devices;
    bool m_checkAgain = false;
    std::optional<AudioDiagnosticIssue> m_issue;
    bool m_isChecking = false;
    BusySpinner* m_spinner;
    QWidget* m_result;
    SymbolLabel* m_resultSymbol;
    StyledLabel* m_resultText;
    QWidget* m_fixRow;
    StyledLabel* m_remediation;
    QPushButton* m_fix;
};
