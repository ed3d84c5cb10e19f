#pragma once

#include <QString>

class DictationControl;

namespace platform {
class Clipboard;
class Clock;
class FileRevealer;
class Prompter;
class UserDefaults;
} // namespace platform

// What the History page and its rows work with; the page switch fills it from the main
// window's services, tests from fakes.
struct HistoryServices
{
    DictationControl& dictation;
    platform::UserDefaults& store;
    platform::Clipboard& clipboard;
    platform::Clock& clock;
    platform::Prompter& prompter;
    platform::FileRevealer& revealer;
    // Only recordings inside it are played or revealed.
    QString recordingsFolder;
};
