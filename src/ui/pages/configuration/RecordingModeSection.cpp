/*
 * Lists one row per recording mode. A click stores that row's mode in UserSettings, and the
 * settings' recordingModeChanged signal calls refresh, which marks as selected the row whose mode
 * is stored. Rows are created unselected and take their state only from refresh.
 */
#include "ui/pages/configuration/RecordingModeSection.h"

#include "settings/UserSettings.h"
#include "ui/kit/CardFrame.h"
#include "ui/pages/configuration/RecordingModeRow.h"

RecordingModeSection::RecordingModeSection(UserSettings& settings, QWidget* parent)
    : ConfigurationSection(QStringLiteral("Recording Mode"), QStringLiteral("mic"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("recordingModeSection"));
    QList<OptionRow*> rows;
    for (const RecordingMode mode : allCases<RecordingMode>()) {
        auto* row = new RecordingModeRow(mode, false, card());
        connect(row, &RecordingModeRow::clicked, this,
            [this, mode] { m_settings.setRecordingMode(mode); });
        m_rows.append(row);
        rows.append(row);
    }
    setOptionRows(rows);
    connect(&m_settings, &UserSettings::recordingModeChanged, this, &RecordingModeSection::refresh);
    refresh();
}

void RecordingModeSection::refresh()
{
    // The selection follows the stored mode and not the click itself.
    for (auto* row : std::as_const(m_rows))
        row->setSelected(row->mode() == m_settings.recordingMode());
}
