#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include "dictation/WordCategory.h"

// One vocabulary entry. A correction replaces its sound-alike by its word.
struct DictionaryWord
{
    QUuid id;
    QString word;
    std::optional<QString> soundsLike;
    WordCategory category = WordCategory::other;
    bool isEnabled = true;
    bool isCorrection = false;
    qint64 useCount = 0;

    QJsonObject toJson() const;
    static std::optional<DictionaryWord> fromJson(const QJsonValue& value);
    // The stored form: a compact JSON array in list order. One bad element fails the list.
    static QByteArray encodeList(const QList<DictionaryWord>& words);
    static QJsonArray toJsonList(const QList<DictionaryWord>& words);
    static std::optional<QList<DictionaryWord>> decodeList(const QByteArray& bytes);

    friend bool operator==(const DictionaryWord&, const DictionaryWord&) = default;
};

Q_DECLARE_METATYPE(DictionaryWord)
