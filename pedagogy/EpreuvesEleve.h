#pragma once

// The rules of the pupil's test window and of the teachers' test window,
// callable without either: result and level texts, what each entry stores,
// the certificate of qualification, the printed evaluation record and the
// change of a test's competences over a class group.

#include "core/base/Exception.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TCompetenceMatiere;
class TEcole;
class TEleve;
class TEpreuveEleve;
class TEpreuvesEleve;

// A level picked or typed that is not one of the pictures 0 to 5.
class ENiveauIllisible : public Exception
{
public:
    using Exception::Exception;
};

// "EAC Form.", "EAC Cert.", "UAA"; empty for 0 and unknown types.
QString LibelleTypeEpreuve(int type);

// The result cell of a test: "Réussite" (1), "Echec" (4), empty (0).
QString TexteResultatEpreuve(int resultat);
// What a typed text becomes in the cell: "R" or "Réussite" gives
// "Réussite", "E" or "Echec" gives "Echec" (case ignored), anything else
// clears it.
QString SaisieResultatEpreuve(const QString &saisie);
int ResultatEpreuveDeTexte(const QString &cellule);

// The picture of a stored subject level: "1" to "4" give 1 to 4, "0", empty
// or not a number give 5 (not evaluated), any other number -1 (no picture).
int ImageNiveauEpreuve(const QString &resultat);
// The level a picked picture stores: "0" and "5" give 0, "1" to "4"
// themselves; ENiveauIllisible for anything else.
int NiveauDeImageEpreuve(const QString &choix);

// The subject level of a test, saved at once; false when the test is null or
// does not cover the subject (nothing stored). ENiveauIllisible before
// anything changes.
bool EnregistreNiveauMatiere(TEpreuveEleve *epreuve, int matiereId, const QString &choix);
// The typed result of a test, saved at once; false when the test is null.
// `cellule` receives what the cell now reads.
bool EnregistreResultatEpreuve(TEpreuvesEleve &epreuves, TEpreuveEleve *epreuve, const QString &saisie,
                               QString &cellule);
bool EnregistreRemarquesMatiere(TEpreuveEleve *epreuve, int matiereId, const QString &remarques);

// Whether the school's certificate settings give the certificate of
// qualification to the level and teaching type of the pupil's class.
bool CertificatQualificationPossible(TEcole &ecole, TEleve &eleve);
// The pupil's type-4 certificate result of the year (1, 4), 0 without row.
int ResultatCertificatQualification(TEleve &eleve);
// Stores result 1, 4 or 0 with session 1, creating the row when missing.
void EnregistreCertificatQualification(TEleve &eleve, int resultat);
// Result and session back to 0; false when the pupil has no row.
bool EffaceCertificatQualification(TEleve &eleve);

// One pupil's page of the evaluation record: the tree text and its values.
struct TFicheEpreuves
{
    TEleve *Eleve = nullptr;
    QString Texte;
    QList<QPair<QString, QString>> Variables;
};
// The pupils of the second degree or above that have at least one test, in
// list order; the tests of a pupil other than `courant` are freed once read.
QList<TFicheEpreuves> FichesEpreuves(const QList<TEleve *> &eleves, TEleve *courant);
// "NomEcole" and "AnneeScolaire" ("2024 - 2025").
QList<QPair<QString, QString>> VariablesRapportEpreuves(int anneeScolaire);
// The pupils by identifier first, then those of each class key that have
// not left; each pupil once.
QList<TEleve *> ElevesImpressionEpreuves(TEcole &ecole, const QStringList &identifiants,
                                         const QStringList &clesClasses);

// The competence change of one test subject over the pupils given: the
// competences chosen that were not in `initiales` are added to every pupil
// (level 0), those of `initiales` no longer chosen are removed. When rows
// holding a level would go, `confirme` is asked with their number first; No
// changes nothing. Every pupil must have the test and its subject, else its
// exception is raised before anything changes. One transaction; false when
// refused or when nothing changed.
bool AppliqueCompetencesEpreuve(const QList<TEleve *> &eleves, int num, int matiereId,
                                const QList<int> &initiales, const QList<TCompetenceMatiere *> &choisies,
                                const std::function<bool(int lignes)> &confirme);
// The question asked before rows holding levels are deleted.
QString QuestionSuppressionCompetences(int lignes);
