#pragma once

#include <QFont>
#include <QWidget>

#include "ui/kit/Theme.h"

// A filled circle with a name's first letter in its centre: teal at 20 % behind the letter in
// teal. An empty name leaves the circle empty.
//   auto* avatar = new InitialAvatar(profile.name, 80, systemFont(32, QFont::Bold), this);
class InitialAvatar : public QWidget
{
    Q_OBJECT
public:
    InitialAvatar(const QString& name, int diameter, const QFont& font, QWidget* parent = nullptr);

    QString initial() const { return m_initial; }
    void setName(const QString& name);
    // The first user-perceived character of `name`, upper-cased in full (one letter may
    // become two, as "ß" becomes "SS").
    static QString initialOf(const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initial;
    int m_diameter;
    QFont m_font;
};
