/*
 * Builds a HistoryView straight from StatisticsService::shared(), then runs the event loop.
 */
#include <QApplication>

#include "history/StatisticsService.h"
#include "ui/pages/history/HistoryView.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    HistoryView view(StatisticsService::shared());
    return app.exec();
}
