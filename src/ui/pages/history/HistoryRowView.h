#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "history/TranscriptionResult.h"
#include "ui/pages/history/HistoryServices.h"

class ExportOptionsSheet;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;
class SegmentedTextView;
class StyledLabel;
class TranscriptionDetailsSheet;
class WaveformPreview;

// Which text a history row shows; the raw value is the label of the mode's button.
enum class TranscriptionViewMode { original, improved, segmented };
QString rawValue(TranscriptionViewMode mode);

// One past transcription in the History list: its text in the chosen view mode, the badge
// for an improved text, and the date, length and model. The selected row adds the mode
// buttons, playback and its figures. The row never changes the record.
class HistoryRowView : public QWidget
{
    Q_OBJECT
public:
    HistoryRowView(const TranscriptionResult& result, const HistoryServices& services,
        QWidget* parent = nullptr);

    const TranscriptionResult& result() const { return m_result; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }
    TranscriptionViewMode viewMode() const { return m_viewMode; }
    void setViewMode(TranscriptionViewMode mode);

    QString displayedText() const;
    void copyDisplayedText();
    bool showsImprovedBadge() const;
    // Date (as of the clock's now), length and model, as the info row shows them.
    QStringList infoTexts() const;
    // The day has changed: "Today" may have become "Yesterday".
    void refreshDate();

    // The parts that exist only while selected or hovered; null otherwise.
    QWidget* viewModeSelector() const { return m_selector; }
    QToolButton* viewModeButton(TranscriptionViewMode mode) const;
    WaveformPreview* waveform() const { return m_waveform; }
    QWidget* statsStripWidget() const { return m_stats; }
    QWidget* actionBar() const { return m_actions; }
    QToolButton* actionButton(const QString& objectName) const;
    StyledLabel* textLabel() const { return m_text; }
    SegmentedTextView* segmentedView() const { return m_segmented; }
    ExportOptionsSheet* exportSheet() const;
    TranscriptionDetailsSheet* detailsSheet() const;

    void showExportOptions();
    void showDetails();

    // "Today, 3:05 PM", "Yesterday, ...", or the medium date and short time.
    static QString formattedDate(const QDateTime& date, const QDateTime& now);
    static QList<QPair<QString, QString>> statsStrip(const TranscriptionResult& result);
    // Whether the badge shows: an improved text that differs from the raw one.
    static bool hasDifferentImprovedText(const TranscriptionResult& result);

signals:
    // Pressed with the pointer, or Space or Return while the row has the focus.
    void clicked(const QUuid& id);
    void deleteRequested(const QUuid& id);
    // A key that moves between rows (Up, Down, Home, End, Page Up, Page Down) while the row
    // has the focus.
    void moveRequested(const QUuid& from, int key);
    void focused(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildContent();
    // Cuts the unselected row's text to its three lines at the row's width.
    void clampText();
    void makeTextSelectable();
    void updateActionBar();
    void updateSelectorLooks();
    QRect badgeRect() const;

    TranscriptionResult m_result;
    HistoryServices m_services;
    int m_clampedWidth = -1;
    bool m_selected = false;
    bool m_hovering = false;
    TranscriptionViewMode m_viewMode = TranscriptionViewMode::improved;
    QVBoxLayout* m_column;
    QSpacerItem* m_badgeSpace = nullptr;
    class InfoStrip;
    InfoStrip* m_info;
    QWidget* m_selector = nullptr;
    StyledLabel* m_text = nullptr;
    SegmentedTextView* m_segmented = nullptr;
    WaveformPreview* m_waveform = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_stats = nullptr;
    QWidget* m_actions = nullptr;
    QPointer<ExportOptionsSheet> m_exportSheet;
    QPointer<TranscriptionDetailsSheet> m_detailsSheet;
};
