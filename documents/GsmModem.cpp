/*
 * Drives a serial modem with AT commands: Connecte opens the port and switches the modem to text
 * mode, after which EnvoieSms can send messages until Deconnecte drops the port. The three share
 * m_port, which is null while there is no connection. For the first two, Echange writes and then
 * blocks the caller until an expected line, an error or the time-out.
 */
#include "documents/GsmModem.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSettings>

TModemGsmSerie::TModemGsmSerie() = default;

TModemGsmSerie::~TModemGsmSerie()
{
    Deconnecte();
}

QString TModemGsmSerie::PeripheriqueDuPort(int port)
{
    const QString modele =
        QSettings().value(QStringLiteral("Deploiement/PeripheriqueGsm")).toString().trimmed();
    // Device numbers start at 0: port 3 gives /dev/ttyS2, and a port of 0 or less gives
    // /dev/ttyS0.
    if (modele.isEmpty())
        return QStringLiteral("/dev/ttyS%1").arg(port > 0 ? port - 1 : 0);
    return modele.contains(QLatin1String("%1")) ? modele.arg(port) : modele;
}

bool TModemGsmSerie::PeripheriqueDesigne(int port)
{
    if (port > 0)
        return true;
    const QString modele =
        QSettings().value(QStringLiteral("Deploiement/PeripheriqueGsm")).toString().trimmed();
    // Without a port number a setting holding "%1" cannot be completed, so it names no device.
    return !modele.isEmpty() && !modele.contains(QLatin1String("%1"));
}

bool TModemGsmSerie::Echange(const QByteArray &commande, const QList<QByteArray> &fins, int delai,
                             QByteArray &reponse)
{
    reponse.clear();
    if (!commande.isEmpty()) {
        m_port->write(commande);
        if (!m_port->waitForBytesWritten(delai))
            return false;
    }
    // The deadline starts after the write, which had its own wait of up to `delai`.
    const QDeadlineTimer limite(delai);
    while (!limite.hasExpired()) {
        if (m_port->bytesAvailable() == 0 &&
            !m_port->waitForReadyRead(int(qMax<qint64>(1, limite.remainingTime()))))
            continue;
        reponse += m_port->readAll();
        // The whole answer is split again after each read, since a line can arrive in pieces.
        // "AT\r\r\nOK\r\n" gives "AT", "OK" and "" once trimmed, and "OK" ends the wait.
        for (const QByteArray &ligne : reponse.split('\n')) {
            const QByteArray l = ligne.trimmed();
            if (l.contains("ERROR"))
                return false;
            // The prompt "> " comes without a line end and trimming would take its space, so it is
            // matched against the start of the raw line.
            for (const QByteArray &fin : fins)
                if (l == fin || (fin.endsWith(' ') && ligne.startsWith(fin)))
                    return true;
        }
    }
    return false;
}

bool TModemGsmSerie::Connecte(int, int port, QString &erreur)
{
    Deconnecte();
    const QString nom = PeripheriqueDuPort(port);
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(nom);
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // The error text has to be read before the reset destroys the port.
        erreur = QStringLiteral("Le port %1 ne peut pas être ouvert (%2).").arg(nom, m_port->errorString());
        m_port.reset();
        return false;
    }
    QByteArray reponse;
    // Echo off, then text mode: the answers read below are the modem's alone.
    for (const char *commande : {"AT\r", "ATE0\r", "AT+CMGF=1\r"}) {
        if (!Echange(commande, {"OK"}, DelaiCommande, reponse)) {
            erreur = QStringLiteral("Le téléphone GSM du port %1 ne répond pas à la commande %2.")
                         .arg(nom, QString::fromLatin1(commande).trimmed());
            // m_port is null again after this, so a later EnvoieSms reports no connection instead
            // of using a half-prepared modem.
            Deconnecte();
            return false;
        }
    }
    return true;
}

bool TModemGsmSerie::EnvoieSms(const QString &numero, const QString &texte, QString &erreur)
{
    if (!m_port) {
        erreur = QStringLiteral("Le téléphone GSM n'est pas connecté.");
        return false;
    }
    // The number goes first and is answered by a prompt, then the text. A ">" without its space
    // does not match in Echange but is still accepted here.
    QByteArray reponse;
    // The number is digits and a leading "+" only (shaped by the caller):
    // nothing in it can end the command early.
    if (!Echange("AT+CMGS=\"" + numero.toLatin1() + "\"\r", {"> "}, DelaiCommande, reponse) &&
        !reponse.contains('>')) {
        erreur = QStringLiteral("Le téléphone GSM refuse le numéro ") + numero;
        return false;
    }
    // A Ctrl-Z inside the text would end the message there.
    QByteArray corps = texte.toLatin1();
    corps.replace('\x1a', ' ');
    // Escape would cancel the message at the modem's prompt.
    corps.replace('\x1b', ' ');
    if (!Echange(corps + '\x1a', {"OK"}, DelaiEnvoi, reponse)) {
        // Trimmed first, so that the last piece of the split is the modem's last line and not the
        // blank after it.
        const QByteArray lignes = reponse.trimmed();
        erreur = lignes.isEmpty() ? QStringLiteral("Le téléphone GSM n'a pas confirmé l'envoi.")
                                  : QStringLiteral("Le téléphone GSM a refusé l'envoi : ") +
                                        QString::fromLatin1(lignes.split('\n').last().trimmed());
        return false;
    }
    return true;
}

void TModemGsmSerie::Deconnecte()
{
    if (m_port) {
        m_port->close();
        m_port.reset();
    }
}
