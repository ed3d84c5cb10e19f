#pragma once

#include <QWidget>

#include "account/AdminService.h"
#include "ui/kit/Theme.h"

class RelativeDateLabel;
class StyledLabel;

namespace platform {
class Clock;
}

// One line of the activity feed: a dot in the kind's colour, the description over the
// address, and how long ago it happened.
class ActivityRow : public QWidget
{
    Q_OBJECT
public:
    ActivityRow(const UserActivity& activity, platform::Clock& clock, QWidget* parent = nullptr);

    // Shows another entry in place (a reload brings as many entries as before).
    void setActivity(const UserActivity& activity);

    // Teal for a transcription, blue for a sign-in, green for a signup.
    static NamedColor colorOf(UserActivity::ActivityType type);
    NamedColor dotColor() const { return m_dot; }
    QString description() const;

private:
    NamedColor m_dot;
    QWidget* m_dotWidget;
    StyledLabel* m_description;
    StyledLabel* m_email;
    RelativeDateLabel* m_when;
};
