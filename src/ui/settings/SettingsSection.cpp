/*
 * Builds a section as a column of an optional headline over a rounded card; every row goes into
 * the card's body layout, and the footer, once set, goes under the card. The helpers parent each
 * new control to the card and add it to the body, so the section owns what they return.
 * settingsTabColumn wraps a tab in a frameless, vertically scrolling area and returns the column
 * that the tab fills with sections.
 */
#include "ui/settings/SettingsSection.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/kit/CardFrame.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/ScrollWheelGuard.h"
#include "ui/kit/Theme.h"

SettingsSection::SettingsSection(const QString& header, QWidget* parent)
    : QWidget(parent)
    , m_card(new CardFrame(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An empty header adds no title, so the card sits at the top of the section.
    if (!header.isEmpty()) {
        auto* title = new StyledLabel(header, TextStyle::headline, NamedColor::primary, this);
        column->addWidget(title);
    }
    m_card->setRadius(8);
    m_card->body()->setContentsMargins(12, 10, 12, 10);
    m_card->body()->setSpacing(8);
    column->addWidget(m_card);
}

QVBoxLayout* SettingsSection::rows() const
{
    return m_card->body();
}

void SettingsSection::setFooter(const QString& text)
{
    // Created on the first call only; later calls just replace the text, so there is never a
    // second footer label.
    if (!m_footer) {
        m_footer = new StyledLabel(text, TextStyle::caption, NamedColor::secondary, this);
        m_footer->setWordWrap(true);
        layout()->addWidget(m_footer);
    }
    m_footer->setText(text);
}

StyledLabel* SettingsSection::addFailureLine(const QString& objectName)
{
    auto* line = new StyledLabel(QString(), TextStyle::caption, NamedColor::red, m_card);
    line->setObjectName(objectName);
    // Plain text, so a failure reason that contains markup characters is shown literally.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    // Stays hidden until the caller sets its text and shows it.
    line->hide();
    rows()->addWidget(line);
    return line;
}

QCheckBox* SettingsSection::addSwitch(const QString& text, const QString& objectName)
{
    auto* box = new QCheckBox(text, m_card);
    box->setObjectName(objectName);
    Theme::setOnCard(box);
    rows()->addWidget(box);
    return box;
}

void SettingsSection::addLabelledRow(const QString& label, QWidget* control)
{
    auto* row = new QHBoxLayout;
    auto* text = new QLabel(label, m_card);
    row->addWidget(text);
    row->addStretch(1);
    // The control is reparented to the card once this row joins the card's body layout.
    row->addWidget(control);
    rows()->addLayout(row);
}

QVBoxLayout* settingsTabColumn(QWidget* tab)
{
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    // Resizable content follows the viewport's width, and with the horizontal bar off, sections
    // fit the width instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    ScrollWheelGuard::install();
    return column;
}
