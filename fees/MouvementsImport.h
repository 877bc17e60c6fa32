#pragma once

// The import list of a bank file: each credit read matched against the
// year's stored lines before anything is memorised.

#include "fees/Class_Extraits.h"
#include "fees/LecturesBancaires.h"
#include "fees/ReservationsBancaires.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TLiensExtraits;

struct TMouvementsImport
{
    QList<TLigneImport> Lignes; // one a credit, in the file's order
    // The lines not stored yet (Id -1), that the rows point into; memorising
    // hands them to the year's lines.
    std::vector<std::unique_ptr<TExtrait>> Nouvelles;
};

// Each credit's communication normalised, when the file names no account of
// the school `compteModule` given, and its texts cut to their columns (the
// line then matches its stored copy however long the payer's name). A credit stored already in
// the year shows that line and whom its payments book it to ("comptabilisé"
// when someone, else "inconnu"); one stored in the year before shows
// "année antérieure" and no line; any other becomes a new line of
// `nomFichier`. A credit the file lists twice gives two new lines: the
// memorising stores it once.
TMouvementsImport ConstruitMouvements(QList<TMouvementLu> lus, TExtraits &extraits,
                                      const TLiensExtraits &liens, const QString &nomFichier,
                                      const QString &compteModule);
