/*
 * Tests the sign-in service and its stored profile record: the JSON format a profile is written in
 * and read from, restoring a stored user at start, turning a credential into a profile, the error
 * paths and the state equality rules. Each test builds a Rig, whose store lives in a temporary
 * folder and whose clock is fake, then creates the service from it with make(), so a record can be
 * placed in the store before the service reads it. The service logs a sync line after a sign-in or
 * restore; tests capture the log and flush the event loop to check that line appears once or not
 * at all.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "account/AuthService.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/WidgetTestMain.h"

namespace {

const QString kKey = QStringLiteral("userProfile");
const QString kSyncLine = QStringLiteral("[AuthService] User synced to backend: ");

// A store in a temporary folder and a clock; the service is made on demand, so a test can
// store a record first.
struct Rig
{
    // Declared before store, so the folder exists when store is built from its path.
    QTemporaryDir dir;
    platform::UserDefaults store { dir.path() };
    FakeClock clock;
    QList<QWindow*> windows;

    // The window provider reads windows each time it is called, so a test may change the list
    // after the service exists; the Rig must outlive the service.
    std::unique_ptr<AuthService> make()
    {
        return std::make_unique<AuthService>(store, clock, [this] { return windows; });
    }
    // A missing key gives empty bytes, and bytes that are not a JSON object give an empty object.
    QJsonObject stored() const
    {
        return QJsonDocument::fromJson(store.data(kKey).value_or(QByteArray())).object();
    }
};

// The email has mixed case and a trailing space, and the dates have fractions, so a round trip
// that trimmed, folded or rounded anything would show.
UserProfile sampleProfile()
{
    UserProfile profile;
    profile.id = QStringLiteral("001234.abcdef.0999");
    profile.email = QStringLiteral("Jane.Doe@Example.com ");
    profile.name = QStringLiteral("Jane Doe");
    profile.provider = UserProfile::AuthProvider::google;
    profile.createdAt = 700000000.123456;
    profile.lastActiveAt = 795000000.5;
    return profile;
}

AppleIdCredential credential(const QString& user, std::optional<QString> email,
    std::optional<PersonNameComponents> fullName = std::nullopt)
{
    return AppleIdCredential { user, std::move(email), std::move(fullName) };
}

// Adds nothing, so tests can emit the base class's signals directly.
class FakeCredentialSource : public CredentialSource
{
};

} // namespace

// Both types are used as test data columns, which needs them known to the meta-type system.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(AuthState)

// The sign-in service: the stored profile's format, restoring it, turning a credential into a
// profile, the error cases and the presentation anchor.
class TestAuthService : public QObject
{
    Q_OBJECT
private slots:
    // The picture key is written only when there is a picture, the provider is lowercase text and
    // dates are numbers.
    void profileRoundTrip()
    {
        UserProfile profile = sampleProfile();
        for (const bool withAvatar : { false, true }) {
            profile.avatarURL = withAvatar
                ? std::optional<QUrl>(QUrl(QStringLiteral("https://example.com/a%20b.png")))
                : std::nullopt;
            const QByteArray bytes = profile.encode().value();
            const QJsonObject object = QJsonDocument::fromJson(bytes).object();
            QCOMPARE(object.contains("avatarURL"), withAvatar);
            QCOMPARE(object.value("provider").toString(), QStringLiteral("google"));
            QVERIFY(object.value("createdAt").isDouble());
            const UserProfile back = UserProfile::decode(bytes).value();
            QCOMPARE(back.id, profile.id);
            // Exactly as delivered: no case folding, no trimming.
            QCOMPARE(back.email, profile.email);
            QCOMPARE(back.name, profile.name);
            QCOMPARE(back.provider, profile.provider);
            QCOMPARE(back.createdAt, profile.createdAt);
            QCOMPARE(back.lastActiveAt, profile.lastActiveAt);
            QCOMPARE(back.avatarURL, profile.avatarURL);
        }
        // Null means no picture; unknown keys are ignored.
        QJsonObject object = QJsonDocument::fromJson(sampleProfile().encode().value()).object();
        object.insert("avatarURL", QJsonValue::Null);
        object.insert("extra", 1);
        const auto lenient = UserProfile::decode(QJsonDocument(object).toJson());
        QVERIFY(lenient);
        QVERIFY(!lenient->avatarURL);
        // The reference date is 2001-01-01 UTC.
        QCOMPARE(
            UserProfile::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)), 0.0);
        // A date that is not a finite number cannot be written.
        profile.createdAt = std::numeric_limits<double>::infinity();
        // encode returns no value rather than writing a record that could not be read back.
        QVERIFY(!profile.encode());
    }

    // Every row must fail to decode: broken JSON, a non-object, each required key removed, a
    // provider whose case or name is not accepted, a text date, or a numeric picture.
    void undecodableRecordIsKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QJsonObject good = QJsonDocument::fromJson(sampleProfile().encode().value()).object();
        QTest::newRow("not json") << QByteArray("{\"id\": ");
        QTest::newRow("array") << QByteArray("[1, 2]");
        for (const char* key : { "id", "email", "name", "provider", "createdAt", "lastActiveAt" }) {
            QJsonObject without = good;
            without.remove(key);
            QTest::newRow(qPrintable(QStringLiteral("without %1").arg(key)))
                << QJsonDocument(without).toJson();
        }
        QJsonObject provider = good;
        provider.insert("provider", "Apple");
        QTest::newRow("provider in another case") << QJsonDocument(provider).toJson();
        provider.insert("provider", "github");
        QTest::newRow("unknown provider") << QJsonDocument(provider).toJson();
        QJsonObject textDate = good;
        textDate.insert("createdAt", "2026-03-14T09:30:00Z");
        QTest::newRow("date as text") << QJsonDocument(textDate).toJson();
        QJsonObject avatar = good;
        avatar.insert("avatarURL", 5);
        QTest::newRow("picture as number") << QJsonDocument(avatar).toJson();
    }
    void undecodableRecordIsKept()
    {
        QFETCH(QByteArray, bytes);
        // Checked first, so the rest of the test is known to be about a record that does not
        // decode.
        QVERIFY(!UserProfile::decode(bytes));
        Rig rig;
        QVERIFY(rig.store.setData(kKey, bytes));
        // The marker makes a record that vanishes or changes type afterwards compare unequal to
        // the stored bytes.
        const QByteArray before = rig.store.data(kKey).value_or(QByteArray("<kind changed>"));
        LogCapture log;
        const auto auth = rig.make();
        QCoreApplication::processEvents();
        // An unreadable record signs nobody in and is not replaced or removed.
        QVERIFY(auth->state() == AuthState::signedOut());
        QVERIFY(!auth->signedInEmail());
        // Left where it was, so the next start reads it again.
        QCOMPARE(rig.store.data(kKey).value_or(QByteArray("<kind changed>")), before);
        QVERIFY(!log.text().contains(kSyncLine));
    }

    // With an empty store the service neither creates a record nor logs a sync.
    void nothingStored()
    {
        Rig rig;
        LogCapture log;
        const auto auth = rig.make();
        QCoreApplication::processEvents();
        QVERIFY(auth->state() == AuthState::signedOut());
        QVERIFY(!rig.store.contains(kKey));
        QVERIFY(!log.text().contains(kSyncLine));
    }

    void restoresStoredProfile()
    {
        Rig rig;
        UserProfile stored = sampleProfile();
        QVERIFY(rig.store.setData(kKey, stored.encode().value()));
        LogCapture log;
        const auto auth = rig.make();
        // Restoring happens during construction: the state is signed in before any events are
        // processed.
        QCOMPARE(auth->state().kind(), AuthState::Kind::signedIn);
        QCOMPARE(auth->state().profile()->name, stored.name);
        QCOMPARE(auth->signedInEmail(), std::optional<QString>(stored.email));
        // Rewritten at once with the same creation date and the present as last activity,
        // still without a picture.
        const QJsonObject record = rig.stored();
        QCOMPARE(record.value("createdAt").toDouble(), stored.createdAt);
        QCOMPARE(record.value("lastActiveAt").toDouble(),
            UserProfile::referenceSeconds(rig.clock.now()));
        QVERIFY(!record.contains("avatarURL"));
        // The sync line comes once the event loop is free, once.
        QVERIFY(!log.text().contains(kSyncLine));
        QCoreApplication::processEvents();
        QCOMPARE(log.text().count(kSyncLine + stored.id), 1);
    }

    // Present parts are joined with a space even when one is empty, giving a leading space; a name
    // that would be empty, or no name at all, gives the fallback name.
    void nameFromCredential_data()
    {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<std::optional<QString>>("family");
        QTest::addColumn<bool>("hasFullName");
        QTest::addColumn<QString>("name");
        const std::optional<QString> none;
        QTest::newRow("given only") << std::optional<QString>("Jane") << none << true << "Jane";
        QTest::newRow("given and family") << std::optional<QString>("Jane")
                                          << std::optional<QString>("Doe") << true << "Jane Doe";
        QTest::newRow("family only") << none << std::optional<QString>("Doe") << true << "Doe";
        QTest::newRow("empty given, family")
            << std::optional<QString>("") << std::optional<QString>("Doe") << true << " Doe";
        QTest::newRow("no parts") << none << none << true << "Apple User";
        QTest::newRow("empty given only")
            << std::optional<QString>("") << none << true << "Apple User";
        QTest::newRow("no full name") << none << none << false << "Apple User";
    }
    void nameFromCredential()
    {
        QFETCH(std::optional<QString>, given);
        QFETCH(std::optional<QString>, family);
        QFETCH(bool, hasFullName);
        QFETCH(QString, name);
        Rig rig;
        const auto auth = rig.make();
        auth->handleAuthorization({ credential(QStringLiteral("u1"),
            QStringLiteral("a@example.com"),
            hasFullName ? std::optional(PersonNameComponents { given, family }) : std::nullopt) });
        QCOMPARE(auth->state().profile()->name, name);
        // The same name is written to the store, not only kept in memory.
        QCOMPARE(rig.stored().value("name").toString(), name);
    }

    void authorizationStoresNewProfile()
    {
        Rig rig;
        // Another user's record is replaced.
        QVERIFY(rig.store.setData(kKey, sampleProfile().encode().value()));
        const auto auth = rig.make();
        QCoreApplication::processEvents();
        // An hour passes so the new creation date can be told apart from the stored one.
        rig.clock.advance(std::chrono::hours(1));
        QSignalSpy changes(auth.get(), &SignInStatus::signInStateChanged);
        LogCapture log;
        auth->handleAuthorization(
            { credential(QStringLiteral("u2"), std::nullopt, PersonNameComponents { "Ann", {} }) });
        // One sign-in produces exactly one state change signal and leaves loading off.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!auth->isLoading());
        const UserProfile& profile = *auth->state().profile();
        QCOMPARE(profile.id, QStringLiteral("u2"));
        // A credential without an email gets the service's placeholder address.
        QCOMPARE(profile.email, AuthService::kPlaceholderEmail);
        QCOMPARE(profile.provider, UserProfile::AuthProvider::apple);
        QVERIFY(!profile.avatarURL);
        const double now = UserProfile::referenceSeconds(rig.clock.now());
        QCOMPARE(profile.createdAt, now);
        const QJsonObject record = rig.stored();
        QCOMPARE(record.value("id").toString(), QStringLiteral("u2"));
        QCOMPARE(record.value("email").toString(), AuthService::kPlaceholderEmail);
        QCOMPARE(record.value("provider").toString(), QStringLiteral("apple"));
        QCOMPARE(record.value("createdAt").toDouble(), now);
        QCoreApplication::processEvents();
        QCOMPARE(log.text().count(kSyncLine + "u2"), 1);

        // Signing the same user in again starts the profile afresh.
        rig.clock.advance(std::chrono::minutes(5));
        // Five minutes later the same id signs in again; the creation date moves to the new
        // present instead of being kept.
        auth->handleAuthorization(
            { credential(QStringLiteral("u2"), QStringLiteral("ann@example.com")) });
        QCOMPARE(rig.stored().value("createdAt").toDouble(),
            UserProfile::referenceSeconds(rig.clock.now()));
        QCOMPARE(auth->signedInEmail(), std::optional<QString>("ann@example.com"));
    }

    // Cancelling signs out without an error; any other code, including 0, becomes an error
    // carrying the description, and a non-Apple credential gets its own message.
    void failuresKeepTheRecord_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("otherCredential");
        QTest::addColumn<AuthState>("expected");
        QTest::newRow("cancelled")
            << AuthorizationError::kCanceled << false << AuthState::signedOut();
        QTest::newRow("failed") << 1004 << false
                                << AuthState::error("The operation couldn't be completed.");
        QTest::newRow("unknown code 0")
            << 0 << false << AuthState::error("The operation couldn't be completed.");
        QTest::newRow("other credential")
            << 0 << true << AuthState::error("Invalid credential type");
    }
    void failuresKeepTheRecord()
    {
        QFETCH(int, code);
        QFETCH(bool, otherCredential);
        QFETCH(AuthState, expected);
        Rig rig;
        QVERIFY(rig.store.setData(kKey, sampleProfile().encode().value()));
        const auto auth = rig.make();
        // Read after make(), so the restore's rewrite at start is part of what must stay
        // unchanged.
        const QByteArray record = rig.store.data(kKey).value();
        // Flushes the restore's sync line before the log capture begins.
        QCoreApplication::processEvents();
        LogCapture log;
        if (otherCredential)
            auth->handleAuthorization({ OtherCredential { QStringLiteral("password") } });
        else
            auth->handleError({ code, QStringLiteral("The operation couldn't be completed.") });
        QVERIFY(auth->state() == expected);
        QVERIFY(!auth->isLoading());
        QVERIFY(!auth->signedInEmail());
        // A failure leaves the stored record byte for byte as it was.
        QCOMPARE(rig.store.data(kKey).value(), record);
        QCoreApplication::processEvents();
        QVERIFY(!log.text().contains(kSyncLine));
        // So the next start signs the stored user in again.
        QCOMPARE(rig.make()->state().kind(), AuthState::Kind::signedIn);
    }

    // attach connects the source's completion and error signals to the service's two handlers.
    void credentialSourceReachesTheHandlers()
    {
        Rig rig;
        const auto auth = rig.make();
        FakeCredentialSource source;
        auth->attach(source);
        emit source.didCompleteWithAuthorization(
            { credential(QStringLiteral("u3"), QStringLiteral("u3@example.com")) });
        QCOMPARE(auth->signedInEmail(), std::optional<QString>("u3@example.com"));
        // Code 1000 is not the cancel code, so the description becomes the error message.
        emit source.didCompleteWithError({ 1000, QStringLiteral("Unknown failure") });
        QVERIFY(auth->state() == AuthState::error("Unknown failure"));
    }

    // A signed-in state compares only profile ids; an error compares its message; an empty error
    // still differs from signed out.
    void stateEquality_data()
    {
        QTest::addColumn<AuthState>("a");
        QTest::addColumn<AuthState>("b");
        QTest::addColumn<bool>("equal");
        UserProfile one = sampleProfile();
        UserProfile sameId = one;
        sameId.name = QStringLiteral("Someone Else");
        sameId.email = QStringLiteral("else@example.com");
        sameId.createdAt = 1;
        sameId.provider = UserProfile::AuthProvider::apple;
        UserProfile otherId = one;
        otherId.id = QStringLiteral("other");
        QTest::newRow("same id") << AuthState::signedIn(one) << AuthState::signedIn(sameId) << true;
        QTest::newRow("other id") << AuthState::signedIn(one) << AuthState::signedIn(otherId)
                                  << false;
        QTest::newRow("same message") << AuthState::error("x") << AuthState::error("x") << true;
        QTest::newRow("other message") << AuthState::error("x") << AuthState::error("y") << false;
        QTest::newRow("signed out") << AuthState::signedOut() << AuthState::signedOut() << true;
        QTest::newRow("signing in") << AuthState::signingIn() << AuthState::signingIn() << true;
        QTest::newRow("out vs signing in")
            << AuthState::signedOut() << AuthState::signingIn() << false;
        QTest::newRow("empty error vs out")
            << AuthState::error("") << AuthState::signedOut() << false;
        QTest::newRow("in vs out") << AuthState::signedIn(one) << AuthState::signedOut() << false;
    }
    void stateEquality()
    {
        QFETCH(AuthState, a);
        QFETCH(AuthState, b);
        QFETCH(bool, equal);
        // Both orders are checked, so equality must be symmetric.
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }

    // With no window the anchor is a new hidden window; with windows it is the first in the list.
    void presentationAnchor()
    {
        Rig rig;
        const auto auth = rig.make();
        // No window: a new one that is not shown.
        QWindow* fresh = auth->presentationAnchor();
        QVERIFY(fresh);
        QVERIFY(!fresh->isVisible());
        QWindow first;
        QWindow second;
        rig.windows = { &first, &second };
        QCOMPARE(auth->presentationAnchor(), &first);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestAuthService)
#include "tst_authservice.moc"
