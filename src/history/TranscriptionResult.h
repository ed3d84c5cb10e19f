#pragma once

#include <atomic>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "platform/JsonSpans.h"
#include "settings/SettingsEnums.h"
#include "history/WordTimestamp.h"

// One finished transcription: the completed state's payload and the history's element.
struct TranscriptionResult
{
    QUuid id;
    QString text;
    std::optional<QString> improvedText;
    // Seconds since 2001-01-01 00:00:00 UTC, kept as the stored number so that it
    // reads back exactly.
    double timestamp = 0;
    double duration = 0;
    double processingTime = 0;
    WhisperModelVariant modelUsed = WhisperModelVariant::base;
    std::optional<QString> language;
    std::optional<double> confidence;
    std::optional<QList<WordTimestamp>> wordTimestamps;
    std::optional<QUrl> audioFileURL;

    QDateTime date() const;
    static double referenceSeconds(const QDateTime& date);

    // No value when a number is not finite: such a record cannot be written.
    std::optional<QJsonObject> toJson() const;
    static std::optional<TranscriptionResult> fromJson(const QJsonValue& value);

    // The history: a JSON array, newest first. One bad element fails the whole array.
    static std::optional<QByteArray> encodeList(const QList<TranscriptionResult>& results);
    static std::optional<QJsonArray> toJsonList(const QList<TranscriptionResult>& results);
    static std::optional<QList<TranscriptionResult>> decodeList(const QByteArray& bytes);
    // Only the `limit` newest entries of a longer list (by timestamp, in their stored order),
    // so that the rest costs no decoding; `total` receives the list's length.
    static std::optional<QList<TranscriptionResult>> decodeNewest(
        const QByteArray& bytes, qsizetype limit, qsizetype* total = nullptr);
    // The same for the JSON array at `list` in `text`.
    // `abandon`, when set meanwhile, ends the walk early with nothing.
    static std::optional<QList<TranscriptionResult>> decodeNewest(QByteArrayView text,
        platform::jsonspans::Span list, qsizetype limit, qsizetype* total = nullptr,
        const std::atomic<bool>* abandon = nullptr);
    static std::optional<QList<TranscriptionResult>> decodeNewest(
        const QJsonValue& list, qsizetype limit, qsizetype* total = nullptr);

    friend bool operator==(const TranscriptionResult&, const TranscriptionResult&) = default;
};

inline size_t qHash(const TranscriptionResult& result, size_t seed = 0)
{
    return qHash(result.id, seed);
}

Q_DECLARE_METATYPE(TranscriptionResult)
