#pragma once

#include <QString>

// A tooltip that shows outside text (a device name, a transcript) exactly as it is. Qt
// guesses whether a tooltip is rich text; "<b>Mic</b>" would come out bold.
//   label->setToolTip(plainToolTip(device.name));
QString plainToolTip(const QString& outsideText);
