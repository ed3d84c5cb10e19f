#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>
#include <QUuid>

// One recognised word with its times in seconds from the start of the recording.
struct WordTimestamp
{
    QString word;
    double start = 0;
    double end = 0;
    std::optional<double> probability;

    // Computed, not stored: a fresh identity at every read.
    QUuid id() const { return QUuid::createUuid(); }

    // No value when a number is not finite.
    std::optional<QJsonObject> toJson() const;
    static std::optional<WordTimestamp> fromJson(const QJsonValue& value);

    friend bool operator==(const WordTimestamp&, const WordTimestamp&) = default;
};
