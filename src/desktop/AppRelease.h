#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// The release feed's document.
struct AppRelease
{
    QString version;
    QString build;
    QString releaseDate;
    QString downloadURL;
    std::optional<QString> releaseNotes;
    std::optional<QString> minimumMacOSVersion;
    std::optional<QString> sha256;

    // Required members must be strings; optional ones strings or null. Other members are
    // ignored. On failure `error` says what is wrong.
    static std::optional<AppRelease> fromJson(const QByteArray& json, QString* error = nullptr);
};
