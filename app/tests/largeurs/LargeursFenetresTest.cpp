// The windows that write text columns, opened on the fixture school: every
// edit that may be typed in holds its column's width (or a narrower one the
// window gives), and the edits bound to nothing are the few that write no
// text column.
#include "absences/AbsencesSchema.h"
#include "absences/ui/Frm_DetailJustificatif.h"
#include "absences/ui/Frm_RecapAbsence.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/tests/ParcoursLargeurs.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/ui/Frm_Agravation2.h"
#include "discipline/ui/Frm_AjoutFaitDiscipline.h"
#include "discipline/ui/Frm_AjoutSuivi.h"
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/Frm_RepportSanction.h"
#include "discipline/ui/Frm_SuiviScolaire.h"
#include "discipline/ui/Wiz_RapportDiscipline.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/Frm_Carte.h"
#include "documents/ui/Frm_DocUser.h"
#include "documents/ui/Wiz_ModeleDocument.h"
#include "fees/FeesSchema.h"
#include "fees/ui/Frm_AssistantFrais.h"
#include "fees/ui/Frm_Param_Frais.h"
#include "gradeentry/ui/Frm_AjoutEvaluation.h"
#include "gradeentry/ui/Frm_CompetencesMatieres.h"
#include "internships/InternshipsSchema.h"
#include "internships/ui/Frm_Convention.h"
#include "internships/ui/Frm_Employeur.h"
#include "internships/ui/Frm_RuptureStage.h"
#include "internships/ui/Frm_RechercheEmployeur.h"
#include "internships/ui/Frm_VisaEmploi.h"
#include "library/LibrarySchema.h"
#include "library/ui/Frm_Bibliotheque.h"
#include "library/ui/Frm_GestionLivre.h"
#include "library/ui/Frm_SortieLivre.h"
#include "kiosks/KiosksSchema.h"
#include "meals/MealsSchema.h"
#include "meals/ui/Frm_AssistantRepas.h"
#include "meals/ui/Frm_ParamRepas.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/Frm_NouveauGroupe.h"
#include "model/school/ui/Frm_NouvelleGrilleSpecialise.h"
#include "organisation/AttributionEtat.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Attribution_Professeurs.h"
#include "organisation/ui/Frm_AssistantInscriptionPersonnel.h"
#include "organisation/ui/Frm_CodeClasse.h"
#include "organisation/ui/Frm_CodeGrille.h"
#include "organisation/ui/Frm_CreationClasse.h"
#include "organisation/ui/Frm_SignaletiquePersonnel.h"
#include "pedagogy/ui/Frm_BulletinDASPA.h"
#include "pedagogy/ui/Frm_ListeRemediations.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Param.h"
#include "shell/tests/MainSession.h"
#include "students/ui/Frm_AjoutHistoriqueEtude.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/Frm_Signaletique.h"
#include "students/ui/Wiz_Inscription.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Builds the windows of one table in turn and fails for each whose edits do not fit the columns
// they write. A table entry joins a name for the message, a function that creates the window and
// the names of the edits to leave out; EcartsDeLargeur does the comparison and returns the
// deviations as text. All the windows share one data module, one fixture school and one logged-in
// main window, which must exist before the first is created. A new window is covered by adding an
// entry, with an exemption only for edits that write no text column.
struct SchemasLargeurs
{
    SchemasLargeurs()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        RegisterOrganisationSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        RegisterAbsencesSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterLibrarySchema();
    }
};

// SchemasLargeurs comes first in the base list so that every schema is registered before env is
// constructed; members are built only after all the bases. Moving the registrations into the
// constructor body of this class would run them after env and school already exist. A window added
// to the test whose tables belong to another schema needs that schema registered in the base as
// well.
class LargeursFenetres : private SchemasLargeurs, public ::testing::Test
{
protected:
    LargeursFenetres()
    {
        // The members are initialised before this body runs, so the school is already built when
        // the clock is fixed. The login and the windows opened afterwards see 15 January 2025,
        // which lies inside the school year 2024 given to the fixture.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        // 1 << 15 is 32768, so the value passed is 32767: the fifteen lowest bits are all set.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, 0);
    }
    ~LargeursFenetres() override
    {
        // Released by hand while the clock is still fixed and while boxes, school and env are
        // alive, since members are destroyed only after this body ends.
        main.reset();
        Clock::Reset();
    }

    // The order of these members matters: BuildSchoolFixture runs in the initialiser of school and
    // needs the data module, so env must stay above it. boxes is in place before the constructor
    // body opens the main window, so it covers the login as well as the windows of the table.
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(LargeursFenetres, EveryTypedEditHoldsItsColumnsWidth)
{
    // Some factories below pass this school to a constructor or call a method on it, so the test
    // stops here if there is none instead of going on with a null pointer.
    TEcole *ecole = main->Ecole();
    ASSERT_NE(ecole, nullptr);
    // Declared outside the table because the attribution page is given this object by reference.
    // It has to outlive that page, and it does, since each window is destroyed at the end of its
    // turn in the loop.
    TAttributionEtat attribution;
    // The entry holds a function and not a finished window, so nothing is created while the table
    // is filled. Each window comes into being only when the loop reaches it, and a constructor
    // that changes shared state cannot disturb the entries before it.
    struct Fenetre
    {
        // Used only in the failure messages, to tell which window an edit belongs to.
        const char *nom;
        // Each function returns a newly allocated window that the caller must delete. The lambdas
        // return different window classes, and std::function converts each pointer to QWidget.
        // Those that need the school capture its pointer by value; the attribution page captures
        // its object by reference.
        std::function<QWidget *()> ouvre;
        // Edits that write no text column: numbers, dates typed as text,
        // parts of a number, lookups that write a key, the font list.
        QSet<QString> sansColonne;
    };
    // An empty set means that no edit of the window is excused. Names in a set are Qt object
    // names, and each must still be found in its window. For "livres", for example, edExemplaire
    // and edPrix are passed to the comparison as exempt, then both are looked up with findChild;
    // renaming edPrix in the window makes the test fail here until the entry is updated. Without
    // that lookup an outdated exemption would stay unnoticed.
    const QList<Fenetre> fenetres = {
        {"registre de discipline", [] { return new TFrmDiscipline2; }, {QStringLiteral("edNbAnnexes")}},
        {"nouveau fait", [] { return new TFrmAjoutFaitDiscipline; }, {}},
        // The header's matricule shows its check suffix, wider than its column;
        // the titular is chosen among the teachers (a key).
        {"dossier de l'élève",
         [] { return new TFrmEtudiant; },
         {QStringLiteral("edMatricule"), QStringLiteral("cmbProfs")}},
        {"signalétique", [] { return new TFrmSignaletique; }, {}},
        {"historique d'études",
         [] { return new TFrmAjoutHistoriqueEtude; },
         {QStringLiteral("edAnneeScolaire1"), QStringLiteral("cmbAnneeEtude"),
          QStringLiteral("cmbAncienneEcole")}},
        {"membre du personnel", [ecole] { return new TFrmAjoutPersonnel(nullptr, ecole, nullptr); }, {}},
        {"groupe de personnel",
         [ecole] { return new TFrmAjoutTypePersonnel(ecole->GetPersonnelsTypes(), nullptr); },
         {}},
        {"signalétique du personnel", [] { return new TFrmSignaletiquePersonnel; }, {}},
        {"membre de la famille",
         [] { return new TFrmMdpAjoutFamille(nullptr); },
         {QStringLiteral("cmbLocalite")}},
        {"diplôme", [] { return new TFrmMdpAjoutDiplome; }, {QStringLiteral("edDiplome")}},
        {"inscription du personnel",
         [] { return new TFrmAssistantInscriptionPersonnel; },
         {QStringLiteral("edNumeroMedical"), QStringLiteral("edEntreeFwb"), QStringLiteral("edDateSerment"),
          QStringLiteral("edNombreCandidatures"), QStringLiteral("edMat3"),
          QStringLiteral("edNumNational2")}},
        {"codes classes",
         [] { return new TFrmCodeClasse; },
         {QStringLiteral("edService"), QStringLiteral("dbedTypeEnseignement")}},
        {"codes grilles",
         [] { return new TFrmCodeGrille; },
         {QStringLiteral("edtCodeDominante"), QStringLiteral("edtHeureOptionGrp")}},
        {"nouveau groupe", [] { return new TFrmNouveauGroupe; }, {}},
        {"grille spécialisée", [] { return new TFrmNouvelleGrilleSpecialise; }, {}},
        {"paramètres des frais", [] { return new TFrmParamFrais; }, {QStringLiteral("cmbPolice")}},
        {"paramètres des repas",
         [ecole] { return new TfrmParamRepas(ecole); },
         {QStringLiteral("cmbPolice"), QStringLiteral("edDateSynchroRepas")}},
        {"inscription", [] { return new TWizInscription; }, {QStringLiteral("edDateNaissance")}},
        // Type and maturity are shown on the specialised layout, not stored;
        // the second responsable's SMS choice is a flag on one of his phones.
        {"pré-inscription",
         [] { return new TFrmAssistantPreInscription; },
         {QStringLiteral("edDateNaissance"), QStringLiteral("edType"), QStringLiteral("edMaturite"),
          QStringLiteral("cmbSmsResp2"), QStringLiteral("edPoids"), QStringLiteral("edTaille"),
          QStringLiteral("edTetanosPremiereInjection"), QStringLiteral("edTetanosDernierRappel"),
          QStringLiteral("Edit1")}},
        {"paramètres de l'école", [] { return new TFrmParam; }, {}},
        {"implantation", [] { return new TFrmImplantation; }, {}},
        {"récapitulatif des absences",
         [] { return new TFrmRecapAbsence; },
         {QStringLiteral("memNumJustif"), QStringLiteral("memAbsInit"), QStringLiteral("edDemiJour1"),
          QStringLiteral("edDemiJour2"), QStringLiteral("edHeureInjus"), QStringLiteral("edHeureTotale")}},
        {"détail du justificatif",
         [ecole] { return new TFrmDetailJustificatif(ecole->GetModeleJustificatifs(), nullptr); },
         {QStringLiteral("edNumero")}},
        {"suivi", [] { return new TFrmAjoutSuivi({}); }, {}},
        {"aggravation", [] { return new TFrmAgravation2; }, {}},
        {"report de sanction",
         [] { return new TFrmRepportSanction; },
         {QStringLiteral("MaskEdit1"), QStringLiteral("MaskEdit2")}},
        {"rapport de comportement",
         [] { return new TWizRapportDiscipline; },
         {QStringLiteral("ed_nbAnnexes")}},
        {"suivi scolaire", [] { return new TFrmSuiviScolaire; }, {}},
        {"assistant des frais",
         [] { return new TFrmAssistantFrais; },
         {QStringLiteral("cmbPolice"), QStringLiteral("edMontant"), QStringLiteral("edMontantSimple")}},
        {"assistant des repas",
         [] { return new TFrmAssistantRepas; },
         {QStringLiteral("edtMontant"), QStringLiteral("edtTarif1"), QStringLiteral("edtTarif2"),
          QStringLiteral("edtTarif3"), QStringLiteral("edtTarif4"), QStringLiteral("edtTarif5"),
          QStringLiteral("edtTarif6")}},
        {"création de classe", [] { return new TFrmCreationClasse; }, {}},
        {"nouveau code classe", [] { return new TFrmNouveauCodeClasse(QStringLiteral("3G")); }, {}},
        {"professeurs de l'attribution", [&attribution] { return new TPageProfesseurs(attribution); }, {}},
        {"nouvelle évaluation", [] { return new TFrmAjoutEvaluation; }, {QStringLiteral("edtCoteMax")}},
        {"compétences des matières", [] { return new TFrmCompetencesMatieres; }, {}},
        {"remédiations", [] { return new TFrmListeRemediations; }, {}},
        {"bulletin DASPA", [] { return new TFrmBulletinDASPA; }, {}},
        {"document personnalisé", [] { return new TFrmDocUser; }, {QStringLiteral("cmbPolice")}},
        {"modèle de document", [] { return new TWizModeleDocument; }, {}},
        // The card's layout: sizes, positions and a colour, all numbers.
        {"carte",
         [] { return new TFrmCarte; },
         {QStringLiteral("edFormatImpress"), QStringLiteral("edCouleur"), QStringLiteral("edCarteHaut"),
          QStringLiteral("edCarteLargeur"), QStringLiteral("edLblGauche"), QStringLiteral("edLblHaut"),
          QStringLiteral("edLblTaille"), QStringLiteral("edImgGauche"), QStringLiteral("edImgHaut"),
          QStringLiteral("edImgLarg"), QStringLiteral("edImgHauteur")}},
        {"employeurs", [] { return new TFrmEmployeur; }, {QStringLiteral("edtNbSalaries")}},
        // Numbers, and the employer chosen by name (a key).
        {"contrat de stage",
         [] { return new TFrmConvention(nullptr); },
         {QStringLiteral("edDuree"), QStringLiteral("edPeriodeEssai"), QStringLiteral("edHeuresFormation"),
          QStringLiteral("edHeuresEntreprise"), QStringLiteral("edIndemnite"), QStringLiteral("cmbEmployeur")}},
        {"rupture de stage", [] { return new TFrmRuptureStage; }, {}},
        {"visa pour l'emploi", [] { return new TFrmVisaEmploi; }, {}},
        {"recherche d'un lieu de stage", [] { return new TFrmRechercheEmployeur; }, {QStringLiteral("edtNom")}},
        // A number of copies and a price, each with its own message.
        {"livres", [] { return new TFrmBibliotheque; }, {QStringLiteral("edExemplaire"), QStringLiteral("edPrix")}},
        // Searches and a copy number to identify.
        {"gestion des livres",
         [] { return new TFrmGestionLivre; },
         {QStringLiteral("edIDLivre"), QStringLiteral("edRechercheTitre"), QStringLiteral("edRechercheAuteur")}},
        // The pupil and the copy looked for.
        {"sortie des livres",
         [] { return new TFrmSortieLivre; },
         {QStringLiteral("edMatricule"), QStringLiteral("cmbListeEleve"), QStringLiteral("edEleveByLivre"),
          QStringLiteral("edIDLivre")}},
    };
    // The checks in this loop are EXPECT, not ASSERT, so a window with deviations does not hide
    // those of the windows after it and one run gives the full list.
    for (const Fenetre &f : fenetres) {
        // Owns the window for one turn, so it is deleted before the next is built. Nothing else is
        // called on it before the comparison, not even show(), so the widths must already be set
        // when the constructor returns; a window that sets them only on display would be reported.
        std::unique_ptr<QWidget> fenetre(f.ouvre());
        // Takes the whole window, with the exempt names, and gives back one text for each
        // deviation; an empty list is the success case.
        const QStringList ecarts = EcartsDeLargeur(fenetre.get(), f.sansColonne);
        // The deviations are printed under the window's name, one to a line and indented by two
        // spaces: two of them for "suivi" give the line "suivi:" followed by two indented lines.
        EXPECT_TRUE(ecarts.isEmpty()) << f.nom << ":\n  " << qPrintable(ecarts.join(QStringLiteral("\n  ")));
        // An exemption names an edit the window still has.
        for (const QString &nom : f.sansColonne)
            EXPECT_NE(fenetre->findChild<QWidget *>(nom), nullptr) << f.nom << " : " << qPrintable(nom);
    }
}

} // namespace
