#include "platform/UserDefaults.h"

#include <cmath>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/Log.h"

namespace platform {
namespace {

const QString kKind = QStringLiteral("type");
const QString kValue = QStringLiteral("value");
const QString kBase64 = QStringLiteral("base64");

// Keys become file names: anything outside a safe set is percent-encoded, so no key
// can reach outside the folder.
QString fileNameFor(const QString& key)
{
    QString name;
    for (const QChar c : key) {
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (safe) {
            name += c;
        } else {
            for (const char byte : QString(c).toUtf8())
                name += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QChar(u'0')).toUpper();
        }
    }
    return name + QStringLiteral(".json");
}

} // namespace

UserDefaults::UserDefaults(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
{
    QDir().mkpath(m_folder);
    ::chmod(QFile::encodeName(m_folder).constData(), 0700);
}

QString UserDefaults::standardFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Quillmar/defaults");
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults store(standardFolder());
    return store;
}

QString UserDefaults::pathFor(const QString& key) const
{
    return m_folder + u'/' + fileNameFor(key);
}

bool UserDefaults::contains(const QString& key) const
{
    return read(key).has_value();
}

std::optional<UserDefaults::Entry> UserDefaults::read(const QString& key) const
{
    QFile file(pathFor(key));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || !doc.object().value(kKind).isString()) {
        // Unreadable file: keep it aside and behave as if nothing were stored.
        const QString aside = keepAside(key);
        if (!aside.isEmpty()) QFile::remove(pathFor(key));
        logOut(
            QStringLiteral("[UserDefaults] Unreadable value for %1 moved to %2").arg(key, aside));
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    Entry entry { object.value(kKind).toString(), object.value(kValue), false };
    if (entry.kind == QStringLiteral("data") && object.value(kBase64).isString()) {
        entry.value = object.value(kBase64);
        entry.isBase64 = true;
    }
    return entry;
}

bool UserDefaults::write(const QString& key, const QString& kind, const QJsonValue& value)
{
    QJsonObject object { { kKind, kind } };
    object.insert(kind == QStringLiteral("data") && value.isString() ? kBase64 : kValue, value);
    QSaveFile file(pathFor(key));
    if (!file.open(QIODevice::WriteOnly)) {
        logOut(QStringLiteral("[UserDefaults] Cannot write %1: %2").arg(key, file.errorString()));
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        logOut(QStringLiteral("[UserDefaults] Cannot write %1: %2").arg(key, file.errorString()));
        return false;
    }
    emit valueChanged(key);
    return true;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const auto entry = read(key);
    if (!entry || entry->kind != QStringLiteral("data")) return std::nullopt;
    if (entry->isBase64) return QByteArray::fromBase64(entry->value.toString().toLatin1());
    if (entry->value.isObject())
        return QJsonDocument(entry->value.toObject()).toJson(QJsonDocument::Compact);
    if (entry->value.isArray())
        return QJsonDocument(entry->value.toArray()).toJson(QJsonDocument::Compact);
    return std::nullopt;
}

bool UserDefaults::setData(const QString& key, const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray()))
        return write(key, QStringLiteral("data"),
            doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    // Not a JSON document: keep the exact bytes.
    return write(key, QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const auto entry = read(key);
    if (!entry || entry->kind != QStringLiteral("string") || !entry->value.isString())
        return std::nullopt;
    return entry->value.toString();
}

bool UserDefaults::setString(const QString& key, const QString& value)
{
    return write(key, QStringLiteral("string"), value);
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const auto entry = read(key);
    if (!entry || entry->kind != QStringLiteral("bool") || !entry->value.isBool())
        return std::nullopt;
    return entry->value.toBool();
}

bool UserDefaults::setBool(const QString& key, bool value)
{
    return write(key, QStringLiteral("bool"), value);
}

std::optional<double> UserDefaults::number(const QString& key) const
{
    const auto entry = read(key);
    if (!entry || entry->kind != QStringLiteral("number") || !entry->value.isDouble())
        return std::nullopt;
    return entry->value.toDouble();
}

bool UserDefaults::setNumber(const QString& key, double value)
{
    if (!std::isfinite(value)) return false;
    return write(key, QStringLiteral("number"), value);
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    const auto entry = read(key);
    if (!entry || entry->kind != QStringLiteral("date") || !entry->value.isString())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(entry->value.toString(), Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    return date;
}

bool UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    if (!value.isValid()) return false;
    return write(key, QStringLiteral("date"), value.toUTC().toString(Qt::ISODateWithMs));
}

void UserDefaults::remove(const QString& key)
{
    if (QFile::remove(pathFor(key))) emit valueChanged(key);
}

QString UserDefaults::keepAside(const QString& key) const
{
    const QString source = pathFor(key);
    if (!QFile::exists(source)) return {};
    const QString stamp
        = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    const QString base
        = m_folder + u'/' + fileNameFor(key).chopped(5) + QStringLiteral(".corrupt-") + stamp;
    QString target = base;
    for (int n = 2; QFile::exists(target); ++n)
        target = base + u'~' + QString::number(n);
    if (!QFile::copy(source, target)) return {};
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

} // namespace platform
