/*
 * Checks the Account page against the auth service, store and prompter held in a page fixture.
 * Each test puts the auth service into a state, builds the page through makePage, then reads its
 * card, labels and buttons by object name. The sign-out tests answer the confirmation either
 * through a real prompt sheet or through a preset answer. They then check the auth state and
 * whether the stored profile key is still there, since that key decides the state a restarted auth
 * service finds. The failed sign-out test bind-mounts the store's folder read-only, so it needs
 * root.
 */
#include <sys/mount.h>

#include <QPushButton>
#include <QTest>

#include "desktop/NotificationService.h"
#include "desktop/SaveFailureNotice.h"
#include "support/FakeNotificationCenter.h"
#include "support/LateAnswer.h"
#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/InitialAvatar.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/app/PromptSheet.h"
#include "ui/pages/account/AccountView.h"

namespace {

// Fixes the id, email and timestamps so that rows differ only in display name and provider;
// profileCard expects exactly this email in the email label.
UserProfile profile(const QString& name, UserProfile::AuthProvider provider)
{
    UserProfile p;
    p.id = QStringLiteral("001234.abcdef");
    p.email = QStringLiteral("jane@example.com");
    p.name = name;
    p.provider = provider;
    p.createdAt = 700000000;
    p.lastActiveAt = 700000000;
    return p;
}

// The page is sized and shown before it is returned, so the isVisible checks on its buttons mean
// something. Most tests set the auth state first; followsTheStateAtOnce changes it after the page
// exists.
std::unique_ptr<AccountView> makePage(PageFixture& fixture)
{
    auto page = std::make_unique<AccountView>(fixture.auth, fixture.store, fixture.prompter);
    page->resize(700, 600);
    page->show();
    return page;
}

// Keeps only labels that would be visible with root shown, so hidden labels inside the page do not
// count as shown text.
QStringList texts(QWidget* root)
{
    QStringList all;
    for (auto* label : root->findChildren<StyledLabel*>())
        if (label->isVisibleTo(root)) all << label->text();
    return all;
}

} // namespace

// Registering these types lets QTest data columns hold auth states, answer callbacks and
// providers.
Q_DECLARE_METATYPE(AuthState)
Q_DECLARE_METATYPE(std::function<void(QWidget*)>)
Q_DECLARE_METATYPE(UserProfile::AuthProvider)

// The Account page: the profile card and sign-out row while signed in, the sign-in card in
// every other state, and the confirmed sign-out.
class TestAccountView : public QObject
{
    Q_OBJECT
private slots:
    void signInCardForEveryOtherState_data()
    {
        QTest::addColumn<AuthState>("state");
        QTest::newRow("signed out") << AuthState::signedOut();
        QTest::newRow("signing in") << AuthState::signingIn();
        QTest::newRow("error") << AuthState::error(QStringLiteral("The sign-in sheet failed."));
    }
    void signInCardForEveryOtherState()
    {
        QFETCH(AuthState, state);
        PageFixture fixture;
        fixture.auth.setState(state);
        // Taken before the page exists; after the click it shows that the disabled button wrote
        // nothing.
        const QStringList keys = fixture.storedKeys();
        auto page = makePage(fixture);
        QCOMPARE(page->card()->objectName(), QStringLiteral("signInPrompt"));
        QVERIFY(!page->signOutButton());
        QVERIFY(texts(page.get()).contains("Not signed in"));
        // No message and no progress, whatever the state.
        QVERIFY(!texts(page.get()).contains(state.message()) || state.message().isEmpty());
        auto* signIn = page->findChild<QPushButton*>("signIn");
        QVERIFY(signIn && signIn->isVisible());
        // With no sign-in provider on the desktop the button starts nothing, and the card
        // says so instead of leaving a button that silently does nothing.
        QVERIFY(!signIn->isEnabled());
        QVERIFY(texts(page.get())
                    .contains(QStringLiteral("Signing in is not available on this system.")));
        // A disabled button receives no click, so the state, the stored keys and the alert list
        // must be unchanged.
        QTest::mouseClick(signIn, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(fixture.auth.state() == state);
        QCOMPARE(fixture.storedKeys(), keys);
        QVERIFY(fixture.prompter.alerts.isEmpty());
    }

    void profileCard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<UserProfile::AuthProvider>("provider");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("line");
        using P = UserProfile::AuthProvider;
        // Each row pins the initial, symbol name and provider line. The email row expects the same
        // symbol as the google row, and an empty name gives an empty initial.
        QTest::newRow("apple") << "Jane Doe" << P::apple << "J"
                               << "apple.logo"
                               << "Signed in with Apple";
        // A lower-case é still gives an upper-case É initial.
        QTest::newRow("google, lower case") << "émile" << P::google << "É"
                                            << "g.circle.fill"
                                            << "Signed in with Google";
        QTest::newRow("email") << "Ann" << P::email << "A"
                               << "g.circle.fill"
                               << "Signed in with Email";
        QTest::newRow("empty name") << "" << P::apple << ""
                                    << "apple.logo"
                                    << "Signed in with Apple";
    }
    void profileCard()
    {
        QFETCH(QString, name);
        QFETCH(UserProfile::AuthProvider, provider);
        QFETCH(QString, initial);
        QFETCH(QString, symbol);
        QFETCH(QString, line);
        PageFixture fixture;
        fixture.auth.setState(AuthState::signedIn(profile(name, provider)));
        auto page = makePage(fixture);
        QCOMPARE(page->card()->objectName(), QStringLiteral("profileCard"));
        QCOMPARE(page->findChild<InitialAvatar*>("avatar")->initial(), initial);
        QCOMPARE(page->findChild<StyledLabel*>("name")->text(), name);
        QCOMPARE(
            page->findChild<StyledLabel*>("email")->text(), QStringLiteral("jane@example.com"));
        QCOMPARE(page->findChild<SymbolLabel*>("providerSymbol")->symbolName(), symbol);
        QCOMPARE(page->findChild<StyledLabel*>("providerText")->text(), line);
        QVERIFY(page->signOutButton() && page->signOutButton()->isVisible());
        // Outside text stays text.
        QCOMPARE(page->findChild<StyledLabel*>("name")->textFormat(), Qt::PlainText);
    }

    void initialIsTheFirstGraphemeUpperCased_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("plain") << "jane"
                               << "J";
        // The initial is a whole grapheme. The e keeps its combining accent, the letter outside
        // the basic plane keeps both halves of its surrogate pair, and the flag keeps both
        // regional indicators. ß upper-cases to SS, and a leading blank is kept rather than
        // skipped.
        QTest::newRow("combining accent")
            << QString::fromUtf8("e\u0301mile") << QString::fromUtf8("E\u0301");
        QTest::newRow("sharp s becomes two letters") << QString::fromUtf8("ßtraße") << "SS";
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("𝒶bc") << QString::fromUtf8("𝒶");
        QTest::newRow("flag") << QString::fromUtf8("🇩🇪 Team") << QString::fromUtf8("🇩🇪");
        QTest::newRow("leading blank") << " ann"
                                       << " ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void initialIsTheFirstGraphemeUpperCased()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(InitialAvatar::initialOf(name), initial);
    }

    void followsTheStateAtOnce()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        QCOMPARE(page->card()->objectName(), QStringLiteral("signInPrompt"));
        // The page swaps its card as the state changes, without being rebuilt.
        fixture.auth.handleAuthorization({ AppleIdCredential { QStringLiteral("u1"),
            QStringLiteral("jane@example.com"), PersonNameComponents { "Jane", "Doe" } } });
        QCOMPARE(page->card()->objectName(), QStringLiteral("profileCard"));
        QVERIFY(page->signOutButton());
        // A canceled authorization takes the page back to the sign-in prompt.
        fixture.auth.handleError({ AuthorizationError::kCanceled, QString() });
        QCOMPARE(page->card()->objectName(), QStringLiteral("signInPrompt"));
        QVERIFY(!page->signOutButton());
    }

    void signOutAsksFirst_data()
    {
        using Act = std::function<void(QWidget*)>;
        // Only clicking Sign Out signs out; Cancel, Escape and closing the window all leave the
        // user signed in.
        QTest::addColumn<Act>("answer");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("cancel") << Act([](QWidget* box) { lateanswer::click(box, "Cancel"); })
                                << false;
        QTest::newRow("Escape") << Act([](QWidget* box) { lateanswer::press(box, Qt::Key_Escape); })
                                << false;
        QTest::newRow("window closed")
            << Act([](QWidget* box) { lateanswer::closeWindow(box); }) << false;
        QTest::newRow("sign out") << Act([](QWidget* box) { lateanswer::click(box, "Sign Out"); })
                                  << true;
    }
    // The real alert, answered a moment after it shows. Whatever the answer, the next Sign Out
    // asks again; a confirmed sign-out lasts into the next start.
    void signOutAsksFirst()
    {
        QFETCH(std::function<void(QWidget*)>, answer);
        QFETCH(bool, signedOut);
        PageFixture fixture;
        PromptSheet prompts;
        // The prompter still records each alert and forwards it to the real sheet. The sheet's
        // shown signal hands the box to the row's answer, and shown counts how many alerts
        // appeared.
        fixture.prompter.forward = &prompts;
        int shown = 0;
        connect(&prompts, &PromptSheet::shown, this, [&](QWidget* box) {
            ++shown;
            answer(box);
        });
        fixture.auth.handleAuthorization({ AppleIdCredential { QStringLiteral("u1"),
            QStringLiteral("jane@example.com"), PersonNameComponents { "Jane", "Doe" } } });
        QVERIFY(fixture.store.contains(AuthService::kProfileKey));
        auto page = makePage(fixture);
        QTest::mouseClick(page->signOutButton(), Qt::LeftButton);
        QTRY_COMPARE(fixture.prompter.alerts.size(), 1);
        const platform::Alert& alert = fixture.prompter.alerts.first();
        QCOMPARE(alert.messageText, QStringLiteral("Sign Out"));
        QCOMPARE(alert.informativeText, QStringLiteral("Are you sure you want to sign out?"));
        QCOMPARE(alert.buttons, (QStringList { "Cancel", "Sign Out" }));
        // Index 0 is Cancel, the first entry in buttons.
        QCOMPARE(alert.cancelButton, 0);
        // Waiting until the alert is gone ensures the answer has been handled before the state is
        // checked.
        QTRY_VERIFY_WITH_TIMEOUT(!page->showingSignOutAlert(), 5000);
        QCOMPARE(fixture.auth.state().kind(),
            signedOut ? AuthState::Kind::signedOut : AuthState::Kind::signedIn);
        QCOMPARE(fixture.store.contains(AuthService::kProfileKey), !signedOut);
        QCOMPARE(page->card()->objectName(),
            signedOut ? QStringLiteral("signInPrompt") : QStringLiteral("profileCard"));
        // The next start finds what is left.
        AuthService restarted(fixture.store, fixture.clock);
        QCOMPARE(restarted.state().kind(),
            signedOut ? AuthState::Kind::signedOut : AuthState::Kind::signedIn);
        if (signedOut) return;

        // Still signed in: Sign Out asks again, and this time the answer is yes.
        answer = [](QWidget* box) { lateanswer::click(box, "Sign Out"); };
        QTest::mouseClick(page->signOutButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.auth.state().kind(), AuthState::Kind::signedOut, 5000);
        // A count of two proves that the second click asked again instead of reusing the first
        // answer.
        QCOMPARE(shown, 2);
        QVERIFY(!fixture.store.contains(AuthService::kProfileKey));
    }

    // A sign-out whose removal of the stored profile fails is told like any failed save: the
    // next start would sign the user back in.
    void failedSignOutIsReported()
    {
        PageFixture fixture;
        FakeNotificationCenter center;
        NotificationService notifications(center, [] {});
        SaveFailureNotice saveFailures(notifications);
        // Watching the store makes a failed write reach the fake center through the notification
        // service.
        saveFailures.watch(fixture.store);
        fixture.auth.handleAuthorization({ AppleIdCredential { QStringLiteral("u1"),
            QStringLiteral("jane@example.com"), PersonNameComponents { "Jane", "Doe" } } });
        // The profile must be on disk before the folder turns read-only, so that the removal is
        // the write that fails.
        fixture.store.waitForWrites();
        // The store's folder turns read-only under the running app (a remounted home).
        const QByteArray folder = QFile::encodeName(fixture.dir.path());
        // The folder is bound onto itself so it can then be remounted read-only on its own.
        // Without root this first mount fails and the test stops here.
        QVERIFY2(::mount(folder, folder, nullptr, MS_BIND, nullptr) == 0, "needs root");
        const bool readOnly
            = ::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        auto page = makePage(fixture);
        // Index 1 is Sign Out, so the preset answer confirms without any real sheet.
        fixture.prompter.answer = 1;
        QTest::mouseClick(page->signOutButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->showingSignOutAlert());
        ::umount2(folder, MNT_DETACH);
        QVERIFY(readOnly);

        // Told with whatever else failed in the same moment.
        QTRY_COMPARE_WITH_TIMEOUT(center.posted.size(), 1, 30000);
        QCOMPARE(center.posted.first().title, SaveFailureNotice::title);
        QVERIFY2(center.posted.first().body.contains("Read-only file system"),
            qPrintable(center.posted.first().body));
        // The key still being in the store is the failed removal itself.
        QVERIFY(fixture.store.contains(AuthService::kProfileKey));
    }

    void showingWritesNothing()
    {
        PageFixture fixture;
        // A credential with no email and no name still signs in.
        fixture.auth.handleAuthorization(
            { AppleIdCredential { QStringLiteral("u1"), std::nullopt, std::nullopt } });
        // The snapshot is taken after sign-in but before the page exists, so any write caused by
        // building or showing the page would change it.
        const auto before = fixture.storeSnapshot();
        auto page = makePage(fixture);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.storeSnapshot(), before);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestAccountView)
#include "tst_accountview.moc"
