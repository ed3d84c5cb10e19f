#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "history/WordTimestamp.h"

// A transcript split into timed segments: a new segment starts after a pause of more than
// half a second between two words. Each segment shows its start time beside its text.
class SegmentedTextView : public QWidget
{
    Q_OBJECT
public:
    struct Segment
    {
        double start = 0;
        QString text;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    static constexpr double pauseSeconds = 0.5;

    explicit SegmentedTextView(const QList<WordTimestamp>& words, QWidget* parent = nullptr);

    static QList<Segment> segments(const QList<WordTimestamp>& words);
    // "MM:SS" of whole seconds; minutes are not wrapped into hours.
    static QString formatTime(double seconds);
};
