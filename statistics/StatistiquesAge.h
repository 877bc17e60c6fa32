#pragma once

// The administration's (AGE) yearly results file of the previous school
// year: one line per secondary pupil, built like the network's pupil row
// with its own layout and checks.

#include "statistics/StatistiquesReseau.h"

#include <QString>
#include <QStringList>

// Pupils of the file: a class neither nursery nor primary, of a teaching
// type other than 5, whose class code holds none of "R D", "DASPA",
// "1 D3 7S G", not left, not an integrated DASPA pupil.
bool EleveAgeRetenu(const TEleveStatistique &e);
// The study row's CODE_OPTION_GRP + ";", ";" when emptied, "erreur" when
// blank.
QString GetAgeOptionGroupCode(const TEleveStatistique &e);
// A pupil the option check asks a code for (every pupil of the file but
// the "1 D3 7C P" classes, whose code is "erreur").
bool AgeCodeOptionManquant(const TEleveStatistique &e);
// Field 22; `studyCode` long.
QString GetAgeDecision(const TContexteStatistique &c, const TEleveStatistique &e, const QString &studyCode);
// Field 23: "GT-TT-..." for decisions 10, 15, 16; "TQ-PQ" for 18; " " else.
QString GetAgeFormeSections(const TEleveStatistique &e);

// The line's fields, each without its ";" (the option group code keeps its
// own: a lone ";" written as ";;"). Network mode adds the sender identifier
// first and the management certificate and form-sections.
QStringList BuildAgeFields(const TContexteStatistique &c, const TEleveStatistique &e);
// The fields joined, each followed by ";".
QString BuildAgeLine(const QStringList &champs);
// One sentence per blank field (nothing but blanks), in field order; empty
// when the line is complete.
QString AgeAnomalies(const QStringList &champs, bool modeReseau);
// FASE without one leading "0" + "_1509" + the first year's last two digits;
// network mode: the sender identifier + "_1509" + the second year. With
// ".csv".
QString BuildAgeFileName(const TContexteStatistique &c, int annee);

// One pupil's line and what is wrong with it.
struct TLigneAge
{
    int EleveId = 0;
    QString Nom; // upper-case
    QString Prenom;
    QString Classe;
    QString Ligne;
    QString Anomalie; // empty when the line goes into the file
};
// The lines of the pupils of `ecole` that the file retains (progress may be
// null); those with an anomaly are kept with it, not written.
QList<TLigneAge> ConstruitLignesAge(TEcole &ecole, const TContexteStatistique &c, int programYear,
                                    const std::function<void(int, int)> &progression = {});
// Writes the lines without anomaly (EcrireFichierStatistique). A character
// outside Windows-1252 refuses the file; `anomalies` gets its sentences.
bool EcrireFichierAge(const QString &dossier, const TContexteStatistique &c, int annee,
                      const QList<TLigneAge> &lignes, QStringList *anomalies, QString *erreur);
