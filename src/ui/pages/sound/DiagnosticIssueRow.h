#pragma once

#include <QWidget>

#include "audio/AudioDiagnosticIssue.h"
#include "ui/kit/Theme.h"

class QPushButton;

// One finding of a diagnostic run: the severity symbol, the title and what to do, and a
// "Fix" button when the system can fix it itself.
class DiagnosticIssueRow : public QWidget
{
    Q_OBJECT
public:
    explicit DiagnosticIssueRow(const AudioDiagnosticIssue& issue, QWidget* parent = nullptr);

    const AudioDiagnosticIssue& issue() const { return m_issue; }
    // None when the finding has no automatic fix.
    QPushButton* fixButton() const { return m_fix; }

    static QString symbolName(AudioDiagnosticIssue::Severity severity);
    static NamedColor colorOf(AudioDiagnosticIssue::Severity severity);

signals:
    void fixRequested(AudioDiagnosticIssue::FixAction action);

private:
    AudioDiagnosticIssue m_issue;
    QPushButton* m_fix = nullptr;
};
