#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <QCoroTask>

#include "audio/AudioDeviceService.h"
#include "dictation/AIService.h"
#include "dictation/AudioRecorder.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextProcessor.h"
#include "dictation/TranscriptionViewModel.h"
#include "settings/UserSettings.h"
#include "dictation/WhisperService.h"
#include "history/StatisticsService.h"
#include "platform/GlobalShortcuts.h"
#include "platform/UserDefaults.h"
#include "desktop/HotkeyService.h"
#include "desktop/NotificationService.h"
#include "desktop/PasteboardService.h"
#include "desktop/Permissions.h"
#include "desktop/SaveFailureNotice.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeAudioCapture.h"
#include "support/FakeAudioDeviceBackend.h"
#include "support/FakeClipboard.h"
#include "support/FakeClock.h"
#include "support/FakeKeyGrabber.h"
#include "support/FakeKeyInjector.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakePermissionsBackend.h"
#include "support/FakeSpeechRecognizer.h"
#include "support/FakeSystemSounds.h"
#include "support/FakeWindowFocus.h"
#include "support/LocalHttpServer.h"
#include "support/MemorySecretStore.h"

// The whole dictation on fakes of the platform layer and the fake clock; real services and
// real stores, all on one user-defaults folder.
struct DictationRig
{
    struct Options
    {
        // Default: folders inside the rig's temporary folder.
        QString storeFolder;
        QString recordingsFolder;
        // Runs on the store before any service reads it.
        std::function<void(platform::UserDefaults&)> seed;
        // The speech service's recognisers and models folder; default: the fake factory and
        // "models" inside the rig's temporary folder.
        platform::SpeechRecognizerFactory* recognizerFactory = nullptr;
        QString modelsFolder {};
    };

    DictationRig();
    explicit DictationRig(Options options);
    // A test may end mid-dictation or mid-load: what still waits ends first (a model that
    // never came fails), so that nothing is left suspended when the objects go.
    ~DictationRig();

    QTemporaryDir dir;
    Options options;
    FakeClock clock { QDateTime(QDate(2026, 3, 9), QTime(10, 0)) };
    platform::UserDefaults store;
    bool seeded;
    FakeNotificationCenter notificationCenter;
    NotificationService notifications { notificationCenter, [] {} };
    SaveFailureNotice saveFailures { notifications };
    bool watching;
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
    FakePermissionsBackend permissions;
    Permissions permissionChecks { permissions };
    FakeAudioDeviceBackend deviceBackend;
    std::unique_ptr<AudioDeviceService> devices;
    FakeAudioCaptureFactory captures;
    FakeRecognizerFactory recognizers;
    WhisperService whisper { options.recognizerFactory
            ? *options.recognizerFactory
            : static_cast<platform::SpeechRecognizerFactory&>(recognizers),
        settings, clock,
        options.modelsFolder.isEmpty() ? dir.path() + "/models" : options.modelsFolder };
    FakeKeyGrabber grabber;
    platform::GlobalShortcuts shortcuts { store, grabber };
    FakeAccessibilityQuery accessibility;
    HotkeyService hotkeys { shortcuts, settings, accessibility };
    FakeClipboard clipboard;
    FakeWindowFocus windows;
    FakeKeyInjector keys;
    PasteboardService pasteboard { settings, store, clock, clipboard, windows, keys,
        accessibility };
    QNetworkAccessManager network;
    LocalHttpServer ollama;
    std::unique_ptr<AIService> ai;
    DictionaryService dictionary { store };
    QuickPhrasesService phrases { store };
    TextProcessor textProcessor { dictionary, phrases };
    StatisticsService statistics { store, clock };
    FakeSystemSounds sounds;
    std::unique_ptr<TranscriptionViewModel> vm;
    std::shared_ptr<FakeSpeechRecognizer> recognizer;
    std::vector<QCoro::Task<>> running;

    // A view model whose stored history has arrived.
    std::unique_ptr<TranscriptionViewModel> makeViewModel();
    // One that may still be reading it.
    std::unique_ptr<TranscriptionViewModel> buildViewModel();
    QString recordingsFolder() const;

    // Loads a model whose recogniser answers `text`.
    void loadModel(const QString& text = QStringLiteral(" hello world"));
    void answer(const QString& text);
    // Starts an operation without waiting for it: the fake clock decides when it ends.
    void run(QCoro::Task<> task) { running.push_back(std::move(task)); }
    void start();
    void speak(qsizetype samples = 16000);
    // Records a second of speech and stops, without waiting for the pipeline.
    void dictate();
    // The only microphone goes away, or comes back; the device service hears of it.
    void setMicrophonePresent(bool present);
    // A dictation whose transcription takes one second of fake time, stopped: processing.
    void stopIntoOneSecondTranscription();
    // Steps the fake clock a millisecond at a time until the condition holds.
    void advanceUntil(const std::function<bool()>& condition);
    QStringList notificationTitles() const;
    QJsonArray storedHistory();
};
