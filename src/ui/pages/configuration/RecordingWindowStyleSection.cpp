/*
 * Lists one row per recording window style. A click stores that row's style in UserSettings.
 * refresh runs at start and on each recordingWindowStyleChanged, and it selects the row whose
 * style equals the stored one. The click handler never sets a selection itself, so the rows show
 * only what the settings hold.
 */
#include "ui/pages/configuration/RecordingWindowStyleSection.h"

#include "settings/UserSettings.h"
#include "ui/kit/CardFrame.h"
#include "ui/pages/configuration/WindowStyleRow.h"

RecordingWindowStyleSection::RecordingWindowStyleSection(UserSettings& settings, QWidget* parent)
    : ConfigurationSection(QStringLiteral("Recording Window"), QStringLiteral("macwindow"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("recordingWindowStyleSection"));
    QList<OptionRow*> rows;
    for (const RecordingWindowStyle style : allCases<RecordingWindowStyle>()) {
        auto* row = new WindowStyleRow(style, false, card());
        connect(row, &WindowStyleRow::clicked, this,
            [this, style] { m_settings.setRecordingWindowStyle(style); });
        m_rows.append(row);
        rows.append(row);
    }
    setOptionRows(rows);
    connect(&m_settings, &UserSettings::recordingWindowStyleChanged, this,
        &RecordingWindowStyleSection::refresh);
    refresh();
}

void RecordingWindowStyleSection::refresh()
{
    // Every row is compared, so a previously selected row is cleared as the new one is marked.
    for (auto* row : std::as_const(m_rows))
        row->setSelected(row->style() == m_settings.recordingWindowStyle());
}
