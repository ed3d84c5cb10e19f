#pragma once

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include "account/AdminService.h"
#include "account/AuthService.h"
#include "audio/AudioDeviceService.h"
#include "desktop/AppEvents.h"
#include "desktop/PasteboardService.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "history/StatisticsService.h"
#include "platform/GlobalShortcuts.h"
#include "platform/UserDefaults.h"
#include "settings/LaunchAtLogin.h"
#include "settings/UserSettings.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeAudioQuickCheck.h"
#include "support/FakeClipboard.h"
#include "support/FakeClock.h"
#include "support/FakeDictationControl.h"
#include "support/FakeKeyGrabber.h"
#include "support/FakeKeyInjector.h"
#include "support/FakeLoginItem.h"
#include "support/FakePrompter.h"
#include "support/FakeSignInStatus.h"
#include "support/FakeWindowFocus.h"
#include "support/MemorySecretStore.h"
#include "ui/windows/PageServices.h"

// What a page or window test works on: a store in a temporary folder, the settings on it,
// fakes of the platform and the real services built on them.
struct PageFixture
{
    PageFixture()
        : PageFixture(QString())
    { }
    // The store in `storeFolder` (a full disk's) instead of the temporary folder.
    explicit PageFixture(const QString& storeFolder)
        : store(storeFolder.isEmpty() ? dir.path() : storeFolder, clock)
    { }
    // What a page started and still waits on the clock (a load, a pause) ends first.
    ~PageFixture() { clock.finishSleepers(); }

    QTemporaryDir dir;
    FakeClock clock;
    platform::UserDefaults store;
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
    FakePrompter prompter;
    FakeClipboard clipboard;
    FakeAudioDeviceBackend deviceBackend;
    AppEvents events;
    AudioDeviceService devices { deviceBackend };
    StatisticsService statistics { store, clock };
    DictionaryService dictionary { store };
    QuickPhrasesService quickPhrases { store };
    FakeDictationControl dictation;
    FakeWindowFocus windows;
    FakeKeyInjector keys;
    FakeAccessibilityQuery accessibility;
    PasteboardService pasteboard { settings, store, clock, clipboard, windows, keys,
        accessibility };
    FakeSignInStatus signIn;
    FakeAudioQuickCheck audioCheck;
    // Restores whatever a test stored under "userProfile" before building the fixture's
    // services: none in a fresh folder.
    AuthService auth { store, clock, [] { return QList<QWindow*>(); } };
    AdminService admin { clock };
    FakeKeyGrabber keyboard;
    platform::GlobalShortcuts shortcuts { store, keyboard };
    FakeLoginItem loginItem;
    LaunchAtLogin launchAtLogin { settings, loginItem };

    PageServices services() { return services(signIn); }
    // With another source of the sign-in state for the window's gate, such as `auth`.
    PageServices services(SignInStatus& gate)
    {
        return { settings, store, clock, prompter, clipboard, events, devices, statistics,
            dictionary, quickPhrases, pasteboard, gate, audioCheck, auth, admin, shortcuts,
            launchAtLogin };
    }

    // The keys that have a value in the store; compare before and after to prove a page
    // wrote nothing.
    QStringList storedKeys() const;
    // Every stored file's bytes, for a stricter before/after comparison.
    QMap<QString, QByteArray> storeSnapshot() const;
};
