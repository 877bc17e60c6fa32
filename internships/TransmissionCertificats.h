#pragma once

// The text files that transmit the annex A and the procès-verbaux to the
// administration: "#$#"-separated lines in Windows-1252, CRLF, each file
// written whole or not at all.

#include "internships/DocumentsCertificats.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TResultatTransmission
{
    QStringList Fichiers;       // full paths, in the order written
    QStringList Avertissements; // pupils skipped, values changed to fit the layout
    QString Erreur;             // a file that could not be written; nothing after it
    // What the user is told at the end.
    QString Message() const;
};

// "9_" + FASE + "__" + kind + "_" + group + "_" + (year + 1) + "0630_" + session code + ".txt".
QString NomFichierTransmission(const QString &fase, const QString &genre, const QString &groupe, int anneeScolaire,
                               int session);
// CODE_ETNIC in the administration's notation.
QString CodeEtnicTransmission(const QString &codeEtnic, const QString &langue1, const QString &langue2,
                              const QString &langue3);
// The school year of a date: its year from June on, else the year before.
int AnneeScolaireDe(TDateTime date);

// Document 25: one file a teaching-type group over the checked classes.
TResultatTransmission EcrireTransmissionAnnexeA(const TContexteDocumentsCertificats &contexte,
                                                const QList<TClasseCertificat> &classes, const QString &dossier);
// Document 26: the files of the context's certificate type (3, 4, 6).
TResultatTransmission EcrireTransmissionPV(const TContexteDocumentsCertificats &contexte,
                                           const QList<TClasseCertificat> &classes, const QString &dossier);
