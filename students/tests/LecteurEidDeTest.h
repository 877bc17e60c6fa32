#pragma once

// An identity card reader for tests: cards handed out in order; with the
// photo, a JPEG written into a folder of the reader whose path goes into the
// last text (the caller removes it, as with the real reader).

#include "students/LecteurEid.h"
#include "students/PreInscriptionIdentite.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

class TLecteurEidDeTest : public TLecteurEid
{
public:
    bool Logiciel = true;
    bool Lecteur = true;
    bool Carte = true;
    QList<QStringList> Cartes;
    QString DernierePhoto;

    bool IsSoftwareEidInstalled() override { return Logiciel; }
    bool IsReaderConnected() override { return Lecteur; }
    bool IsCardInserted() override { return Carte; }
    bool ReadCard(QStringList &record, bool withPhoto) override
    {
        if (Cartes.isEmpty())
            return false;
        record = Cartes.takeFirst();
        record[kCartePhoto].clear();
        if (withPhoto) {
            QImage photo(108, 144, QImage::Format_RGB32);
            photo.fill(QColor(30, 90, 160));
            DernierePhoto = m_dossier.filePath(QStringLiteral("carte%1.jpg").arg(++m_n));
            photo.save(DernierePhoto, "JPEG");
            record[kCartePhoto] = DernierePhoto;
        }
        return true;
    }

private:
    QTemporaryDir m_dossier;
    int m_n = 0;
};
