/*
 * Builds one finding as a tinted card. The severity picks the tint and symbol through colorOf and
 * symbolName, and the title and remediation stack beside the symbol. A Fix button is added only
 * when the finding can be fixed automatically and names its action; fixRequested then carries that
 * action out of the row.
 */
#include "ui/pages/sound/DiagnosticIssueRow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/CardFrame.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/TextStyle.h"

DiagnosticIssueRow::DiagnosticIssueRow(const AudioDiagnosticIssue& issue, QWidget* parent)
    : QWidget(parent)
    , m_issue(issue)
{
    setObjectName(QStringLiteral("diagnosticIssueRow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new CardFrame(this);
    card->setRadius(8);
    // The tint is the symbol's colour at 10%.
    card->setFill(colorOf(issue.severity()), 0.1);
    card->body()->setContentsMargins(10, 10, 10, 10);
    outer->addWidget(card);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* symbol
        = new SymbolLabel(symbolName(issue.severity()), 13, colorOf(issue.severity()), card);
    symbol->setObjectName(QStringLiteral("severitySymbol"));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new StyledLabel(issue.title(), TextStyle::subheadline, NamedColor::primary, card);
    title->setObjectName(QStringLiteral("issueTitle"));
    title->setWeight(QFont::Bold);
    text->addWidget(title);
    auto* remediation
        = new StyledLabel(issue.remediation(), TextStyle::caption, NamedColor::secondary, card);
    remediation->setObjectName(QStringLiteral("issueRemediation"));
    // Long advice is held to three lines so that one finding does not stretch the list.
    remediation->setMaximumLines(3);
    text->addWidget(remediation);
    row->addLayout(text, 1);

    // Both are required: a finding marked auto-fixable but without an action gets no button, and
    // fixButton() stays null.
    if (issue.canAutoFix() && issue.fixAction()) {
        m_fix = new QPushButton(QStringLiteral("Fix"), card);
        m_fix->setObjectName(QStringLiteral("issueFix"));
        m_fix->setFont(textStyleFont(TextStyle::subheadline));
        // The action is copied into the lambda, so a click sends it without reading m_issue again.
        const auto action = *issue.fixAction();
        connect(m_fix, &QPushButton::clicked, this, [this, action] { emit fixRequested(action); });
        row->addWidget(m_fix, 0, Qt::AlignTop);
    }
    card->body()->addLayout(row);
}

QString DiagnosticIssueRow::symbolName(AudioDiagnosticIssue::Severity severity)
{
    switch (severity) {
    case AudioDiagnosticIssue::Severity::critical:
        return QStringLiteral("exclamationmark.triangle.fill");
    case AudioDiagnosticIssue::Severity::warning:
        return QStringLiteral("exclamationmark.circle.fill");
    case AudioDiagnosticIssue::Severity::info:
        return QStringLiteral("info.circle.fill");
    }
    // A value outside the three enumerators gets an empty name.
    return {};
}

NamedColor DiagnosticIssueRow::colorOf(AudioDiagnosticIssue::Severity severity)
{
    switch (severity) {
    case AudioDiagnosticIssue::Severity::critical:
        return NamedColor::red;
    case AudioDiagnosticIssue::Severity::warning:
        return NamedColor::orange;
    case AudioDiagnosticIssue::Severity::info:
        return NamedColor::blue;
    }
    // A value outside the three enumerators falls back to blue, the info colour.
    return NamedColor::blue;
}
