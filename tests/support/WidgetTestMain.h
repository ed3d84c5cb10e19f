#pragma once

#include <QApplication>
#include <QTest>

#include "ui/kit/KitStyle.h"

// One main for every widget test. Widgets render offscreen unless the test needs the X
// server of the test environment (screenshots, real windows), which it says through its
// ENV_NEEDS; closing a window never ends the run. The application's style, as main() sets it.
#define QUILLMAR_WIDGET_TEST_MAIN(TestObject)                                                      \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        if (!qEnvironmentVariable("QUILLMAR_TEST_NEEDS").split(',').contains("x11"))               \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication app(argc, argv);                                                              \
        QApplication::setStyle(new KitStyle);                                                      \
        QApplication::setQuitOnLastWindowClosed(false);                                            \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
