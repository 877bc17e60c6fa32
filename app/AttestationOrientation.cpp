#include "app/AttestationOrientation.h"

#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "shell/WindowMessages.h"
#include "students/ui/Etudiant_Historique.h"
#include "students/ui/Frm_Etudiant.h"

#include <QApplication>
#include <QTreeWidget>

#include <functional>
#include <optional>

// The record window's hook (students/ui/Etudiant_Impression.h), declared here:
// that header's attendance-attestation enum shares its name with the
// report card's attestation class.
std::function<void(TFrmEtudiant &)> &AttestationOrientationEtudiant();

namespace {

struct TSablier
{
    TSablier() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TSablier() { QApplication::restoreOverrideCursor(); }
};

// A hidden report-card window of that year prints the pupil's attestation;
// only the preview shows.
void ImprimeAnnexesEleve(TEcole &ecole, TEleve &eleve)
{
    // The attestation of the session in which the decision was taken; a
    // pupil without decision gets the session of today.
    const int resultat = eleve.GetEtude().RESULTAT;
    const int session = resultat == 1 || resultat == 2 ? resultat : 0;
    TFrmBulletinEleve bulletin;
    bulletin.setAttribute(Qt::WA_DontShowOnScreen);
    bulletin.InitBulletin(&ecole, true, session, nullptr, -1, nullptr, false);
    TPrintChoiceMessage choix;
    choix.Students << QString::number(eleve.ELEVE_ID);
    // Entry 1 of the deliberation documents: "Attestations d'orientation".
    bulletin.PrintAnnexes(choix, 1);
}

} // namespace

void ImprimeAttestationOrientation(TFrmEtudiant &fenetre)
{
    TEleve *eleve = fenetre.Eleve();
    TEcole *ecole = fenetre.Ecole();
    if (!eleve || !ecole)
        return;
    std::optional<tEtudeEleve> ligne;
    if (fenetre.TabHistorique)
        if (const tEtudeEleve *e = fenetre.TabHistorique->EtudeDeLigne(fenetre.TabHistorique->DCTreeGrid1->currentItem()))
            ligne = *e;
    const TSablier sablier;

    if (ligne && ligne->ANNEE_SCOLAIRE > 0 && ligne->ANNEE_SCOLAIRE < ecole->AnneeScolaire) {
        // A past year: its own year object, the pupil found in it or nothing.
        TEcole passee(ecole->NiveauFiltre, ligne->ANNEE_SCOLAIRE, ecole->CodeImplantationFiltre, ecole->ParGrille,
                      TDateTime(), ecole->ListeImplantations, true);
        if (TEleve *ancien = passee.GetEleveById(eleve->ELEVE_ID))
            ImprimeAnnexesEleve(passee, *ancien);
        return;
    }

    // The line's study row stands for the pupil's own while it prints.
    const tEtudeEleve propre = eleve->GetEtude();
    const QString classe = eleve->CLASSE_CODE;
    const QString grille = eleve->GRILLE_CODE;
    struct TRemet
    {
        TEleve &eleve;
        const tEtudeEleve &etude;
        const QString &classe, &grille;
        ~TRemet()
        {
            eleve.SetEtude(etude);
            eleve.CLASSE_CODE = classe;
            eleve.GRILLE_CODE = grille;
        }
    } remet{*eleve, propre, classe, grille};
    if (ligne) {
        eleve->SetEtude(*ligne);
        eleve->CLASSE_CODE = ligne->CLASSE_CODE;
        eleve->GRILLE_CODE = ligne->GRILLE_CODE;
    }
    ImprimeAnnexesEleve(*ecole, *eleve);
}

void InstallAttestationOrientation()
{
    AttestationOrientationEtudiant() = &ImprimeAttestationOrientation;
}

void RetireAttestationOrientation()
{
    AttestationOrientationEtudiant() = nullptr;
}
