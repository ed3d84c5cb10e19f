#pragma once

#include <QNetworkAccessManager>
#include <QSet>

#include "desktop/HotkeyService.h"
#include "dictation/AIService.h"
#include "platform/GlobalShortcuts.h"
#include "support/FakeLoginItem.h"
#include "support/PageFixture.h"
#include "ui/windows/SettingsView.h"

// What the settings window works on, over a page fixture: the real shortcut service on its fake
// keyboard, the AI client against a local address, the fixture's fake login item and a recorded
// model load.
struct SettingsWindowRig
{
    explicit SettingsWindowRig(PageFixture& fixture, QUrl ollama = QUrl("http://127.0.0.1:9"))
        : page(fixture)
        , ai(fixture.settings, network, fixture.clock, { ollama, QUrl("http://127.0.0.1:9") })
    { }

    PageFixture& page;
    FakeLoginItem& loginItem { page.loginItem };
    HotkeyService hotkeys { page.shortcuts, page.settings, page.accessibility };
    QNetworkAccessManager network;
    AIService ai;
    QList<WhisperModelVariant> loads;
    // When set, each load ends a second of fake time later with this failure.
    std::optional<QString> loadFailure;
    QSet<WhisperModelVariant> downloaded;
    bool microphoneAuthorized = true;

    SettingsView::Services services() { return services(page.launchAtLogin); }
    // With another path for "Launch at Login", such as one writing a real autostart entry.
    SettingsView::Services services(LaunchAtLogin& launchAtLogin)
    {
        return { { page.settings, page.accessibility, launchAtLogin, page.clock,
                     [this](WhisperModelVariant variant) -> QCoro::Task<std::optional<QString>> {
                         loads << variant;
                         const auto failure = loadFailure;
                         if (!failure) co_return std::nullopt;
                         co_await page.clock.sleep(std::chrono::seconds(1));
                         co_return failure;
                     },
                     [this](WhisperModelVariant variant) { return downloaded.contains(variant); },
                     [this] { hotkeys.resetToDefaults(); },
                     [this]() -> QCoro::Task<bool> { co_return microphoneAuthorized; } },
            ai, hotkeys, page.shortcuts };
    }
};
