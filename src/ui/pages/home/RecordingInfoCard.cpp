/*
 * Shows four label-value rows about the recording setup, with an audio health row below them.
 * refresh rewrites the four values from the device service, the user settings and the dictation
 * control. The change signals of those three sources each call refresh.
 */
#include "ui/pages/home/RecordingInfoCard.h"

#include <cmath>
#include <limits>

#include <QVBoxLayout>

#include "audio/AudioDeviceService.h"
#include "desktop/LinuxWording.h"
#include "dictation/DictationControl.h"
#include "settings/UserSettings.h"
#include "ui/pages/home/AudioHealthStatusRow.h"
#include "ui/pages/home/InfoRow.h"

RecordingInfoCard::RecordingInfoCard(DictationControl& dictation, AudioDeviceService& devices,
    UserSettings& settings, AudioQuickCheck& check, QWidget* parent)
    : CardFrame(QStringLiteral("Recording Settings"), parent)
    , m_dictation(dictation)
    , m_devices(devices)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("recordingInfoCard"));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    // The rows are created in this order, and refresh addresses them by index 0 to 3. The label
    // order and those indices must change together.
    for (const QString& label : { QStringLiteral("Microphone"), QStringLiteral("Hotkey"),
             QStringLiteral("Mode"), QStringLiteral("Max Duration") }) {
        auto* row = new InfoRow(label, QString(), this);
        m_rows.append(row);
        rows->addWidget(row);
    }
    // The health row is handed the check and the device service, and refresh never touches it.
    m_audioHealth = new AudioHealthStatusRow(check, devices, this);
    rows->addWidget(m_audioHealth);
    body()->addLayout(rows);

    connect(
        &m_devices, &AudioDeviceService::selectedDeviceChanged, this, &RecordingInfoCard::refresh);
    connect(&m_settings, &UserSettings::recordingModeChanged, this, &RecordingInfoCard::refresh);
    connect(
        &m_dictation, &DictationControl::mainShortcutChanged, this, &RecordingInfoCard::refresh);
    connect(
        &m_settings, &UserSettings::maxRecordingDurationChanged, this, &RecordingInfoCard::refresh);
    refresh();
}

QString RecordingInfoCard::maxDurationText(double seconds)
{
    // The setting is a finite number of seconds; the clamp keeps even a broken value in range.
    constexpr double limit = double(std::numeric_limits<int>::max());
    const double whole
        = std::isfinite(seconds) ? std::clamp(std::trunc(seconds), -limit, limit) : 0;
    return QStringLiteral("%1s").arg(qint64(whole));
}

void RecordingInfoCard::refresh()
{
    const auto& device = m_devices.selectedDevice();
    // With no selected device, the row reads Not selected.
    m_rows[0]->setValue(device ? device->name : QStringLiteral("Not selected"));
    // The shortcut as set, and what pressing it does in the mode set.
    const auto shortcut = m_dictation.mainShortcut();
    // This text depends on the mode as well as the shortcut. That is why both recordingModeChanged
    // and mainShortcutChanged call refresh.
    m_rows[1]->setValue(m_settings.recordingMode() == RecordingMode::pushToTalk
            ? LinuxWording::text(u"⌃⇧Space (hold to talk)", shortcut)
            : LinuxWording::text(u"⌃⇧Space (press to toggle)", shortcut));
    m_rows[2]->setValue(rawValue(m_settings.recordingMode()));
    m_rows[3]->setValue(maxDurationText(m_settings.maxRecordingDuration()));
}
