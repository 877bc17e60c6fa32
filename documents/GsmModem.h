#pragma once

#include "documents/SmsRoutes.h"

#include <memory>

class QSerialPort;

// A GSM phone or modem on a serial port, driven by text-mode AT commands
// (AT, ATE0, AT+CMGF=1, then AT+CMGS per SMS). The school's port number n
// names the device of the deployment setting "Deploiement/PeripheriqueGsm"
// (its "%1" replaced by n), "/dev/ttyS<n-1>" when none is set; the connection
// mode is not used by such a modem.
class TModemGsmSerie : public IModemGsm
{
public:
    TModemGsmSerie();
    ~TModemGsmSerie() override;

    bool Connecte(int mode, int port, QString &erreur) override;
    bool EnvoieSms(const QString &numero, const QString &texte, QString &erreur) override;
    void Deconnecte() override;

    static QString PeripheriqueDuPort(int port);
    // A port number is set, or the deployment names one fixed device.
    static bool PeripheriqueDesigne(int port);
    // Milliseconds allowed for a command's answer and for the network's
    // answer to an SMS.
    int DelaiCommande = 3000;
    int DelaiEnvoi = 30000;

private:
    // Writes `commande` and reads until a line equal to one of `fins`
    // (or holding "ERROR"); false on time-out, the answer in `reponse`.
    bool Echange(const QByteArray &commande, const QList<QByteArray> &fins, int delai, QByteArray &reponse);

    std::unique_ptr<QSerialPort> m_port;
};
