/*
 * Saves widget grabs as PNG files in the build's artifacts folder and supplies the light and dark
 * palettes the screenshot tests switch between.
 */
#include "support/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QWidget>

#include "support/TestEnvironment.h"

namespace screenshot {

QString save(QWidget* widget, const QString& name)
{
    const QString folder = testenv::buildDir() + QStringLiteral("/artifacts/ui");
    // Creates the folder tree when needed; failing to create it or to write the PNG gives an empty
    // path.
    if (!QDir().mkpath(folder)) return {};
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // grab() paints the widget into a pixmap instead of reading the screen, so windows covering it
    // do not show.
    return widget->grab().save(path) ? path : QString();
}

QPalette darkPalette()
{
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(235, 235, 235);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    // Alternate rows use the window colour, a step lighter than the base fields.
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(58, 58, 62));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Light, QColor(80, 80, 84));
    dark.setColor(QPalette::Midlight, QColor(66, 66, 70));
    dark.setColor(QPalette::Mid, QColor(50, 50, 54));
    dark.setColor(QPalette::Dark, QColor(25, 25, 27));
    dark.setColor(QPalette::Shadow, Qt::black);
    // Only the Disabled group gets grey for these three text roles; the setColor calls above set
    // every group.
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    return dark;
}

QPalette darkPaletteWithLightPlaceholder()
{
    QPalette dark = darkPalette();
    const QPalette light = lightPalette();
    // Copies only the placeholder colour, group by group, from the light palette; every other role
    // stays dark.
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        dark.setColor(
            group, QPalette::PlaceholderText, light.color(group, QPalette::PlaceholderText));
    return dark;
}

QPalette lightPalette()
{
    // The style's standard palette, which ignores any palette set on the application.
    return QApplication::style()->standardPalette();
}

} // namespace screenshot
