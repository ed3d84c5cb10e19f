/*
 * Tests AudioDeviceService against a fake backend whose source list and default are set in place
 * from a short text spec. The service copies the backend's inputs into its device list, marks the
 * default and keeps or repairs a selection; tests call refreshDevices directly or fire the
 * backend's notice, which refreshes later on the event loop. Selections are made with
 * selectDevice, which looks only at the service's current list.
 */
#include <QSignalSpy>
#include <QTest>

#include "audio/AudioDeviceService.h"
#include "support/FakeAudioDeviceBackend.h"

namespace {

// "a" a device, "b*" the server's default, "~m" a monitor.
void load(FakeAudioDeviceBackend& backend, const QStringList& spec)
{
    // Each load replaces the whole list and clears the default before applying the spec.
    backend.sourceList.clear();
    backend.defaultName.reset();
    quint32 index = 0;
    for (QString name : spec) {
        // A name may carry both marks, such as "~m*": a monitor that is also the server's default.
        const bool monitor = name.startsWith(u'~');
        const bool isDefault = name.endsWith(u'*');
        if (monitor) name.remove(0, 1);
        if (isDefault) name.chop(1);
        backend.sourceList.append(
            FakeAudioDeviceBackend::source(name, name.toUpper(), index++, monitor));
        if (isDefault) backend.defaultName = name;
    }
}

QStringList ids(const QList<AudioDevice>& devices)
{
    QStringList list;
    for (const auto& device : devices)
        list.append(device.isDefault ? device.id + u'*' : device.id);
    return list;
}

QString selectedId(const AudioDeviceService& service)
{
    return service.selectedDevice() ? service.selectedDevice()->id : QString();
}

} // namespace

class TestAudioDeviceService : public QObject
{
    Q_OBJECT
private slots:
    void creationRefreshesAtOnce()
    {
        FakeAudioDeviceBackend backend;
        load(backend, { "a", "b*" });
        AudioDeviceService service(backend);
        QCOMPARE(ids(service.availableDevices()), QStringList({ "a", "b*" }));
        QCOMPARE(service.availableDevices().at(1).name, QString("B"));
        QCOMPARE(selectedId(service), QString("b"));
    }

    // After a refresh a choice still listed is kept; otherwise the selection goes to the default
    // input, then to the first input, then to nothing.
    void refreshRepairsTheSelection_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("expectedList");
        QTest::addColumn<QString>("expectedSelection");

        QTest::newRow("no device") << QStringList() << "" << QStringList() << QStringList() << "";
        QTest::newRow("the default, though second")
            << QStringList() << "" << QStringList({ "a", "b*" }) << QStringList({ "a", "b*" })
            << "b";
        QTest::newRow("no default: the first")
            << QStringList() << "" << QStringList({ "a", "b" }) << QStringList({ "a", "b" }) << "a";
        // The server's default here is a monitor, which is not an input, so the first input is
        // chosen.
        QTest::newRow("monitors are not inputs")
            << QStringList() << "" << QStringList({ "~speaker.monitor*", "a", "b" })
            << QStringList({ "a", "b" }) << "a";
        QTest::newRow("a listed choice stays")
            << QStringList({ "a", "b*" }) << "a" << QStringList({ "b*", "a" })
            << QStringList({ "b*", "a" }) << "a";
        QTest::newRow("unplugged: the default")
            << QStringList({ "a", "b", "c*" }) << "a" << QStringList({ "b", "c*" })
            << QStringList({ "b", "c*" }) << "c";
        QTest::newRow("unplugged: the first")
            << QStringList({ "a", "b" }) << "a" << QStringList({ "b", "c" })
            << QStringList({ "b", "c" }) << "b";
        QTest::newRow("everything unplugged")
            << QStringList({ "a*" }) << "a" << QStringList() << QStringList() << "";
        // Selecting an unlisted id clears the choice, so the refresh picks the default as if
        // nothing had been chosen.
        QTest::newRow("cleared choice: the default again")
            << QStringList({ "a", "b*" }) << "gone" << QStringList({ "a", "b*" })
            << QStringList({ "a", "b*" }) << "b";
    }
    void refreshRepairsTheSelection()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, select);
        QFETCH(QStringList, after);
        QFETCH(QStringList, expectedList);
        QFETCH(QString, expectedSelection);

        FakeAudioDeviceBackend backend;
        load(backend, before);
        AudioDeviceService service(backend);
        if (!select.isEmpty()) service.selectDevice(select);
        load(backend, after);
        service.refreshDevices();
        QCOMPARE(ids(service.availableDevices()), expectedList);
        QCOMPARE(selectedId(service), expectedSelection);
    }

    // The record chosen earlier is kept as it was, and nothing is announced for it.
    void aStillListedChoiceKeepsItsRecord()
    {
        FakeAudioDeviceBackend backend;
        load(backend, { "a*" });
        AudioDeviceService service(backend);
        load(backend, { "a", "b*" });
        // The renamed description and the lost default mark show up in the list but not in the
        // selected record.
        backend.sourceList[0].description = QStringLiteral("Renamed");
        QSignalSpy selectionSpy(&service, &AudioDeviceService::selectedDeviceChanged);
        service.refreshDevices();
        QCOMPARE(selectionSpy.count(), 0);
        QCOMPARE(service.selectedDevice()->name, QString("A"));
        QVERIFY(service.selectedDevice()->isDefault);
        QVERIFY(!service.availableDevices().at(0).isDefault);
    }

    void everyRefreshAnnouncesTheList()
    {
        FakeAudioDeviceBackend backend;
        load(backend, { "a*" });
        AudioDeviceService service(backend);
        QSignalSpy listSpy(&service, &AudioDeviceService::availableDevicesChanged);
        // The list is announced on every refresh, even one that changes nothing.
        service.refreshDevices();
        service.refreshDevices();
        QCOMPARE(listSpy.count(), 2);
    }

    // selectDevice reads the list as it is; it neither refreshes nor keeps the identifier.
    void selectDeviceChoosesOnlyListedDevices()
    {
        FakeAudioDeviceBackend backend;
        load(backend, { "a", "b*" });
        AudioDeviceService service(backend);
        QSignalSpy selectionSpy(&service, &AudioDeviceService::selectedDeviceChanged);

        service.selectDevice(QStringLiteral("a"));
        QCOMPARE(selectedId(service), QString("a"));
        load(backend, { "a", "b*", "c" });
        // "c" is in the backend but not yet in the service's list, so the selection becomes empty.
        service.selectDevice(QStringLiteral("c"));
        QVERIFY(!service.selectedDevice());
        service.selectDevice(QStringLiteral("b"));
        QCOMPARE(selectedId(service), QString("b"));
        // Three changes: "a", then empty, then "b".
        QCOMPARE(selectionSpy.count(), 3);
    }

    void aNoticeRefreshesAfterTheCurrentStep()
    {
        FakeAudioDeviceBackend backend;
        load(backend, { "a", "usb*" });
        AudioDeviceService service(backend);
        QCOMPARE(selectedId(service), QString("usb"));

        load(backend, { "a*" });
        QSignalSpy listSpy(&service, &AudioDeviceService::availableDevicesChanged);
        // The notice does not refresh at once; the refresh runs when the event loop next runs.
        backend.announce();
        QCOMPARE(listSpy.count(), 0);
        QVERIFY(listSpy.wait(1000));
        QCOMPARE(ids(service.availableDevices()), QStringList({ "a*" }));
        // The selected "usb" is gone, so the new default "a" is chosen.
        QCOMPARE(selectedId(service), QString("a"));
    }

    // Equality and hash use only the id, so name and default flag may differ.
    void devicesAreEqualByIdentifier()
    {
        const AudioDevice first { QStringLiteral("usb"), QStringLiteral("USB Mic"), true };
        const AudioDevice renamed { QStringLiteral("usb"), QStringLiteral("Other"), false };
        const AudioDevice other { QStringLiteral("usb2"), QStringLiteral("USB Mic"), true };
        QCOMPARE(first, renamed);
        QCOMPARE(qHash(first), qHash(renamed));
        QVERIFY(!(first == other));
    }
};

QTEST_GUILESS_MAIN(TestAudioDeviceService)
#include "tst_audiodeviceservice.moc"
