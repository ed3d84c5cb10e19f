#include "ui/kit/Theme.h"

#include <QWidget>
#include <QtWidgets/QLabel>
#include <qpushbutton.h>

#include "platform/Clock.h"
