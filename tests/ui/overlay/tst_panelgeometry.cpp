#include <QTest>

#include "ui/overlay/PanelGeometry.h"

// The recording panel's size per style and its place on the screen's available area.
class TestPanelGeometry : public QObject
{
    Q_OBJECT
private slots:
    void sizePerStyle()
    {
        QCOMPARE(PanelGeometry::panelSize(RecordingWindowStyle::classic), QSize(400, 200));
        QCOMPARE(PanelGeometry::panelSize(RecordingWindowStyle::mini), QSize(320, 140));
        QVERIFY(!PanelGeometry::panelSize(RecordingWindowStyle::none));
    }

    void originIsCentredWithLowerEdgeAboveTheMiddle_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("origin");
        // 1280x800 less a 24 px panel at the top: middle at x 640, y 24 + 388 = 412.
        QTest::newRow("classic under a top bar")
            << QRect(0, 24, 1280, 776) << QSize(400, 200) << QPoint(440, 412 - 50 - 200);
        QTest::newRow("mini") << QRect(0, 24, 1280, 776) << QSize(320, 140)
                              << QPoint(480, 412 - 50 - 140);
        QTest::newRow("second screen to the right")
            << QRect(1920, 0, 1920, 1080) << QSize(400, 200) << QPoint(1920 + 760, 540 - 250);
    }
    void originIsCentredWithLowerEdgeAboveTheMiddle()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QPoint, origin);
        const QPoint got = PanelGeometry::panelOrigin(available, size);
        QCOMPARE(got, origin);
        const QRect panel(got, size);
        QCOMPARE(panel.center().x() + 1, available.center().x() + 1);
        QCOMPARE(got.y() + size.height(), available.y() + available.height() / 2 - 50);
    }

    void grownPanelKeepsItsAnchor()
    {
        const QRect panel(440, 162, 400, 200);
        // Wider and taller content: same horizontal centre, same lower edge.
        const QRect grown = PanelGeometry::fitToContent(panel, QSize(480, 260));
        QCOMPARE(grown.size(), QSize(480, 260));
        QCOMPARE(grown.x() + grown.width() / 2, panel.x() + panel.width() / 2);
        QCOMPARE(grown.y() + grown.height(), panel.y() + panel.height());
        // Smaller content never shrinks the panel.
        QCOMPARE(PanelGeometry::fitToContent(panel, QSize(100, 50)), panel);
    }
};

QTEST_GUILESS_MAIN(TestPanelGeometry)
#include "tst_panelgeometry.moc"
