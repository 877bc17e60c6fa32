#pragma once

// The competences of the subjects per class code, as the secretariat keeps
// them: the import file read and checked whole before anything is added,
// and the removals, which retire a competence still referenced and delete
// the others.

#include <QByteArray>
#include <QList>
#include <QString>

class TCompetenceMatiere;
class TCompetencesMatieres;

// One competence of an import file: its line in the file (from 1), number
// and label (line breaks written "|#" in the file).
struct TLigneImportCompetence
{
    int Ligne = 0;
    QString Numero;
    QString Libelle;
};

// The competences of a file: the first line (titles) skipped, then one
// competence a line, its fields separated by ";" (a run of ";" is one
// separator). The first field is the number; the label is what follows the
// number and its separator, "|#" becoming a line break. A line whose label
// is blank is left out. UTF-8, or Windows-1252 when not valid UTF-8.
QList<TLigneImportCompetence> LitImportCompetences(const QByteArray &contenu);

// The label as a grid row shows it: line breaks as blanks.
QString LibelleCompetenceSurUneLigne(const QString &libelle);

// Adds the file's competences to `liste` for the subject and class code and
// saves them, in one transaction. The whole file is checked first: a label
// the subject already has for the class code, or one given twice in the
// file (trimmed, case ignored), refuses the import with a French message
// naming its line, and nothing is added. Returns the number added; throws
// the database's error with the list as it was.
int ImporteCompetences(TCompetencesMatieres &liste, int matiereId, const QString &codeEtude,
                       const QList<TLigneImportCompetence> &lignes);
// The message of a refused import, empty when the file can be imported.
QString VerifieImportCompetences(const TCompetencesMatieres &liste, int matiereId, const QString &codeEtude,
                                 const QList<TLigneImportCompetence> &lignes);

// Removes one competence (retired when an evaluation, a pupil's result or a
// test's result refers to it, else deleted) and saves, in one transaction.
void EnleveCompetence(TCompetencesMatieres &liste, TCompetenceMatiere *competence);
// Every competence of the list, whatever its class code, the same way, in
// one transaction.
void EnleveToutesCompetences(TCompetencesMatieres &liste);

// The messages of the window.
inline const QString kChoisirMatiereCompetences =
    QStringLiteral("Veuillez choisir une matière pour laquelle attribuer des compétences");
inline const QString kQuestionEffacerCompetence = QStringLiteral("Voulez-vous effacer cette compétence ?");
inline const QString kQuestionEffacerToutes = QStringLiteral("Voulez-vous effacer TOUTES les compétences ?");
