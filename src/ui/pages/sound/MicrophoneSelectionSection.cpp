/*
 * Builds the Microphone card from the device service: a header with a refresh button, a card with
 * one row per available input device, and an orange notice shown instead of the card when there
 * are no devices. The rows are rebuilt from scratch whenever the service announces a changed
 * device list. A changed selection only re-marks the rows that already exist. Clicking a row sends
 * the choice to the service and to the settings, and the check marks move when the service's
 * selectedDeviceChanged notice reaches markSelection.
 */
#include "ui/pages/sound/MicrophoneSelectionSection.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/AudioDeviceService.h"
#include "settings/UserSettings.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/SectionHeader.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/pages/sound/MicrophoneDeviceRow.h"

MicrophoneSelectionSection::MicrophoneSelectionSection(
    AudioDeviceService& devices, UserSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_devices(devices)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("microphoneSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->addWidget(new SectionHeader(QStringLiteral("Microphone"), QStringLiteral("mic.fill")));
    header->addStretch(1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("refreshDevices"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(
        ui::symbol(QStringLiteral("arrow.clockwise"), palette().color(QPalette::ButtonText)));
    m_refresh->setIconSize(QSize(symbolPixels(10), symbolPixels(10)));
    m_refresh->setToolTip(QStringLiteral("Refresh device list"));
    // The button only asks the service to look again; any new list reaches the card through
    // availableDevicesChanged, which is connected to rebuildRows below.
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_devices.refreshDevices(); });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_list = new CardFrame(this);
    m_list->setObjectName(QStringLiteral("deviceList"));
    m_list->setRadius(10);
    m_list->body()->setContentsMargins(0, 0, 0, 0);
    m_list->body()->setSpacing(0);
    column->addWidget(m_list);

    // The notice is built once; rebuildRows shows either it or m_list, and rewrites its text on
    // every rebuild.
    auto* empty = new CardFrame(this);
    empty->setObjectName(QStringLiteral("noMicrophones"));
    empty->setRadius(10);
    empty->setFill(NamedColor::orange, 0.1);
    empty->body()->setContentsMargins(12, 10, 12, 10);
    auto* emptyRow = new QHBoxLayout;
    emptyRow->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle"), 13, NamedColor::orange, empty));
    m_emptyText = new StyledLabel(
        QStringLiteral("No microphones found"), TextStyle::body, NamedColor::secondary, empty);
    m_emptyText->setObjectName(QStringLiteral("noMicrophonesText"));
    emptyRow->addWidget(m_emptyText);
    emptyRow->addStretch(1);
    empty->body()->addLayout(emptyRow);
    m_empty = empty;
    column->addWidget(m_empty);

    // The first build runs before the connections, so the card already shows the current devices
    // when it appears. Later changes arrive only through the two notices.
    rebuildRows();
    connect(&m_devices, &AudioDeviceService::availableDevicesChanged, this,
        &MicrophoneSelectionSection::rebuildRows);
    connect(&m_devices, &AudioDeviceService::selectedDeviceChanged, this,
        &MicrophoneSelectionSection::markSelection);
}

void MicrophoneSelectionSection::selectDevice(const AudioDevice& device)
{
    // The service is told first and the settings second; the check mark follows from the service's
    // notice, not from this call.
    m_devices.selectDevice(device.id);
    // The setter saves the whole record: once per click, even for the row already chosen.
    m_settings.setSelectedInputDeviceID(device.id);
}

// m_listItems holds every widget added to the card body, both rows and divider insets, so all of
// them can be removed. m_rows holds only the rows, for markSelection and rows().
void MicrophoneSelectionSection::rebuildRows()
{
    // A notice can arrive while a row's own click is being handled: old rows go later.
    for (QWidget* item : std::as_const(m_listItems)) {
        // Hiding at once takes the old rows out of the layout and out of view, so old and new rows
        // are never shown together before the deferred deletion runs.
        item->hide();
        item->deleteLater();
    }
    m_listItems.clear();
    m_rows.clear();

    const auto& devices = m_devices.availableDevices();
    const auto& selected = m_devices.selectedDevice();
    for (const AudioDevice& device : devices) {
        // A row is checked only when the service has a selected device and its id matches; with no
        // selection, no row is checked.
        auto* row = new MicrophoneDeviceRow(device, selected && selected->id == device.id, m_list);
        // The lambda keeps its own copy of the device, so it does not depend on the service's list
        // once that list is replaced.
        connect(row, &MicrophoneDeviceRow::clicked, this, [this, device] { selectDevice(device); });
        m_list->body()->addWidget(row);
        m_rows.append(row);
        m_listItems.append(row);
        // Only the last device gets no divider after it. For example, three devices give row,
        // divider, row, divider, row. Any earlier device whose id equals the last one's also gets
        // no divider.
        if (device.id != devices.last().id) {
            auto* divider = new Divider(m_list);
            divider->setObjectName(QStringLiteral("microphoneDivider"));
            auto* inset = new QWidget(m_list);
            auto* insetRow = new QHBoxLayout(inset);
            // The divider is indented 44 from the leading edge, so its line does not start at the
            // card's edge.
            insetRow->setContentsMargins(44, 0, 0, 0);
            insetRow->addWidget(divider);
            m_list->body()->addWidget(inset);
            m_listItems.append(inset);
        }
    }
    // Exactly one of the device card and the notice is visible at any time.
    m_list->setVisible(!devices.isEmpty());
    m_empty->setVisible(devices.isEmpty());
    // The message depends on whether the sound server can be reached, and it is chosen again on
    // each rebuild.
    m_emptyText->setText(m_devices.isSoundServerReachable()
            ? QStringLiteral("No microphones found")
            : QStringLiteral("No microphones: the sound server is not running"));
}

// Updates the check marks in place, without recreating any row widget.
void MicrophoneSelectionSection::markSelection()
{
    const auto& selected = m_devices.selectedDevice();
    for (MicrophoneDeviceRow* row : std::as_const(m_rows))
        row->setSelected(selected && selected->id == row->device().id);
}
