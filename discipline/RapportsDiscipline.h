#pragma once

#include "core/base/TDateTime.h"
#include "model/school/SynchronisationPlateforme.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TFaitDiscipline;
class TListeFaitsCommis;

// ---------------------------------------------------------------- report wizard

// One "Détail des faits" page: a visible category that has kinds, with the
// kinds' labels in list order.
struct TPageFaitsCommis
{
    int CategorieId = 0;
    QString Libelle;
    QStringList Faits;
};

// The wizard's pages, in list order: one per visible category that has
// kinds, whatever its identifier; an empty or hidden category gives none.
QList<TPageFaitsCommis> PagesFaitsCommis(const TListeFaitsCommis &liste);

// What the wizard's pages hold.
struct TRapportSaisi
{
    QString Nom; // as stored; upper-cased where shown
    QString Prenom;
    QString Classe;
    int Urgence = -1;  // 1 urgent, 0 not urgent, -1 not chosen
    int TypeFait = -1; // 0 isolated, 1 repeated, -1 not chosen
    QString Cours;
    QString Local;
    TDateTime DateFait;
    QStringList Faits; // the ticked kinds, page after page
    QString Description;
    QString SanctionProposee; // empty: "Choisissez une sanction..."
    QString TravailPropose;
    QString NbAnnexes = QStringLiteral("0"); // as typed
    QString Annexe;
};

// The ticked kinds, each line ended by CR LF.
QString FaitsCommisTexte(const QStringList &faits);

// The number of annexes typed: a whole number >= 0, or -1.
int NombreAnnexes(const QString &texte);

// The summary of the wizard's last page, as rich text.
QString ResumeRapportHtml(const TRapportSaisi &r);

// The fact the wizard records (no author: the caller sets ProfID or
// CodeUser and NomProfesseur). False with a French message in `message`
// when the annex count is not a whole number.
bool RemplitFaitRapport(TFaitDiscipline &fait, const TRapportSaisi &r, TDateTime maintenant,
                        QString &message);

// The printed record of the wizard's report ("name=value"), with every name
// the behaviour report's template asks for.
QStringList DonneesRapportAssistant(const TRapportSaisi &r, const QString &nomProfesseur);

// ---------------------------------------------------------------- head's validation

// A fact awaiting the head: not validated, written by a teacher or a user.
bool EstRapportAValider(const TFaitDiscipline &fait);

struct TRapportAValider
{
    TEleve *Eleve = nullptr;
    TFaitDiscipline *Fait = nullptr; // the pupil's register holds it
    QString NombreSanction;          // facts since the last sanction, "-" when none
};

// The reports of the pupils awaiting validation, most facts since a
// sanction first; the pupils after the `limite`-th with reports are left out
// and `plus` set. Registers of pupils without a report are released.
QList<TRapportAValider> ChargeRapportsAValider(TEcole *ecole, int limite, bool &plus);

// "Tous les rapports ont été traités", "Il reste 1 rapport à traiter",
// "Il reste [plus de ]n rapports à traiter".
QString TexteNombreRapports(int n, bool plus);

// The report text the head reads, as rich text; empty without a fact.
QString TexteRapportProviseur(const TEleve &eleve, const TFaitDiscipline &fait);

// Sends again the validations the platform refused (FLG_SEND_LMV 1) for the
// pupils of the year; the flag is cleared on acceptance. The number sent
// and taken.
int RenvoieValidationsEnAttente(TEcole *ecole);

// What the windows say when a validation did not reach the platform (no
// engine installed, or the platform did not take it); the fact stays marked.
QString MessageValidationNonEnvoyee();

// Writes the platform's behaviour reports (the "discipline" download) into
// their pupils' registers: pupils not in the year and reports whose ID_LMV
// the register holds are skipped. `progression` follows the records
// ("Analyse des rapports reçus" 1 of 100, then "Traitement des rapports
// reçus" record of record_count; 1 of 1 for an empty file). Throws
// Exception on a malformed file or a refused date (the reports written
// before stay). The number of facts added.
int IntegreRapportsDiscipline(TEcole *ecole, const QByteArray &xml,
                              const TProgressionPlateforme &progression = {});

// ---------------------------------------------------------------- teacher's recap

struct TLigneRecapitulatif
{
    int Image = 0; // 5 validated, 9 waiting
    int EleveId = 0;
    QString Eleve, Classe, Fait, DateFaits, Sanction, DateSanction, Remarque;
};

// The facts the teacher reported in the year, per pupil; a pupil missing
// from the year is skipped. Registers are released after each pupil but
// `garde`'s.
QList<TLigneRecapitulatif> LignesRecapitulatif(TEcole *ecole, int profId, const TEleve *garde);
