#include "ui/kit/PlainToolTip.h"

QString plainToolTip(const QString& outsideText)
{
    if (outsideText.isEmpty()) return {};
    // Marked as rich text on purpose, with the text escaped inside: shown literally.
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>")
        .arg(outsideText.toHtmlEscaped());
}
