#pragma once

// What teachers and companies enter on the platform, brought back: module
// results and trends, behaviour reports, company-pathway ratings,
// certifying-test results, and the attendance statuses of the teachers'
// presences applied to the pupils' registers.

#include "core/base/TDateTime.h"
#include "model/school/SynchronisationPlateforme.h"

#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TFrmSynchronisationAutomatique;
class TProfesseur;

// The platform's attendance statuses.
inline constexpr int kStatutPlateformeSupprime = 0;
inline constexpr int kStatutPlateformePresent = 1;
inline constexpr int kStatutPlateformeRetard = 2;
inline constexpr int kStatutPlateformeAbsent = 3;

// A teacher's encoding about to replace the school's: what the conflict
// dialog shows.
struct TDemandeRemplacement
{
    QString Utilisateur; // the code of the user who encoded the school's mark
    int Periode = 0;
    int NouveauType = 0; // the teacher's kind: 0 present, 1 absent, 2 late
    const TProfesseur *Professeur = nullptr;
    bool Justifie = false; // the school's mark has a justification
    int AncienType = 0;
    const TEleve *Eleve = nullptr;
    TDateTime Date;
};

// Asks the user; true keeps the teacher's encoding. `toujoursUtilisateur`
// set: from now on the user's encodings are kept without asking.
using TConfirmationRemplacement =
    std::function<bool(const TDemandeRemplacement &demande, bool &toujoursUtilisateur)>;

// Installed by the interactive program (the conflict dialog); an interactive
// engine without one keeps the user's encodings.
void SetConfirmationRemplacement(TConfirmationRemplacement confirmation);
const TConfirmationRemplacement &ConfirmationRemplacement();

// The received statuses of one engine's life: the "always keep the user's
// encoding" answer lasts as long as it. Writes need the Absences right, as
// the register's own.
class TPresencesRecues
{
public:
    // `interactif`: the user is asked; otherwise the teacher's encoding wins
    // where the rules allow a replacement.
    explicit TPresencesRecues(bool interactif);

    bool Interactif() const { return m_interactif; }
    bool GardeEncodageUtilisateur() const { return m_gardeUtilisateur; }

    // Whether the teacher's encoding may replace the school's.
    bool ConfirmeRemplacement(const TDemandeRemplacement &demande);

    // One received status for the period of that date; `professeur` null
    // when the platform's teacher is unknown. The register's day is written
    // at once; a refused write raises (Exception) and changes nothing.
    void AppliqueSuppression(int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date);
    void AppliquePresence(int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date);
    void AppliqueRetard(int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date);
    void AppliqueAbsence(int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date);
    // By status 0 to 3; any other changes nothing (false).
    bool Applique(int statut, int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date);

private:
    bool m_interactif;
    bool m_gardeUtilisateur = false;
};

// The downloads. Each answers true when the platform had nothing or its file
// was taken in; false after a refusal, logged by the engine's judge (a fetch
// or integration failure also closes the step "nok"). Records of pupils
// outside the year, of subjects their card lacks, and reports already held
// are skipped.
//
// Module results (points_module.xml) into the first period of the pupils'
// current cards: a module result only when received newer than stored, the
// subject's trend for module 0.
bool RecoitBulletinModulaire(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// Behaviour reports (discipline.xml) as new facts to validate; `rapports` is
// emptied (the registers it pointed into are read again).
bool RecoitRapportsDiscipline(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &rapports,
                              const TProgressionPlateforme &progression = {});
// Company-pathway ratings (evaluation_eleve_pve.xml), each party's rating
// taken when received newer than stored.
bool RecoitEvaluationsPVE(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// Certifying-test results (points_epreuve.xml): the platform is their only
// writer, received values replace the stored ones.
bool SynchroniseEpreuvesCertificatives(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);

// The integrations alone, on a received file (the number of records taken);
// raise Exception on a file that cannot be read or a write refused. A date
// that is not one, in a record of a known pupil, refuses the file naming the
// record before anything is written.
int IntegreBulletinModulaire(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &chemin);
int IntegreEvaluationsPVE(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &chemin);
int IntegreEpreuvesCertificatives(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &chemin);
