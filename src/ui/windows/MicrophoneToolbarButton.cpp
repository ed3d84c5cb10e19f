/*
 * A tool button whose face is a row laid out by hand: a microphone symbol, the chosen device's
 * name cut to width, and a chevron, painted over a rounded tint. Its instant-popup menu lists
 * AudioDeviceService's devices. The menu is rebuilt each time it opens and whenever the service
 * reports a new device list or a new selection; the label follows those same two signals. Picking
 * an entry goes through selectDevice, which tells the service and then the settings. sizeHint and
 * minimumSizeHint come from the row layout, not from QToolButton's icon-and-text measure.
 */
#include "ui/windows/MicrophoneToolbarButton.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "audio/AudioDeviceService.h"
#include "settings/UserSettings.h"
#include "ui/kit/PlainToolTip.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

namespace {

// Long device names stop here, on one line.
constexpr int kNameMaximumWidth = 220;
// Around the fill: the focus ring and a gap, so that the ring is drawn on the toolbar's own
// background and stands out from it and from the fill alike.
constexpr int kRingRoom = 3;

// Example: "Bass & Treble" becomes "Bass && Treble", which the menu shows with a single ampersand.
QString menuText(const QString& outside)
{
    // An ampersand in a device name is text, not a keyboard accelerator.
    return QString(outside).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

MicrophoneToolbarButton::MicrophoneToolbarButton(
    AudioDeviceService& devices, UserSettings& settings, QWidget* parent)
    : QToolButton(parent)
    , m_devices(devices)
    , m_settings(settings)
    , m_menu(new QMenu(this))
    , m_name(new StyledLabel(QString(), TextStyle::body, NamedColor::primary, this))
{
    setObjectName(QStringLiteral("microphoneMenu"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    // Each margin is the content padding plus kRingRoom, so the content lines up with the fill
    // that paintEvent insets by kRingRoom. The left margin is 8 + 3 = 11.
    row->setContentsMargins(8 + kRingRoom, 4 + kRingRoom, 8 + kRingRoom, 4 + kRingRoom);
    row->setSpacing(4);
    row->addWidget(new SymbolLabel(QStringLiteral("mic.fill"), 12, NamedColor::primary, this));
    m_name->setObjectName(QStringLiteral("microphoneName"));
    m_name->setFont(systemFont(12));
    m_name->setMaximumWidth(kNameMaximumWidth);
    row->addWidget(m_name);
    row->addWidget(new SymbolLabel(QStringLiteral("chevron.down"), 8, NamedColor::primary, this));
    // The children ignore the mouse, so presses reach the button and open the menu. This has to
    // run after every child exists; a child added later would still take clicks.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Refilling on aboutToShow keeps the list current at each opening, even if no change signal
    // came.
    connect(m_menu, &QMenu::aboutToShow, this, &MicrophoneToolbarButton::fillMenu);
    connect(&m_devices, &AudioDeviceService::availableDevicesChanged, this, [this] {
        updateLabel();
        fillMenu();
    });
    connect(&m_devices, &AudioDeviceService::selectedDeviceChanged, this, [this] {
        updateLabel();
        fillMenu();
    });
    // Filled once here, so the label and menu are right before any signal fires.
    updateLabel();
    fillMenu();
}

QString MicrophoneToolbarButton::labelText() const
{
    const auto& device = m_devices.selectedDevice();
    // An empty selection shows the prompt text in place of a name.
    return device ? device->name : QStringLiteral("Select Microphone");
}

void MicrophoneToolbarButton::selectDevice(const AudioDevice& device)
{
    m_devices.selectDevice(device.id);
    m_settings.setSelectedInputDeviceID(device.id);
}

void MicrophoneToolbarButton::fillMenu()
{
    // clear() deletes the actions the menu made, and their triggered connections go with them, so
    // rebuilds never pile up entries.
    m_menu->clear();
    const auto& selected = m_devices.selectedDevice();
    for (const AudioDevice& device : m_devices.availableDevices()) {
        QString text = menuText(device.name);
        if (device.isDefault) text += QStringLiteral("  (Default)");
        QAction* entry = m_menu->addAction(text);
        entry->setData(device.id);
        entry->setCheckable(true);
        // Only the entry whose id matches the selection is checked; with nothing selected, none
        // is.
        entry->setChecked(selected && selected->id == device.id);
        // The device is captured by value, so the entry stays usable after the service's list
        // changes.
        connect(entry, &QAction::triggered, this, [this, device] { selectDevice(device); });
    }
    m_menu->addSeparator();
    // This only asks the service to refresh. Any change to the list comes back through
    // availableDevicesChanged, which rebuilds the menu.
    m_menu->addAction(
        QStringLiteral("Refresh Devices"), this, [this] { m_devices.refreshDevices(); });
}

void MicrophoneToolbarButton::updateLabel()
{
    const QString text = labelText();
    // The face shows the name cut with an ellipsis at kNameMaximumWidth, while the tooltip keeps
    // it whole. updateGeometry tells the toolbar that the hint may have changed.
    m_name->setText(
        QFontMetrics(m_name->font()).elidedText(text, Qt::ElideRight, kNameMaximumWidth));
    m_name->setToolTip(plainToolTip(text));
    updateGeometry();
}

QSize MicrophoneToolbarButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize MicrophoneToolbarButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void MicrophoneToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(
        QRectF(rect()).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom), 6, 6);
    // Pressed or hovered, the tint rises from 0.1 to 0.18.
    const double opacity = isDown() || underMouse() ? 0.18 : 0.1;
    painter.fillPath(
        shape, Theme::withOpacity(Theme::color(NamedColor::secondary, palette()), opacity));
    // Drawn by hand, the button had no sign of the focus at all. Only for focus the keyboard
    // brought, as the style does.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        const QColor behind = Theme::color(NamedColor::windowBackground, palette());
        painter.setPen(QPen(Theme::focusRing(palette(), behind), 2));
        painter.setBrush(Qt::NoBrush);
        // A 2px pen on a rect inset by 1 covers the outer 2px of the 3px room. That leaves a 1px
        // gap before the fill. The radius of 8 follows the fill's 6 plus the 2px offset.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void MicrophoneToolbarButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    // Places the row over the whole button once the base class has handled the resize.
    layout()->setGeometry(rect());
}
