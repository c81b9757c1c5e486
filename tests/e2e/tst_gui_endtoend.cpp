// The real program, end to end: a session on a virtual display with a window
// manager, a compositor and a tray, a private PulseAudio microphone and the
// cloud simulator, driven by the scripted receiver the way a remote drives
// it. The pictures of each step are kept in $PELMAR_SCREENSHOT_DIR.
#include "common/CloudSim.h"
#include "common/PrivatePulse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const Receiver = "/sim/r1";
// The settings file of the receiver plugged in below, named by its identity.
const char* const SettingsFile = "config/setting/Pelmar-Laser Pointer-51720-43976.json";
// Spotlight radii in pixels: the first level and the one after it.
constexpr int FirstRadius = 150;
constexpr int SecondRadius = 250;
// Points on the bare desktop, away from the main window, the tray and the
// subtitle bar.
const QPoint PointA(1650, 120);
const QPoint PointB(250, 160);
// Between the first and the second radius from PointB.
const QPoint PointC(PointB.x() + 200, PointB.y());
constexpr int StepTimeoutMs = 30000;

int luminance(const QImage& image, const QPoint& at)
{
    return qGray(image.pixel(at));
}
} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir work;
    PrivatePulse pulse;
    CloudSim sim;
    QProcess program;
    QByteArray output;
    int fifo = -1;
    int shotNumber = 0;
    QString speech;
    QImage desktop; // the screen before any effect

    QString appDir() const { return work.filePath(QStringLiteral("app")); }

    // Runs a tool to its end; its standard output.
    static QByteArray tool(const QString& name, const QStringList& args, bool* ok = nullptr)
    {
        QProcess process;
        process.start(name, args);
        const bool done
            = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (ok)
            *ok = done;
        return process.readAllStandardOutput();
    }

    // A picture of the whole screen.
    QImage grabScreen()
    {
        const QString file = work.filePath(QStringLiteral("screen.png"));
        bool ok = false;
        tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}, &ok);
        return ok ? QImage(file) : QImage();
    }

    // Keeps a picture, numbered in the order of the steps.
    void keep(const QImage& image, const QString& name)
    {
        QString dir = qEnvironmentVariable("PELMAR_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = work.filePath(QStringLiteral("shots"));
        QDir().mkpath(dir);
        const QString file
            = QStringLiteral("%1/%2-%3.png").arg(dir).arg(++shotNumber, 2, 10, QLatin1Char('0')).arg(name);
        if (image.isNull() || !image.save(file))
            qWarning() << "picture not kept:" << file;
    }
    QImage shot(const QString& name)
    {
        const QImage image = grabScreen();
        keep(image, name);
        return image;
    }

    // Takes pictures until `check` holds for one; the last is kept as `name`.
    bool shotUntil(const QString& name, const std::function<bool(const QImage&)>& check)
    {
        QImage last;
        const bool met = QTest::qWaitFor(
            [&] {
                last = grabScreen();
                return !last.isNull() && check(last);
            },
            StepTimeoutMs);
        keep(last, name);
        if (!met) {
            output += program.readAll();
            qWarning().noquote() << "the picture" << name << "never showed what was waited for; the program said:\n"
                                 << QString::fromUtf8(output.right(3000));
        }
        return met;
    }

    bool dimmed(const QImage& image, const QPoint& at) const
    {
        return luminance(image, at) < luminance(desktop, at) * 3 / 4;
    }
    bool lit(const QImage& image, const QPoint& at) const
    {
        return qAbs(luminance(image, at) - luminance(desktop, at)) <= 12;
    }

    void send(const QByteArray& line)
    {
        const QByteArray data = line + '\n';
        QCOMPARE(::write(fifo, data.constData(), size_t(data.size())), ssize_t(data.size()));
    }
    // A key as the remote sends it: its code, then a report without a key.
    void click(const QByteArray& code)
    {
        send("key " + QByteArray(Receiver) + ' ' + code);
        send("key " + QByteArray(Receiver) + " 0");
    }

    bool waitForLog(const QString& pattern)
    {
        const QRegularExpression expression(pattern);
        return QTest::qWaitFor(
            [&] {
                output += program.readAll();
                return expression.match(QString::fromUtf8(output)).hasMatch();
            },
            StepTimeoutMs);
    }
    QString logMatch(const QString& pattern, int group)
    {
        return QRegularExpression(pattern).match(QString::fromUtf8(output)).captured(group);
    }
    // The lines matching so far, the last one last.
    QStringList logMatches(const QString& pattern, int group)
    {
        output += program.readAll();
        QStringList found;
        QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(QString::fromUtf8(output));
        while (it.hasNext())
            found.append(it.next().captured(group));
        return found;
    }
    bool waitForLogCount(const QString& pattern, int count)
    {
        return QTest::qWaitFor([&] { return logMatches(pattern, 0).size() >= count; }, StepTimeoutMs);
    }

    void moveMouse(const QPoint& to)
    {
        bool ok = false;
        tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())},
            &ok);
        QVERIFY(ok);
    }
    void clickAt(const QPoint& at)
    {
        moveMouse(at);
        bool ok = false;
        tool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}, &ok);
        QVERIFY(ok);
    }

    // The program's main window on screen: the largest visible window with
    // its title.
    QRect mainWindow()
    {
        QRect largest;
        const QByteArray ids = tool(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^PelmarDesk$")});
        for (const QByteArray& id : ids.split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            const QRect geometry = windowGeometry(QString::fromLatin1(id.trimmed()));
            if (geometry.width() * geometry.height() > largest.width() * largest.height())
                largest = geometry;
        }
        return largest;
    }
    // A window's place on the screen (not in its frame).
    QRect windowGeometry(const QString& id)
    {
        const QString info = QString::fromUtf8(tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
        auto value = [&info](const char* label) {
            const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
            return line.match(info).captured(1).toInt();
        };
        return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
    }
    // The places of the program's visible windows other than `main`.
    QList<QRect> otherWindows(const QRect& main)
    {
        QList<QRect> others;
        const QByteArray ids = tool(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^PelmarDesk$")});
        for (const QByteArray& id : ids.split('\n')) {
            const QRect geometry = id.trimmed().isEmpty() ? QRect() : windowGeometry(QString::fromLatin1(id.trimmed()));
            if (geometry.isValid() && geometry != main)
                others.append(geometry);
        }
        return others;
    }

    // The text of a QR code in the picture; empty when there is none.
    QString qrCodeOn(const QImage& image)
    {
        const QString file = work.filePath(QStringLiteral("code.png"));
        if (image.isNull() || !image.save(file))
            return QString();
        return QString::fromUtf8(tool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file}))
            .trimmed();
    }

    // Share of the pixels of `area` that differ between two pictures.
    static double changed(const QImage& a, const QImage& b, const QRect& area)
    {
        int differing = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                differing += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24;
        return double(differing) / double(area.width() * area.height());
    }

    // Pixels in `area` of a colour close to `colour`.
    static int pixelsLike(const QImage& image, const QRect& area, QRgb colour)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += qAbs(qRed(p) - qRed(colour)) < 60 && qAbs(qGreen(p) - qGreen(colour)) < 60
                    && qAbs(qBlue(p) - qBlue(colour)) < 60;
            }
        return count;
    }

    static bool writeFile(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test.sh runs the GUI tests on one)");
        for (const char* name : {"xdotool", "import", "zbarimg", "espeak-ng", "pulseaudio", "paplay"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/deps.sh test)").arg(name)));
        }
        QVERIFY(work.isValid());

        QString error;
        QVERIFY2(pulse.start(&error), qPrintable(error));
        QVERIFY(sim.start({QStringLiteral("--allow-path-style")}));

        // A signed-in account, and the services of the simulator.
        const QString phone = QStringLiteral("13912345678");
        const QJsonObject user
            = sim.control(QStringLiteral("/__sim/users"), {{"phone", phone}, {"password", "secret-1"}});
        const int userId = user.value(QStringLiteral("id")).toInt();
        QVERIFY(userId > 0);
        QVERIFY(writeFile(appDir() + QStringLiteral("/config/user"),
            QJsonDocument(QJsonObject {{"id", userId}, {"phone", phone}, {"name", phone}}).toJson()));
        const QString base = sim.baseUrl();
        QVERIFY(writeFile(appDir() + QStringLiteral("/config/volto.ini"),
            QStringLiteral("[Setting]\nLogLevel=trace\n"
                           "[Cloud]\nServiceBaseUrl=%1/api/\nUpdateUrl=%1/getUpdateInfo\n"
                           "RecordShareUrl=%1/record-share/index.html?code=%3\n"
                           "[Oss]\nEndpoint=%1\nPathStyle=true\n"
                           "[Asr]\nUrl=%2\n[Translate]\nUrl=%1/v1/its\n")
                .arg(base, sim.asrUrl(), QStringLiteral("%1"))
                .toUtf8()));
        // The M key is the spotlight, at its first level.
        QVERIFY(writeFile(appDir() + QLatin1Char('/') + QLatin1String(SettingsFile),
            QJsonDocument(
                QJsonObject {{"serialNumber", "Pelmar-Laser Pointer-51720-43976"}, {"deviceName", "Laser Pointer"},
                    {"mKey_function", 0}, {"mKey_spotLightRadius", FirstRadius}})
                .toJson()));

        speech = work.filePath(QStringLiteral("speech.wav"));
        bool spoke = false;
        tool(QStringLiteral("espeak-ng"),
            {QStringLiteral("-v"), QStringLiteral("zh"), QStringLiteral("-w"), speech,
                QStringLiteral("大家好，今天我们介绍新的产品。")},
            &spoke);
        QVERIFY(spoke);

        const QByteArray fifoPath = work.filePath(QStringLiteral("receiver")).toLocal8Bit();
        QCOMPARE(::mkfifo(fifoPath.constData(), 0600), 0);
        // Read and write: the program never reads the end of it, and opening
        // does not wait for the program.
        fifo = ::open(fifoPath.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fifo >= 0);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PELMARDESK_APPDIR"), appDir());
        environment.insert(QStringLiteral("PELMARDESK_HID_SCRIPT"), QString::fromLocal8Bit(fifoPath));
        environment.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        // Beside the executable: its table layouts and Qt's catalogue.
        program.setWorkingDirectory(QFileInfo(QStringLiteral(PELMARDESK_EXE)).absolutePath());
        moveMouse(PointA);
        desktop = grabScreen();
        QVERIFY(!desktop.isNull());
        if (desktop.width() < 1920 || desktop.height() < 1080)
            QSKIP("needs a screen of 1920 by 1080 pixels or more, as scripts/with-display.sh makes");
        program.start(QStringLiteral(PELMARDESK_EXE), QStringList());
        QVERIFY(program.waitForStarted(10000));
        QVERIFY2(waitForLog(QStringLiteral("Playing HID commands from FIFO")), output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow().width() > 0, StepTimeoutMs);
    }

    void cleanupTestCase()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        if (fifo >= 0)
            ::close(fifo);
    }

    void session()
    {
        const QRect window = mainWindow();
        // The tab bar's first tab, beside the navigation column.
        const QRect tabArea(window.left() + 150, window.top(), 300, 36);
        const QImage beforePlug = shot(QStringLiteral("no-remote"));

        // Plugged in: a tab for the remote, and a notice.
        send("plug " + QByteArray(Receiver)
            + " vendor=0xABC8 product=0xCA08 usagePage=0xFF01 manufacturer=Pelmar name=\"Laser Pointer\" serial=S1");
        QVERIFY2(waitForLog(QStringLiteral("开始初始化设备界面")), output.constData());
        QVERIFY(shotUntil(QStringLiteral("plugged"), [&](const QImage& now) {
            bool notice = false;
            for (const QRect& other : otherWindows(window))
                notice = notice || changed(beforePlug, now, other.intersected(now.rect())) > 0.1;
            return notice && changed(beforePlug, now, tabArea) > 0.05;
        }));

        // M key down: the spotlight at the mouse pointer, the rest dimmed;
        // it follows the pointer.
        moveMouse(PointA);
        send("key " + QByteArray(Receiver) + " 0x72");
        QVERIFY2(waitForLog(QStringLiteral("唤起功能: functionType - 4, flags -  1")), output.constData());
        QVERIFY(shotUntil(
            QStringLiteral("spotlight"), [&](const QImage& now) { return lit(now, PointA) && dimmed(now, PointB); }));
        moveMouse(PointB);
        QVERIFY(shotUntil(QStringLiteral("spotlight-moved"),
            [&](const QImage& now) { return lit(now, PointB) && dimmed(now, PointA) && dimmed(now, PointC); }));

        // Volume up while M is held: the next level, a larger circle.
        click("0x78");
        QVERIFY2(waitForLog(QStringLiteral("完成聚光灯的设置...: %1").arg(SecondRadius)), output.constData());
        QVERIFY(shotUntil(QStringLiteral("spotlight-level-up"),
            [&](const QImage& now) { return lit(now, PointC) && dimmed(now, PointA); }));

        // M key up: the screen as it was.
        click("0x73");
        QVERIFY(shotUntil(
            QStringLiteral("spotlight-off"), [&](const QImage& now) { return lit(now, PointA) && lit(now, PointB); }));

        // Subtitles: the sentence heard, and its translation, in the bar at
        // the bottom of the screen.
        click("0x7A");
        QVERIFY2(waitForLog(QStringLiteral("开始录制")), output.constData());
        QVERIFY(pulse.play(speech));
        QVERIFY2(waitForLog(QStringLiteral("finishText : (\\S+。)")), output.constData());
        const QString sentence = logMatch(QStringLiteral("finishText : (\\S+。)"), 1);
        QVERIFY2(waitForLog(QStringLiteral("\\[Translate\\] show: (.+\\S)")), output.constData());
        // The bar's left part: its text, away from the notices in the middle.
        const QRect bar(0, desktop.height() - 200, 800, 200);
        QVERIFY(shotUntil(QStringLiteral("subtitles"), [&](const QImage& now) {
            // Green recognised text over white translated text.
            return pixelsLike(now, bar, qRgb(0, 255, 0)) > 100 && pixelsLike(now, bar, qRgb(255, 255, 255)) > 100;
        }));

        // Subtitles stop: the run is stored.
        const QString stored = QStringLiteral("Record .* stored as id (\\d+)");
        click("0x7B");
        QVERIFY2(waitForLogCount(stored, 1), output.constData());
        pulse.stopPlaying();

        // A recording: the record key, a sentence, the close key; the record
        // is stored on the service with what was heard.
        const QString heard = QStringLiteral("finishText : \\S+。");
        const QString translated = QStringLiteral("\\[Translate\\] to: ");
        const int heardBefore = logMatches(heard, 0).size();
        const int translatedBefore = logMatches(translated, 0).size();
        click("0x74");
        QVERIFY2(waitForLogCount(QStringLiteral("开始录制"), 2), output.constData());
        QVERIFY(pulse.play(speech));
        // The sentence heard and translated, then the close key.
        QVERIFY2(waitForLogCount(heard, heardBefore + 1), output.constData());
        QVERIFY2(waitForLogCount(translated, translatedBefore + 1), output.constData());
        click("0x75");
        QVERIFY2(waitForLogCount(stored, 2), output.constData());
        const int recordId = logMatches(stored, 1).constLast().toInt();
        const QJsonArray records = sim.get(QStringLiteral("/__sim/records")).value(QStringLiteral("records")).toArray();
        QJsonObject record;
        for (const QJsonValue& value : records)
            if (value.toObject().value(QStringLiteral("id")).toInt() == recordId)
                record = value.toObject();
        QVERIFY2(!record.isEmpty(), QJsonDocument(records).toJson().constData());
        QVERIFY(record.value(QStringLiteral("content")).toString().contains(sentence));
        const QString title = record.value(QStringLiteral("recordTitle")).toString();
        const QString recordTranslation = record.value(QStringLiteral("translatedText")).toString().trimmed();
        QVERIFY(!title.isEmpty());
        QVERIFY2(!recordTranslation.isEmpty(), QJsonDocument(record).toJson().constData());
        pulse.stopPlaying();

        // The record list shows it first; its share pop-up's QR code opens
        // the record's page on the service.
        // The navigation column's last entry.
        clickAt(window.topLeft() + QPoint(49, 355));
        QString link;
        QImage popup;
        const bool decoded = QTest::qWaitFor(
            [&] {
                // The list may still be on its way: the first row's share
                // link is clicked until its pop-up shows.
                clickAt(window.topLeft() + QPoint(836, 239));
                return QTest::qWaitFor(
                    [&] {
                        popup = grabScreen();
                        link = qrCodeOn(popup);
                        return !link.isEmpty();
                    },
                    4000);
            },
            StepTimeoutMs);
        keep(popup, QStringLiteral("share"));
        QVERIFY(decoded);
        QVERIFY2(link.startsWith(sim.baseUrl() + QStringLiteral("/record-share/index.html?code=")), qPrintable(link));
        int status = 0;
        QString page = QString::fromUtf8(sim.getRaw(link.mid(sim.baseUrl().size()), &status));
        QCOMPARE(status, 200);
        // The page's text, its character references undone.
        for (const auto& [reference, character] :
            {std::pair {"&#x27;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            page.replace(QLatin1String(reference), QLatin1String(character));
        QVERIFY2(page.contains(QStringLiteral("<title>%1</title>").arg(title)) && page.contains(sentence)
                && page.contains(recordTranslation),
            qPrintable(page));

        // Unplugged: the tab goes.
        send("unplug " + QByteArray(Receiver));
        QVERIFY2(waitForLog(QStringLiteral("设备列表中清除")), output.constData());
        QVERIFY(shotUntil(
            QStringLiteral("unplugged"), [&](const QImage& now) { return changed(beforePlug, now, tabArea) < 0.02; }));

        // Quit as from the session's end: the level is kept.
        program.terminate();
        QVERIFY(program.waitForFinished(StepTimeoutMs));
        output += program.readAll();
        QVERIFY2(
            program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, output.right(6000).constData());
        QFile settings(appDir() + QLatin1Char('/') + QLatin1String(SettingsFile));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(settings.readAll()).object();
        QCOMPARE(saved.value(QStringLiteral("mKey_spotLightRadius")).toInt(), SecondRadius);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_gui_endtoend.moc"
