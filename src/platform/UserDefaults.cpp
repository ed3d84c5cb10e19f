#include "platform/UserDefaults.h"

#include <cmath>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>

#include "platform/AtomicFileWrite.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace platform {
namespace {

const QString kKind = QStringLiteral("type");
const QString kValue = QStringLiteral("value");
const QString kBase64 = QStringLiteral("base64");
// A write in progress is a few milliseconds old; a temporary older than this was left by a
// process that died while writing.
constexpr qint64 kStaleTemporarySeconds = 10;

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
    : UserDefaults(folder, Clock::system(), parent)
{ }

UserDefaults::UserDefaults(const QString& folder, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_clock(clock)
{
    QDir().mkpath(m_folder);
    ::chmod(QFile::encodeName(m_folder).constData(), 0700);
    removeStaleTemporaries();
    m_writer.setMaxThreadCount(1);
    // The writer thread stays for the next record instead of starting anew each time.
    m_writer.setExpiryTimeout(-1);
    // A change that could not be saved gets its last try before the process ends.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UserDefaults::saveUnsavedBeforeQuit);
}

UserDefaults::~UserDefaults()
{
    m_writer.waitForDone();
}

void UserDefaults::waitForWrites() const
{
    m_writer.waitForDone();
}

void UserDefaults::waitForWrites(const QString& key) const
{
    QMutexLocker lock(&m_pendingMutex);
    while (m_pending.value(key) > 0)
        m_pendingDone.wait(&m_pendingMutex);
}

void UserDefaults::removeStaleTemporaries()
{
    // A write goes to "<key>.json.XXXXXX" next to the record; a kill during a write leaves it.
    static const QRegularExpression temporary(
        QStringLiteral("^[A-Za-z0-9_%-]+\\.json\\.[A-Za-z0-9]{6}$"));
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-kStaleTemporarySeconds);
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!temporary.match(info.fileName()).hasMatch()) continue;
        if (info.lastModified().toUTC() > staleBefore) continue;
        if (QFile::remove(info.filePath()))
            logOut(QStringLiteral("[UserDefaults] Removed %1, left by an interrupted write")
                       .arg(info.fileName()));
    }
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
    waitForWrites(key);
    QFile file(pathFor(key));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || !doc.object().value(kKind).isString()) {
        // Unreadable file: keep it aside and behave as if nothing were stored.
        if (!isHeld(key) && copyAside(key)) QFile::remove(pathFor(key));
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

bool UserDefaults::isHeld(const QString& key) const
{
    QMutexLocker lock(&m_asideMutex);
    return m_held.contains(key);
}

QString UserDefaults::heldReason(const QString& key) const
{
    QMutexLocker lock(&m_asideMutex);
    return m_held.value(key);
}

void UserDefaults::hold(const QString& key, const QString& reason) const
{
    QMutexLocker lock(&m_asideMutex);
    m_held.insert(key, reason);
}

bool UserDefaults::refuseIfHeld(const QString& key)
{
    if (!isHeld(key)) return false;
    const QString reason = QStringLiteral("its stored value could not be copied aside");
    logOut(QStringLiteral("[UserDefaults] Not writing %1: %2").arg(key, reason));
    emit writeFailed(key, reason);
    return true;
}

bool UserDefaults::write(const QString& key, const QString& kind, const QJsonValue& value)
{
    if (refuseIfHeld(key)) return false;
    waitForWrites(key);
    const auto error = writeRecord(pathFor(key), kind, value);
    const bool wasUnsaved = settle(key, kind, value, error);
    written(key, error, wasUnsaved);
    return !error;
}

bool UserDefaults::settle(const QString& key, const QString& kind, const QJsonValue& value,
    const std::optional<QString>& error)
{
    QMutexLocker lock(&m_unsavedMutex);
    const bool wasUnsaved = m_unsaved.contains(key);
    // The newest value of the key wins: it replaces an older one that failed, and a success
    // leaves nothing older to write again.
    if (error)
        m_unsaved.insert(key, Unsaved { kind, value, *error });
    else
        m_unsaved.remove(key);
    return wasUnsaved;
}

void UserDefaults::written(const QString& key, const std::optional<QString>& error, bool wasUnsaved)
{
    if (error) {
        logOut(QStringLiteral("[UserDefaults] Cannot write %1: %2").arg(key, *error));
        if (!m_quitting && !m_retryTicker) {
            m_retryTicker = m_clock.createTicker(this);
            connect(m_retryTicker.get(), &Ticker::tick, this, &UserDefaults::retryUnsaved);
            m_retryTicker->start(retryInterval);
        }
        emit writeFailed(key, *error);
        return;
    }
    if (wasUnsaved)
        logOut(
            QStringLiteral("[UserDefaults] Saved %1, which could not be written before").arg(key));
    {
        QMutexLocker lock(&m_asideMutex);
        m_keptAside.remove(key);
    }
    // The disk took this one: it may take the others that failed.
    if (!m_quitting) retryUnsaved();
    QMutexLocker lock(&m_unsavedMutex);
    if (m_unsaved.isEmpty()) m_retryTicker.reset();
    lock.unlock();
    emit valueChanged(key);
}

bool UserDefaults::isUnsaved(const QString& key) const
{
    QMutexLocker lock(&m_unsavedMutex);
    return m_unsaved.contains(key);
}

void UserDefaults::forgetUnsaved(const QString& key)
{
    QMutexLocker lock(&m_unsavedMutex);
    m_unsaved.remove(key);
}

void UserDefaults::retryUnsaved()
{
    QStringList keys;
    {
        QMutexLocker lock(&m_unsavedMutex);
        for (auto it = m_unsaved.begin(); it != m_unsaved.end(); ++it) {
            if (it->retryQueued) continue;
            it->retryQueued = true;
            keys.append(it.key());
        }
    }
    for (const QString& key : keys) {
        // A held key takes no writes; its owner saves it once the hold ends.
        if (isHeld(key)) {
            QMutexLocker lock(&m_unsavedMutex);
            if (auto it = m_unsaved.find(key); it != m_unsaved.end()) it->retryQueued = false;
            continue;
        }
        {
            QMutexLocker lock(&m_pendingMutex);
            ++m_pending[key];
        }
        // Queued behind the key's earlier writes and ahead of its later ones; it writes the
        // value unsaved when it runs, so a newer one that failed meanwhile is the one retried,
        // and one written meanwhile leaves nothing to do.
        const QString path = pathFor(key);
        m_writer.start([this, key, path] {
            std::optional<Unsaved> entry;
            {
                QMutexLocker lock(&m_unsavedMutex);
                if (auto it = m_unsaved.find(key); it != m_unsaved.end()) {
                    it->retryQueued = false;
                    entry = *it;
                }
            }
            std::optional<QString> error;
            if (entry) {
                error = writeRecord(path, entry->kind, entry->value);
                settle(key, entry->kind, entry->value, error);
            }
            {
                QMutexLocker lock(&m_pendingMutex);
                if (--m_pending[key] == 0) m_pending.remove(key);
                m_pendingDone.wakeAll();
            }
            if (!entry) return;
            QMetaObject::invokeMethod(
                this, [this, key, error] { written(key, error, true); }, Qt::QueuedConnection);
        });
    }
}

void UserDefaults::saveUnsavedBeforeQuit()
{
    m_quitting = true;
    m_retryTicker.reset();
    // The reports of the queued writes will not be delivered: what failed is in m_unsaved.
    m_writer.waitForDone();
    QStringList keys;
    {
        QMutexLocker lock(&m_unsavedMutex);
        keys = m_unsaved.keys();
    }
    keys.sort();
    for (const QString& key : keys) {
        std::optional<Unsaved> entry;
        {
            QMutexLocker lock(&m_unsavedMutex);
            if (auto it = m_unsaved.find(key); it != m_unsaved.end()) entry = *it;
        }
        if (!entry) continue;
        std::optional<QString> error;
        if (isHeld(key))
            error = heldReason(key);
        else
            error = writeRecord(pathFor(key), entry->kind, entry->value);
        if (!error) {
            settle(key, entry->kind, entry->value, error);
            written(key, error, true);
            continue;
        }
        QMutexLocker lock(&m_unsavedMutex);
        auto it = m_unsaved.find(key);
        if (it == m_unsaved.end() || it->loggedAtQuit) continue;
        it->loggedAtQuit = true;
        logOut(QStringLiteral("[UserDefaults] Quitting without saving the last change of %1 (%2); "
                              "its file keeps what was saved before")
                   .arg(key, *error));
    }
}

std::optional<QString> UserDefaults::writeRecord(
    const QString& path, const QString& kind, const QJsonValue& value)
{
    QJsonObject object { { kKind, kind } };
    object.insert(kind == QStringLiteral("data") && value.isString() ? kBase64 : kValue, value);
    return writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool UserDefaults::setJson(const QString& key, const QJsonValue& document)
{
    if (!document.isObject() && !document.isArray()) return false;
    return write(key, QStringLiteral("data"), document);
}

void UserDefaults::setJsonLater(const QString& key, Encoder encode)
{
    if (refuseIfHeld(key)) return;
    {
        QMutexLocker lock(&m_pendingMutex);
        ++m_pending[key];
    }
    const QString path = pathFor(key);
    m_writer.start([this, key, path, encode = std::move(encode)] {
        std::optional<QString> error;
        bool wrote = false;
        bool wasUnsaved = false;
        if (const auto document = encode();
            document && (document->isObject() || document->isArray())) {
            error = writeRecord(path, QStringLiteral("data"), *document);
            wasUnsaved = settle(key, QStringLiteral("data"), *document, error);
            wrote = true;
        }
        {
            QMutexLocker lock(&m_pendingMutex);
            if (--m_pending[key] == 0) m_pending.remove(key);
            m_pendingDone.wakeAll();
        }
        if (!wrote) return;
        // Reported on the store's own thread. The destructor waits for this job, and a call
        // queued to a destroyed object is dropped.
        QMetaObject::invokeMethod(
            this, [this, key, error, wasUnsaved] { written(key, error, wasUnsaved); },
            Qt::QueuedConnection);
    });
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

std::optional<QJsonValue> UserDefaults::json(const QString& key) const
{
    const auto entry = read(key);
    if (!entry || entry->kind != QStringLiteral("data") || entry->isBase64) return std::nullopt;
    if (!entry->value.isObject() && !entry->value.isArray()) return std::nullopt;
    return entry->value;
}

bool UserDefaults::setData(const QString& key, const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray()))
        return setJson(key, doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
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

bool UserDefaults::remove(const QString& key)
{
    if (refuseIfHeld(key)) return false;
    waitForWrites(key);
    // Removed is the newest value: an older one that failed must not come back.
    forgetUnsaved(key);
    {
        QMutexLocker lock(&m_asideMutex);
        m_keptAside.remove(key);
    }
    QFile file(pathFor(key));
    if (!file.exists()) return true;
    if (file.remove()) {
        emit valueChanged(key);
        return true;
    }
    // The value stays stored and comes back at the next start: as loud as a failed write.
    const QString reason = file.errorString();
    logOut(QStringLiteral("[UserDefaults] Could not remove %1: %2").arg(key, reason));
    emit writeFailed(key, reason);
    return false;
}

bool UserDefaults::removeWithCopies(const QString& key, QStringList* copiesLeft)
{
    waitForWrites(key);
    forgetUnsaved(key);
    QFile file(pathFor(key));
    if (file.exists() && !file.remove()) {
        // Nothing else goes: while the record stays, so do its copies and its hold.
        const QString reason = file.errorString();
        logOut(QStringLiteral("[UserDefaults] Could not remove %1: %2").arg(key, reason));
        emit writeFailed(key, reason);
        return false;
    }
    {
        QMutexLocker lock(&m_asideMutex);
        m_held.remove(key);
        m_keptAside.remove(key);
    }
    // The record is gone: a copy that stays does not keep the key from being written again.
    QStringList failures;
    const QStringList left = removeCopies(key, copiesAside(key), &failures);
    if (copiesLeft) *copiesLeft = left;
    if (!failures.isEmpty()) {
        const QString reason
            = QStringLiteral("its copies could not be deleted (%1)").arg(failures.join(u';'));
        emit writeFailed(key, reason);
    }
    emit valueChanged(key);
    return true;
}

QStringList UserDefaults::removeCopies(
    const QString& key, const QStringList& copies, QStringList* failures)
{
    // Only what is still a copy of this key: nothing else in the folder goes this way.
    const QStringList ours = copiesAside(key);
    QStringList left;
    for (const QString& copy : copies) {
        if (!ours.contains(copy)) continue;
        QFile aside(copy);
        if (aside.remove()) continue;
        left.append(copy);
        const QString failure = QFileInfo(copy).fileName() + u' ' + aside.errorString();
        logOut(
            QStringLiteral("[UserDefaults] Could not delete a copy of %1: %2").arg(key, failure));
        if (failures) failures->append(failure);
    }
    return left;
}

void UserDefaults::keepUnreadable(const QString& key) const
{
    {
        QMutexLocker lock(&m_asideMutex);
        if (m_keptAside.contains(key) || m_held.contains(key)) return;
    }
    if (!QFile::exists(pathFor(key))) return;
    if (copyAside(key)) {
        QMutexLocker lock(&m_asideMutex);
        m_keptAside.insert(key);
    }
}

std::optional<UserDefaults::StoredFile> UserDefaults::storedFile(
    const QString& key, const std::atomic<bool>* abandon) const
{
    const auto abandoned = [abandon] { return abandon && abandon->load(); };
    waitForWrites(key);
    QFile file(pathFor(key));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    StoredFile stored;
    if (abandon) {
        // A piece at a time, so that a quit is not kept waiting for a long record's read.
        constexpr qint64 kPiece = 8 << 20;
        stored.bytes.reserve(file.size());
        while (!file.atEnd()) {
            if (abandoned()) return std::nullopt;
            const QByteArray piece = file.read(kPiece);
            if (piece.isEmpty()) break;
            stored.bytes += piece;
        }
    } else {
        stored.bytes = file.readAll();
    }
    const auto whole = jsonspans::wholeValue(stored.bytes, abandon);
    if (abandoned()) return std::nullopt;
    if (!whole) return stored;
    std::optional<QString> kind;
    std::optional<jsonspans::Span> value;
    bool base64 = false;
    // A repeated name counts as the parser reads it (the last one), and bytes kept as base64
    // win over a value beside them, as read() has it.
    const bool isObject = jsonspans::forEachMember(
        stored.bytes, *whole,
        [&](const QString& name, jsonspans::Span span) {
            if (name == kKind) kind = jsonspans::stringValue(stored.bytes, span);
            if (name == kValue) value = span;
            if (name == kBase64) base64 = stored.bytes.at(span.begin) == '"';
            return true;
        },
        abandon);
    if (abandoned()) return std::nullopt;
    if (isObject && kind == QStringLiteral("data") && value && !base64) {
        const char first = stored.bytes.at(value->begin);
        if (first == '{' || first == '[') stored.document = value;
    }
    return stored;
}

namespace {

// The file holds exactly `bytes`, read a piece at a time (false once `abandon` is set).
bool fileHolds(
    const QString& path, const QByteArray& bytes, const std::atomic<bool>* abandon = nullptr)
{
    QFile file(path);
    if (file.size() != bytes.size() || !file.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kPiece = 1 << 20;
    for (qint64 at = 0; at < bytes.size(); at += kPiece) {
        if (abandon && abandon->load()) return false;
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty()
            || QByteArrayView(piece) != QByteArrayView(bytes).sliced(at, piece.size()))
            return false;
    }
    return true;
}

} // namespace

QString UserDefaults::copyPathFor(const QString& key, const QString& kind) const
{
    const QString stamp
        = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    const QString base = m_folder + u'/' + fileNameFor(key).chopped(5) + kind + stamp;
    QString target = base;
    for (int n = 2; QFile::exists(target); ++n)
        target = base + u'~' + QString::number(n);
    return target;
}

std::optional<QString> UserDefaults::lacksRoomFor(const QString& key, qint64 bytes) const
{
    // A copy that cannot fit is not tried: written until the disk is full, it would make the
    // saves of other records running meanwhile fail as well.
    const qint64 available = QStorageInfo(m_folder).bytesAvailable();
    if (available < 0 || available >= bytes) return std::nullopt;
    logOut(QStringLiteral("[UserDefaults] No room to copy %1 aside (%2 bytes free)")
               .arg(key)
               .arg(available));
    const QLocale locale;
    return QStringLiteral("there is not enough free disk space for its copy (%1 free, %2 needed)")
        .arg(locale.formattedDataSize(available), locale.formattedDataSize(bytes));
}

UserDefaults::KeptAside UserDefaults::keepWholeAside(
    const QString& key, const QByteArray& bytes, const std::atomic<bool>* abandon)
{
    const auto abandoned = [abandon] { return abandon && abandon->load(); };
    // Dropped at a quit: nothing shortened is stored over the record before its copy exists,
    // so the record stays whole; a copy already written stays for the next start to find.
    const auto dropped = [&key] {
        logOut(QStringLiteral("[UserDefaults] The copy of %1 aside was dropped at quit").arg(key));
        return KeptAside { {}, QStringLiteral("the copy was dropped at quit") };
    };
    waitForWrites(key);
    KeptAside kept;
    kept.path = existingCopy(key, bytes, abandon);
    if (abandoned()) return dropped();
    if (kept.path.isEmpty()) {
        if (const auto noRoom = lacksRoomFor(key, bytes.size())) {
            kept.failure = *noRoom;
        } else {
            const QString target = copyPathFor(key, QStringLiteral(".full-"));
            if (const auto error = writeFileAtomically(
                    target, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner, abandon))
                kept.failure = *error;
            else
                kept.path = target;
        }
    }
    if (abandoned()) return dropped();
    // The shortened record will replace what is stored now: the copy must hold that.
    if (!kept.path.isEmpty() && !fileHolds(pathFor(key), bytes, abandon)) {
        if (abandoned()) return dropped();
        kept.path.clear();
        kept.failure = QStringLiteral("it changed while it was being read");
    }
    if (kept.path.isEmpty()) {
        hold(key, kept.failure);
        logOut(QStringLiteral("[UserDefaults] The stored value of %1 could not be copied aside "
                              "(%2); it is kept and not overwritten")
                   .arg(key, kept.failure));
        return kept;
    }
    QMutexLocker lock(&m_asideMutex);
    m_held.remove(key);
    return kept;
}

bool UserDefaults::copyAside(const QString& key) const
{
    // Each start reads the same damaged record again: one copy of it is enough.
    if (const QString kept = existingCopy(key); !kept.isEmpty()) {
        logOut(QStringLiteral("[UserDefaults] The stored value of %1 could not be read; a copy "
                              "is kept at %2")
                   .arg(key, kept));
        return true;
    }
    const QString aside = keepAside(key);
    if (aside.isEmpty()) {
        hold(key, QStringLiteral("it could not be read nor copied aside"));
        logOut(QStringLiteral("[UserDefaults] The stored value of %1 could not be read nor copied "
                              "aside; it is kept and not overwritten")
                   .arg(key));
        return false;
    }
    logOut(QStringLiteral("[UserDefaults] The stored value of %1 could not be read; kept a copy "
                          "at %2")
               .arg(key, aside));
    return true;
}

QString UserDefaults::existingCopy(const QString& key) const
{
    waitForWrites(key);
    QFile source(pathFor(key));
    if (!source.open(QIODevice::ReadOnly)) return {};
    return existingCopy(key, source.readAll());
}

QString UserDefaults::existingCopy(
    const QString& key, const QByteArray& bytes, const std::atomic<bool>* abandon) const
{
    for (const QString& copy : copiesAside(key))
        if (fileHolds(copy, bytes, abandon)) return copy;
    return {};
}

QStringList UserDefaults::copiesAside(const QString& key) const
{
    // A key's file name has no dot before ".json": no other key's copies match.
    const QString name = fileNameFor(key).chopped(5);
    QDirIterator it(m_folder,
        { name + QStringLiteral(".corrupt-*"), name + QStringLiteral(".full-*") },
        QDir::Files | QDir::Hidden);
    QStringList copies;
    while (it.hasNext())
        copies.append(it.next());
    return copies;
}

QString UserDefaults::keepAside(const QString& key) const
{
    waitForWrites(key);
    const QString source = pathFor(key);
    if (!QFile::exists(source)) return {};
    if (lacksRoomFor(key, QFileInfo(source).size())) return {};
    const QString target = copyPathFor(key, QStringLiteral(".corrupt-"));
    if (!QFile::copy(source, target)) return {};
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

} // namespace platform
