#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A private PulseAudio server whose default input is the monitor of a null
// sink: what a test plays into the sink is what the program's microphone
// records. Everything the server and its clients look for lives in a
// temporary folder; no user session or system service is involved. Start it
// before the program's audio is first used (the environment is read then).
class PrivatePulse
{
public:
    static constexpr const char* SinkName = "speechtest";

    ~PrivatePulse() { stop(); }

    static bool installed() { return QFile::exists(QStringLiteral("/usr/bin/pulseaudio")); }

    // Starts the server and waits until the null sink's monitor is the
    // default source; false (with `error` set) when it did not come up.
    bool start(QString* error)
    {
        if (!dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = dir.path();
        QDir().mkpath(root + QStringLiteral("/home"));
        QDir().mkpath(root + QStringLiteral("/run"));
        qputenv("HOME", (root + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/run")).toUtf8());
        qputenv("PULSE_RUNTIME_PATH", (root + QStringLiteral("/run")).toUtf8());
        qputenv("PULSE_STATE_PATH", (root + QStringLiteral("/home")).toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + root + QStringLiteral("/run/native")).toUtf8());
        const QString clientConf = root + QStringLiteral("/client.conf");
        if (!writeFile(clientConf, "autospawn = no\n")) {
            *error = QStringLiteral("cannot write the client configuration");
            return false;
        }
        qputenv("PULSE_CLIENTCONFIG", clientConf.toUtf8());
        const QString script = root + QStringLiteral("/server.pa");
        const QByteArray sink(SinkName);
        if (!writeFile(script,
                "load-module module-null-sink sink_name=" + sink + " rate=16000 channels=1\n" + "set-default-sink "
                    + sink + "\n" + "set-default-source " + sink + ".monitor\n"
                    + "load-module module-native-protocol-unix\n")) {
            *error = QStringLiteral("cannot write the server script");
            return false;
        }
        // Root is only warned about without --system.
        server.setProcessChannelMode(QProcess::ForwardedChannels);
        server.start(QStringLiteral("/usr/bin/pulseaudio"),
            {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=false", "--disallow-exit",
                "--log-level=error", "-F", script});
        if (!server.waitForStarted(10000)) {
            *error = server.errorString();
            return false;
        }
        const bool up = QTest::qWaitFor(
            [] {
                QByteArray info;
                return run(QStringLiteral("/usr/bin/pactl"), {QStringLiteral("info")}, &info)
                    && info.contains("Default Source: " + QByteArray(SinkName) + ".monitor");
            },
            10000);
        if (!up)
            *error = QStringLiteral("the private PulseAudio server did not come up");
        return up;
    }

    // Plays a sound file into the sink (in the background).
    bool play(const QString& file)
    {
        stopPlaying();
        player.start(QStringLiteral("/usr/bin/paplay"), {file});
        return player.waitForStarted(5000);
    }

    void stopPlaying() { end(player); }
    void stop()
    {
        end(player);
        end(server);
    }

    QString path() const { return dir.path(); }

    // Runs a program to its end; true when it exited with 0.
    static bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
    {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(30000))
            return false;
        if (out)
            *out = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private:
    static bool writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }
    static void end(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QTemporaryDir dir;
    QProcess server;
    QProcess player;
};
