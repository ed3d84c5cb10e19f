#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One text shortcut: the spoken trigger and the text that replaces it.
struct QuickPhrase
{
    QUuid id;
    QString trigger;
    QString replacement;
    bool isEnabled = true;
    std::optional<QString> category;
    qint64 useCount = 0;

    QJsonObject toJson() const;
    static std::optional<QuickPhrase> fromJson(const QJsonValue& value);
    // The stored form: a compact JSON array in list order. One bad element fails the list.
    static QByteArray encodeList(const QList<QuickPhrase>& phrases);
    static QJsonArray toJsonList(const QList<QuickPhrase>& phrases);
    static std::optional<QList<QuickPhrase>> decodeList(const QByteArray& bytes);

    friend bool operator==(const QuickPhrase&, const QuickPhrase&) = default;
};

Q_DECLARE_METATYPE(QuickPhrase)
