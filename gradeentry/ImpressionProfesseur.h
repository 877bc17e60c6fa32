#pragma once

#include "core/base/TDateTime.h"
#include "documents/TNewRapport.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TEleve;
class TMatiere;
class TProfesseur;
class TProfesseurs;

// The teacher workspace's printouts without a window: the offer, the grade
// sheets and teacher report cards (one TReportDataTree per subject), and the
// platform access document with its question.
namespace ImpressionProfesseur {

enum Rapport { FeuillesCotes = 0, BulletinProf = 1, DocumentPlateforme = 2 };

// The report names of the offer in index order; the access document only in
// generation 1 with a platform address.
QStringList Rapports(int generation, const QString &webUrl);
// The template of a report index (NoteProf2, BullProf, DocumentPlateforme).
QString NomModele(int rapport);

// A teacher user of generation 1 may print only his own documents.
bool ChoixPermis(bool professeurUtilisateur, int generation, const QList<int> &choisis,
                 int professeurCourant);
QString MessageChoixRefuse();

// The preview question: asked in generation 1 from two teachers on, in
// generation 2 from one; `apercuSansQuestion` tells what holds without it.
bool QuestionApercu(int generation, int professeurs);
bool ApercuSansQuestion(int generation);
QString TexteQuestionApercu();
QString MessageProgression(int rapport);

// A class of a subject as the hidden tree holds it: its label and its pupils
// in the tree's order with the name shown.
struct TClasseImpression
{
    QString Libelle;
    QList<QPair<QString, TEleve *>> Eleves;
};
struct TSujetImpression
{
    QString Libelle;
    TMatiere *Matiere = nullptr; // the teacher's subject entry
    QList<TClasseImpression> Classes;
};

// "2024-2025".
QString AnneeScolaireTexte(int annee);

// One grade sheet; `sujet` null (not under the teacher) gives the variables
// without any class. Cards are created for the classes' first pupils that
// lack one.
TReportDataTree FeuilleCotes(const QString &nomProf, const TSujetImpression *sujet, int generation,
                             const QString &nomEcole, int annee);

// One teacher report card. When a pupil's card lacks the subject in a period,
// `avertissement` gets the missing-subject message and the tree holds what
// was built before him.
TReportDataTree BulletinProfesseur(const QString &nomProf, const TProfesseur *professeur,
                                   const TSujetImpression *sujet, const QString &nomEcole, int annee,
                                   QString *avertissement);

// The cached cards of the subject's pupils released, except `garder`'s.
void LibereCartes(const TSujetImpression &sujet, const QList<TEleve *> &garder);

// The access document. The refusal before anything (empty when none): no
// teacher, or one alone without password. Passwords are deciphered here
// (Secrets::ESecretError when this workstation cannot).
QString RefusDocumentPlateforme(const QList<TProfesseur *> &choisis);
int SansMotDePasse(const QList<TProfesseur *> &choisis);
QString QuestionSansMotDePasse(int nombre);

// One record per teacher with a password: the text "NOM Prénom" and the
// fields. A teacher without user code gets one first (saved; on a refusal
// his code is put back and the error raised).
struct TFichePlateforme
{
    QString Texte;
    QStringList Champs;
};
QList<TFichePlateforme> FichesPlateforme(const QList<TProfesseur *> &choisis, TProfesseurs &professeurs,
                                         TDateTime aujourdhui);
// The school's variables of the document, "AdresseWeb" included.
QStringList VariablesPlateforme(const QString &adresseWeb);

} // namespace ImpressionProfesseur
