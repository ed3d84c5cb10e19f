#pragma once

class AdminService;
class AppEvents;
class AudioDeviceService;
class AudioDiagnostics;
class AuthService;
class DictionaryService;
class LaunchAtLogin;
class PasteboardService;
class QuickPhrasesService;
class SignInStatus;
class StatisticsService;
class UserSettings;

namespace platform {
class Clipboard;
class GlobalShortcuts;
class Clock;
class Prompter;
class UserDefaults;
} // namespace platform

// What the windows and their pages work with. main.cpp fills it from the production
// services, tests from services built on fakes; the page switch hands each page just the
// references it needs.
struct PageServices
{
    UserSettings& settings;
    platform::UserDefaults& store;
    platform::Clock& clock;
    platform::Prompter& prompter;
    platform::Clipboard& clipboard;
    AppEvents& events;
    AudioDeviceService& devices;
    StatisticsService& statistics;
    DictionaryService& dictionary;
    QuickPhrasesService& quickPhrases;
    PasteboardService& pasteboard;
    SignInStatus& signIn;
    // The quick check and its fixes (Home) and the full run (Sound).
    AudioDiagnostics& audioCheck;
    // The Account page's sign-in service (in the application also `signIn`) and the
    // dashboard's data.
    AuthService& auth;
    AdminService& admin;
    platform::GlobalShortcuts& shortcuts;
    // The one path of "Launch at Login", shared with the settings window.
    LaunchAtLogin& launchAtLogin;
};
