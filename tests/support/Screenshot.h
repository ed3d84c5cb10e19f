#pragma once

#include <QPalette>
#include <QString>

class QWidget;

// Screenshots of widgets for a look by eye: saved under <build>/artifacts/ui/ as
// <name>.png. Returns the file's path, empty when it could not be written.
//   QVERIFY(!screenshot::save(window, "home-ready-dark").isEmpty());
namespace screenshot {

QString save(QWidget* widget, const QString& name);
// A dark palette like a dark desktop theme's, for the dark variant of a screenshot:
//   QApplication::setPalette(screenshot::darkPalette());  ...  QApplication::setPalette(
//   screenshot::lightPalette());
QPalette darkPalette();
// The dark palette as a desktop theme can hand it over: its placeholder colour left at the
// light palette's default, unreadable on the dark fields.
QPalette darkPaletteWithLightPlaceholder();
// The style's own (light) palette.
QPalette lightPalette();

} // namespace screenshot
