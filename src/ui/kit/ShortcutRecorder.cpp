/*
 * Records and shows one named global shortcut that the shortcut service keeps. A click on the
 * field starts recording: the keyboard is grabbed and the event filter takes every key. Held
 * modifiers update the prompt, and a full chord goes through record(). The chord is stored unless
 * it is refused or another name already uses it. Any change to the stored shortcut, made here or
 * by the service, ends in refresh(), which rebuilds the field text, the clear button and the
 * message from the service's current state.
 */
#include "ui/kit/ShortcutRecorder.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/GlobalShortcuts.h"
#include "platform/KeyCodeTable.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"

using platform::KeyCombination;

namespace {

const QString kPrompt = QStringLiteral("Type shortcut…");

// Keys that only modify or lock: pressing one alone gives nothing yet rather than a refusal.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// The modifier a modifier key is: the event's own modifiers may or may not count it yet.
Qt::KeyboardModifiers modifierOf(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return {};
    }
}

// With Shift held Qt names the symbol on the key, the stored form the key itself (the keys of
// the US layout, as the key codes are).
int unshifted(int key)
{
    // Shifted symbols map back to the key that carries them: Shift+1 arrives as Key_Exclam and is
    // looked up as Key_1; any key not listed passes through unchanged.
    static const QHash<int, int> keys {
        { Qt::Key_Exclam, Qt::Key_1 },
        { Qt::Key_At, Qt::Key_2 },
        { Qt::Key_NumberSign, Qt::Key_3 },
        { Qt::Key_Dollar, Qt::Key_4 },
        { Qt::Key_Percent, Qt::Key_5 },
        { Qt::Key_AsciiCircum, Qt::Key_6 },
        { Qt::Key_Ampersand, Qt::Key_7 },
        { Qt::Key_Asterisk, Qt::Key_8 },
        { Qt::Key_ParenLeft, Qt::Key_9 },
        { Qt::Key_ParenRight, Qt::Key_0 },
        { Qt::Key_Underscore, Qt::Key_Minus },
        { Qt::Key_Plus, Qt::Key_Equal },
        { Qt::Key_BraceLeft, Qt::Key_BracketLeft },
        { Qt::Key_BraceRight, Qt::Key_BracketRight },
        { Qt::Key_Colon, Qt::Key_Semicolon },
        { Qt::Key_QuoteDbl, Qt::Key_Apostrophe },
        { Qt::Key_Bar, Qt::Key_Backslash },
        { Qt::Key_Less, Qt::Key_Comma },
        { Qt::Key_Greater, Qt::Key_Period },
        { Qt::Key_Question, Qt::Key_Slash },
        { Qt::Key_AsciiTilde, Qt::Key_QuoteLeft },
        { Qt::Key_Backtab, Qt::Key_Tab },
    };
    return keys.value(key, key);
}

// Builds the held-modifier prefix in a fixed order, each part ending in a plus: Ctrl and Shift
// held give "Ctrl+Shift+", which the prompt finishes with an ellipsis.
QString modifierText(Qt::KeyboardModifiers modifiers)
{
    QString text;
    if (modifiers & Qt::ControlModifier) text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier) text += QStringLiteral("Alt+");
    if (modifiers & Qt::ShiftModifier) text += QStringLiteral("Shift+");
    if (modifiers & Qt::MetaModifier) text += QStringLiteral("Super+");
    return text;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(
    platform::GlobalShortcuts& shortcuts, const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_shortcuts(shortcuts)
    , m_name(name)
    , m_field(new QPushButton(this))
    , m_clear(new QToolButton(this))
    , m_message(new StyledLabel(QString(), TextStyle::caption, NamedColor::red, this))
{
    setObjectName(QStringLiteral("shortcutRecorder_") + name);
    m_field->setObjectName(QStringLiteral("shortcutField"));
    m_field->setMinimumWidth(160);
    m_field->setFocusPolicy(Qt::StrongFocus);
    m_field->setToolTip(QStringLiteral("Click, then type the new shortcut"));
    // The filter sees the field's keys before the button does, so while recording a Space or
    // Return is taken as a chord instead of clicking the button.
    m_field->installEventFilter(this);
    m_clear->setObjectName(QStringLiteral("clearShortcut"));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(QStringLiteral("Remove this shortcut"));
    m_clear->setCursor(Qt::PointingHandCursor);
    // Its place stays when it is hidden, so the field never moves.
    QSizePolicy keepPlace = m_clear->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(keepPlace);
    m_message->setObjectName(QStringLiteral("shortcutMessage"));
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(240);
    m_message->setMaximumWidth(300);
    m_message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(m_field);
    row->addWidget(m_clear);
    column->addLayout(row);
    column->addWidget(m_message, 0, Qt::AlignRight);

    connect(m_field, &QPushButton::clicked, this, [this] {
        if (m_recording)
            stopRecording();
        else
            startRecording();
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Stopping first releases the keyboard grab and leaves recording mode before the shortcut
        // is removed.
        stopRecording();
        m_refusal.clear();
        m_shortcuts.setCombination(std::nullopt, m_name);
        refresh();
    });
    // The service's changes to other names are ignored; a change to this name, such as a new
    // registration result, is redrawn.
    connect(&m_shortcuts, &platform::GlobalShortcuts::shortcutChanged, this,
        [this](const QString& changed) {
            if (changed == m_name) refresh();
        });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    if (m_recording) m_field->releaseKeyboard();
}

ShortcutRecorder::Recorded ShortcutRecorder::record(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Modifier keys and keys without a code give nothing yet, so recording keeps waiting for the
    // chord.
    if (isModifierKey(qtKey) || qtKey == 0 || qtKey == Qt::Key_unknown) return std::monostate();
    // A key of the number pad sends other codes than its twin on the main keyboard.
    const auto* key = modifiers & Qt::KeypadModifier
        ? nullptr
        : platform::KeyCodeTable::byQtKey(unshifted(qtKey));
    // A keypad key is never looked up, so it always ends here and is refused by name with a
    // "Keypad" prefix; a name that is only blanks becomes "This key".
    if (!key) {
        QString keyName = QKeySequence(qtKey).toString(QKeySequence::NativeText);
        if (modifiers & Qt::KeypadModifier) keyName = QStringLiteral("Keypad ") + keyName;
        if (keyName.trimmed().isEmpty()) keyName = QStringLiteral("This key");
        return QStringLiteral("%1 can't be part of a shortcut. Use a letter, a digit, F1 to F20, "
                              "Space, Tab, Return, Escape, an arrow or an editing key.")
            .arg(keyName);
    }
    // Example: Ctrl+Shift+! finds the table entry of Key_1 and is stored with that entry's key
    // code and the modifiers translated to the stored form.
    return KeyCombination { key->carbonKeyCode,
        platform::KeyCodeTable::carbonModifiersFromQt(modifiers) };
}

void ShortcutRecorder::startRecording()
{
    if (m_recording) return;
    m_recording = true;
    m_heldModifiers = {};
    m_field->setFocus(Qt::OtherFocusReason);
    // Every key comes here while recording, also one that is a global shortcut right now.
    if (m_field->isVisible()) m_field->grabKeyboard();
    refresh();
    emit recordingChanged(true);
}

void ShortcutRecorder::stopRecording()
{
    // Several paths stop recording (a click, the clear button, focus loss, a stored chord); the
    // guard makes every later call do nothing and emit nothing.
    if (!m_recording) return;
    m_recording = false;
    m_field->releaseKeyboard();
    refresh();
    emit recordingChanged(false);
}

QString ShortcutRecorder::fieldText() const
{
    return m_field->text();
}

QString ShortcutRecorder::message() const
{
    return m_message->text();
}

bool ShortcutRecorder::event(QEvent* event)
{
    // The clear button's icon is tinted from the palette, so a palette change must redraw it.
    if (event->type() == QEvent::PaletteChange) refresh();
    return QWidget::event(event);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || !m_recording) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The application's own shortcuts stay quiet while a chord is typed here.
        event->accept();
        return true;
    case QEvent::KeyPress:
        keyPressed(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The released key's own modifier is removed because the event may still count it:
        // releasing Shift while Ctrl+Shift are held leaves Ctrl.
        m_heldModifiers = key->modifiers() & ~modifierOf(key->key());
        refresh();
        return true;
    }
    case QEvent::FocusOut:
        // Losing focus ends recording, and the break lets the focus-out event still reach its
        // default handling.
        stopRecording();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ShortcutRecorder::keyPressed(QKeyEvent* event)
{
    // Auto-repeat of a held key would record it again or repeat a refusal.
    if (event->isAutoRepeat()) return;
    const Recorded recorded = record(event->key(), event->modifiers());
    if (std::holds_alternative<std::monostate>(recorded)) {
        // A lone modifier is added to the held set explicitly, because the press event may not
        // count it yet.
        m_heldModifiers = event->modifiers() | modifierOf(event->key());
        refresh();
        return;
    }
    if (const auto* refusal = std::get_if<QString>(&recorded)) {
        // A refusal keeps recording on, so another chord can be typed straight away.
        setRefusal(*refusal);
        return;
    }
    // One chord for two of our shortcuts would run both actions on every press.
    const auto combination = std::get<KeyCombination>(recorded);
    for (const QString& other : m_shortcuts.names()) {
        // The chord is compared with the combination stored under every other name; the first
        // match refuses it.
        if (other == m_name || m_shortcuts.combination(other) != combination) continue;
        setRefusal(QStringLiteral("%1 is already another Quillmar shortcut. Choose a different "
                                  "one.")
                       .arg(combination.description()));
        return;
    }
    // On success the refusal goes and recording stops before the chord is stored; the last refresh
    // shows the chord together with any registration failure the service reports.
    m_refusal.clear();
    stopRecording();
    m_shortcuts.setCombination(combination, m_name);
    refresh();
}

void ShortcutRecorder::setRefusal(const QString& text)
{
    m_refusal = text;
    refresh();
}

void ShortcutRecorder::refresh()
{
    const auto combination = m_shortcuts.combination(m_name);
    if (m_recording) {
        const QString held = modifierText(m_heldModifiers);
        // While recording, the field shows the held modifiers, or the prompt when none are held.
        m_field->setText(held.isEmpty() ? kPrompt : held + QStringLiteral("…"));
    } else {
        m_field->setText(combination ? combination->description() : QStringLiteral("Not set"));
    }
    m_field->setDown(m_recording);
    m_clear->setIcon(ui::symbol(QStringLiteral("xmark.circle.fill"),
        KitStyle::placeholderText(palette(), palette().color(QPalette::Window))));
    // The clear button shows only when a shortcut is stored and recording is off; its space is
    // kept while it is hidden.
    m_clear->setVisible(combination.has_value() && !m_recording);

    // The message is chosen in order: a refusal, then missing global shortcut support, then a
    // registration failure of the stored chord; any other failure result leaves it empty and
    // hidden.
    QString message = m_refusal;
    if (message.isEmpty() && !m_shortcuts.isAvailable()) {
        message = QStringLiteral("Global shortcuts need an X11 session, and this one has none: "
                                 "use the tray menu to start and stop recordings.");
    } else if (message.isEmpty() && combination) {
        using Result = platform::KeyGrabber::GrabResult;
        const auto failure = m_shortcuts.registrationFailure(m_name);
        if (failure == Result::heldByAnotherProgram)
            message = QStringLiteral("Another program already uses %1, so it can't start "
                                     "anything here. Choose another shortcut.")
                          .arg(combination->description());
        else if (failure == Result::unsupportedKey)
            message = QStringLiteral("%1 can't be used as a global shortcut on this desktop.")
                          .arg(combination->description());
    }
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}
