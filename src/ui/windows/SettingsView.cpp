#include "ui/windows/SettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Settings"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    resize(600, 450);
}
