#pragma once

#include <QString>

// The services scripts/test-env starts. A test that needs one and finds it missing fails.
namespace testenv {

// Returns an empty string when the service is reachable, otherwise why not.
// "x11", "pulse" (with the test microphone), "dbus"
QString missing(const QString& service);
QString buildDir();
QString sourceDir();

} // namespace testenv

#define QUILLMAR_REQUIRE_ENV(service)                                                              \
    do {                                                                                           \
        const QString why = testenv::missing(QStringLiteral(service));                             \
        if (!why.isEmpty()) QFAIL(qPrintable(QStringLiteral("test environment: ") + why));         \
    } while (false)
