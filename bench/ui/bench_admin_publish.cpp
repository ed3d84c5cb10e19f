// When a dashboard load ends, the service publishes its new figures and lists at once and the
// shown section rebuilds in place on the main thread. This shows each section, lets loads
// finish, and prints the median and slowest time from the end of the wait to the repainted
// page.
// Usage: bench_admin_publish [loads per section]

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>

#include <QCoroTask>

#include "support/PageFixture.h"
#include "ui/pages/admin/AdminDashboardView.h"

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    PageFixture fixture;
    AdminDashboardView page(fixture.admin, fixture.clock);
    page.resize(1000, 700);
    page.show();
    fixture.clock.advance(std::chrono::milliseconds(500));
    QApplication::processEvents();

    std::printf("%-10s %10s %10s  (ms, %d loads, end of the wait to the painted page)\n", "section",
        "median", "slowest", runs);
    const struct
    {
        AdminDashboardView::Section section;
        const char* name;
    } sections[] = {
        { AdminDashboardView::Section::overview, "Overview" },
        { AdminDashboardView::Section::users, "Users" },
        { AdminDashboardView::Section::activity, "Activity" },
    };
    for (const auto& entry : sections) {
        page.setSelectedSection(entry.section);
        QApplication::processEvents();
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            page.reload();
            fixture.clock.advance(std::chrono::milliseconds(499));
            QElapsedTimer timer;
            timer.start();
            fixture.clock.advance(std::chrono::milliseconds(1));
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            page.repaint();
            times.append(timer.nsecsElapsed() / 1e6);
            QApplication::processEvents();
        }
        std::sort(times.begin(), times.end());
        std::printf("%-10s %10.2f %10.2f\n", entry.name, times[times.size() / 2], times.last());
    }
    return 0;
}
