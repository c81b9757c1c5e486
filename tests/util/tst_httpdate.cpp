// The date of HTTP headers and request signatures: UTC, English names and
// fixed widths whatever the locale and the moment's own time zone.

#include "common/ManualClock.h"
#include "util/HttpDate.h"

#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <clocale>

class TestHttpDate : public QObject
{
    Q_OBJECT

private slots:
    // A German locale: Qt's default, and the C library's where the system has it.
    void initTestCase()
    {
        // The return value of setlocale is ignored. If the system lacks this locale, the C library
        // keeps its current one and only Qt's default is German.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    void cleanupTestCase()
    {
        // Restores both locales so that later code in the process formats as usual.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    void format_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utc") << QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC)
                             << "Sun, 06 Nov 1994 08:49:37 GMT";
        // 20:01:02 at UTC−7 is 20:01:02 + 7 h = 03:01:02 on the next day, 5 March.
        QTest::newRow("offset behind utc crosses midnight") << QDateTime(QDate(2024, 3, 4), QTime(20, 1, 2),
            Qt::OffsetFromUTC, -7 * 3600) << "Tue, 05 Mar 2024 03:01:02 GMT";
        // 05:00 at UTC+8 is 05:00 − 8 h = 21:00 on the previous day, the last day of 2023.
        QTest::newRow("offset ahead of utc crosses the year") << QDateTime(QDate(2024, 1, 1), QTime(5, 0, 0),
            Qt::OffsetFromUTC, 8 * 3600) << "Sun, 31 Dec 2023 21:00:00 GMT";
        // Berlin is two hours ahead of UTC in July, so 12:00 becomes 10:00 GMT.
        QTest::newRow("time zone in summer time")
            << QDateTime(QDate(2024, 7, 1), QTime(12, 0, 0), QTimeZone(QByteArrayLiteral("Europe/Berlin")))
            << "Mon, 01 Jul 2024 10:00:00 GMT";
        QTest::newRow("leap day, single digits padded")
            << QDateTime(QDate(2024, 2, 29), QTime(0, 0, 9), Qt::UTC) << "Thu, 29 Feb 2024 00:00:09 GMT";
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(2005, 11, 17), QTime(18, 49, 58, 999), Qt::UTC) << "Thu, 17 Nov 2005 18:49:58 GMT";
        QTest::newRow("every month name: September")
            << QDateTime(QDate(2021, 9, 8), QTime(23, 59, 59), Qt::UTC) << "Wed, 08 Sep 2021 23:59:59 GMT";
        // An invalid moment is formatted as the ManualClock time set in format(), 09:00 UTC on 5
        // January 2026.
        QTest::newRow("invalid moment is the clock's now") << QDateTime() << "Mon, 05 Jan 2026 09:00:00 GMT";
    }
    void format()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, expected);
        ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
        QCOMPARE(HttpDate::format(moment), expected);
    }

    void nowFollowsTheClock()
    {
        ManualClock clock(QDateTime(QDate(2030, 6, 15), QTime(10, 20, 30), Qt::UTC));
        QCOMPARE(HttpDate::now(), QStringLiteral("Sat, 15 Jun 2030 10:20:30 GMT"));
        // 61000 ms is one minute and one second, so 10:20:30 becomes 10:21:31.
        clock.advance(61000);
        QCOMPARE(HttpDate::now(), QStringLiteral("Sat, 15 Jun 2030 10:21:31 GMT"));
    }
};

QTEST_GUILESS_MAIN(TestHttpDate)
#include "tst_httpdate.moc"
