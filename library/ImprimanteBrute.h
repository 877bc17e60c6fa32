#pragma once

#include "library/EtiquettesLivres.h"

// Raw documents through the CUPS scheduler: one job, one document in the
// raw format, bytes passed as they are to the printer.
class TImprimanteCups : public IRawPrinter
{
public:
    // `serveur` empty: the workstation's scheduler; else its host or its
    // local socket path.
    explicit TImprimanteCups(const QString &serveur = QString());

    bool SendDocument(const QString &file, const QString &nomDocument, const QByteArray &donnees) override;
    QString ErrorText() const override { return m_erreur; }

private:
    QString m_serveur;
    QString m_erreur;
};
