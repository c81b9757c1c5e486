/*
 * Builds a throwaway certificate authority and a server certificate signed by it by running the
 * openssl command line three times in a temporary folder. generate() writes the server's extension
 * file, then creates a self-signed authority, then a server key and signing request, and finally
 * signs that request with the authority. The first step that fails stops the chain and stores its
 * reason for error(). The file accessors return paths inside the folder, which hold usable files
 * only after generate() has returned true and only while this object exists.
 */
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A certificate authority and a server certificate for 127.0.0.1 and
// localhost signed by it, made with openssl in a temporary folder that lives
// as long as this object. Every generate() makes a new authority, unknown to
// any other.
class TestCertificates
{
public:
    // False when openssl is missing or failed; error() says why.
    bool generate()
    {
        // With no temporary folder, none of the files below can be written, so generation stops at
        // once.
        if (!dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        // Shared key options: a new P-256 elliptic-curve key, written without a passphrase
        // (-nodes) so that servers can load it unattended.
        const QStringList ec {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile extensions(dir.filePath(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly))
            return fail(extensions.errorString());
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=CA:FALSE\n"
                         "keyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=serverAuth\n");
        extensions.close();
        // The && chain runs the steps in order and stops at the first failure. Each step needs the
        // files of the one before it, and the bare file names resolve inside the temporary folder
        // because openssl() runs there. Both certificates are valid for two days.
        return openssl(QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + ec
                   + QStringList {QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                       QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=PelmarDesk test authority"), QStringLiteral("-addext"),
                       QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                       QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
            && openssl(QStringList {QStringLiteral("req")} + ec
                + QStringList {QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                    QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")})
            && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"),
                QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                QStringLiteral("server.ext")});
    }

    QString error() const { return failure; }
    QString caFile() const { return dir.filePath(QStringLiteral("ca.pem")); }
    QString certFile() const { return dir.filePath(QStringLiteral("server.pem")); }
    QString keyFile() const { return dir.filePath(QStringLiteral("server.key")); }

private:
    bool openssl(const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // Merging stderr into stdout means readAll() below also returns openssl's error text.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), arguments);
        // A crash, an exit code other than zero, or no end within 30 seconds all count as failure.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            // The message starts with the subcommand (req or x509), so error() tells which step
            // failed.
            return fail(QStringLiteral("openssl %1: %2 %3")
                            .arg(arguments.first(), process.errorString(), QString::fromLocal8Bit(process.readAll())));
        }
        return true;
    }

    // Returns false so callers can write return fail(...).
    bool fail(const QString& why)
    {
        failure = why;
        return false;
    }

    QTemporaryDir dir;
    QString failure;
};
