/*
 * Joins the feature libraries into one program: its functions register database schemas, window
 * commands, demo-school additions and start-mode routines, and fill the hooks through which one
 * library reaches another that it does not include. InstallQuio calls them one after another, and
 * its order is the order of the registrations. The lambdas handed over here capture nothing. They
 * run later, when a command, a hook or the demo filling calls them, and read the main window,
 * GlobalParams or DataModule1 as these stand at that moment.
 */
#include "app/Install.h"
#include "app/AttestationOrientation.h"
#include "app/DockageEspaceProfesseur.h"

#include "absences/AbsencesSchema.h"
#include "absences/DemoAbsences.h"
#include "absences/ui/DlgUtilisateur.h"
#include "absences/ui/Frm_Absence2.h"
#include "absences/ui/Frm_PresenceEleve.h"
#include "absences/ui/Frm_RecapAbsence.h"
#include "absences/ui/Frm_Retard.h"
#include "absences/ui/Frm_Scanner.h"
#include "absences/ui/PageJustificatifs.h"
#include "absences/ui/PagePeriodesConges.h"
#include "absences/ui/SyntheseAbsences.h"
#include "absences/ui/Wiz_Email.h"
#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activite.h"
#include "childcare/DemoActivites.h"
#include "childcare/DemoGarderie.h"
#include "childcare/PaiementsGarderieExtraits.h"
#include "childcare/ui/Frm_ActiviePedagogiquePlanning.h"
#include "childcare/ui/Frm_ActivitePedagogique.h"
#include "childcare/ui/Frm_AssistantActivite.h"
#include "childcare/ui/Frm_Attestations_Garderies.h"
#include "childcare/ui/Frm_CompteGarderie.h"
#include "childcare/ui/Frm_FraisActivite.h"
#include "childcare/ui/Frm_RecapComptableGarderie.h"
#include "childcare/ui/Frm_RecapitulatifActiviteProf.h"
#include "childcare/ui/Frm_StatistiqueGarderie.h"
#include "core/ConstantLists.h"
#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ServerMaintenance.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/MessageBoxes.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/ui/Frm_AjoutFaitDiscipline.h"
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/Frm_ElevesSortis.h"
#include "discipline/ui/Frm_Exclusion.h"
#include "discipline/ui/Frm_GestionSanction4.h"
#include "discipline/ui/Frm_GestionnaireHarcelement.h"
#include "discipline/ui/Frm_ListeFait.h"
#include "discipline/ui/Frm_RecapitulatifDisciplineProf.h"
#include "discipline/ui/Frm_SuiviScolaire.h"
#include "discipline/ui/Frm_ValidationProviseur2.h"
#include "discipline/ui/PageTypesSanction.h"
#include "discipline/ui/PlanningSanctions.h"
#include "discipline/ui/SynchroSms.h"
#include "discipline/ui/SyntheseDiscipline.h"
#include "discipline/ui/Wiz_RapportDiscipline.h"
#include "documents/DefaultDocuments.h"
#include "documents/DocumentsSchema.h"
#include "documents/PupilMergeFields.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "documents/ui/Frm_CarteEtudiant.h"
#include "documents/ui/Frm_DocUser.h"
#include "documents/ui/Frm_Document.h"
#include "documents/ui/Frm_DocumentsEleves.h"
#include "documents/ui/Frm_EnvoiSMS.h"
#include "documents/ui/Frm_Etiquette2.h"
#include "documents/ui/Frm_Languette.h"
#include "documents/ui/Frm_Rapport2.h"
#include "documents/ui/ModelesDocumentsQuioSession.h"
#include "documents/ui/ParamTests.h"
#include "documents/ui/PrintWindows.h"
#include "documents/ui/Wiz_Gsm.h"
#include "documents/ui/Wiz_ModeleDocument.h"
#include "fees/DemoCourriersFrais.h"
#include "fees/DemoFrais.h"
#include "fees/DemoPaiementsFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ui/CommandesCompte.h"
#include "fees/ui/CommandesVuesPaiement.h"
#include "fees/ui/FrmImportationApSchool.h"
#include "fees/ui/Frm_AttribFraisItem.h"
#include "fees/ui/Frm_AttributionVirement.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/Frm_ListeFrais.h"
#include "fees/ui/Frm_ListeTypeFrais.h"
#include "fees/ui/Frm_Param_Frais.h"
#include "fees/ui/Frm_Remboursement_Caution.h"
#include "fees/ui/Frm_Statistique_Paiement.h"
#include "fees/ui/Frm_TransfertPaiement.h"
#include "fees/ui/Frm_Virement.h"
#include "fees/ui/Page_FraisScolaires.h"
#include "gradeentry/ui/Frm_AttributionBulletin.h"
#include "gradeentry/ui/Frm_BulletinEleveCompetence.h"
#include "gradeentry/ui/Frm_BulletinProfesseur.h"
#include "gradeentry/ui/Frm_BulletinStatisque.h"
#include "gradeentry/ui/Frm_BulletinVerouillage.h"
#include "gradeentry/ui/Frm_CompetencePIA.h"
#include "gradeentry/ui/Frm_CompetencesMatieres.h"
#include "gradeentry/ui/Frm_VerificationBulletin.h"
#include "internships/CatalogueAttestationsFictif.h"
#include "internships/DemoStages.h"
#include "internships/DemoVisa.h"
#include "internships/InternshipsSchema.h"
#include "internships/ui/Frm_JuryExterieur.h"
#include "internships/ui/Frm_RecapitulatifStage.h"
#include "internships/ui/Frm_Stage.h"
#include "internships/ui/Frm_VisaEmploi.h"
#include "internships/ui/ImportListesDiplomesCommande.h"
#include "internships/ui/Wiz_Certificat.h"
#include "kiosks/DemoBornes.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/cardscan/ui/AncienneBorne.h"
#include "kiosks/devicesync/EchangeRepasTelephone.h"
#include "kiosks/devicesync/ui/Frm_SynchroScanner.h"
#include "kiosks/devicesync/ui/Frm_SynchronisationTablette3.h"
#include "kiosks/devicesync/ui/Frm_SynchronisationTablette4.h"
#include "kiosks/mealkiosk/ui/BorneCuisine.h"
#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"
#include "kiosks/mealkiosk/ui/Frm_SynchronisationRepas.h"
#include "kiosks/tablets/PresencesProf.h"
#include "kiosks/tablets/ui/Frm_SynchronisationTablette.h"
#include "kiosks/tablets/ui/Frm_SynchronisationTablette2.h"
#include "kiosks/tablets/ui/Frm_TabletteRemote.h"
#include "kiosks/tablets/ui/Frm_TabletteRepas.h"
#include "kiosks/tablets/ui/ModeHorsReseau.h"
#include "kiosks/terminal/ui/Frm_ScanCommande.h"
#include "kiosks/timeclock/ui/Frm_Pointeuse.h"
#include "kiosks/ui/Frm_ClasseRepas.h"
#include "kiosks/ui/Frm_RecupRepasBorne.h"
#include "library/DemoBibliotheque.h"
#include "library/LibrarySchema.h"
#include "library/ui/Frm_Bibliotheque.h"
#include "library/ui/Frm_SortieLivre.h"
#include "meals/DemoRepas.h"
#include "meals/MealsSchema.h"
#include "meals/PaiementsRepasExtraits.h"
#include "meals/RepasScansRepas.h"
#include "meals/SoldesRapport.h"
#include "meals/ui/Frm_CommandeRepas.h"
#include "meals/ui/Frm_CompteRepas.h"
#include "meals/ui/Frm_CompteRepasPersonnel.h"
#include "meals/ui/Frm_GroupeRepas.h"
#include "meals/ui/Frm_ListeTypeRepas.h"
#include "meals/ui/Frm_ParamRepas.h"
#include "meals/ui/Frm_PresenceRepas.h"
#include "meals/ui/Frm_RecapComptableRepas.h"
#include "meals/ui/Frm_RecapGlobalRepas.h"
#include "meals/ui/Frm_RepasSupprimer.h"
#include "meals/ui/Frm_ReservationProfesseur.h"
#include "meals/ui/Frm_StatistiqueRepas.h"
#include "meals/ui/Page_Repas.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/MiseAJourBulletins.h"
#include "model/evaluation/ModelesBulletinsIntegres.h"
#include "model/evaluation/ServicesBulletin.h"
#include "model/school/SchoolSchema.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "organisation/ImportReferentielsOfficiels.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_AssistantInscriptionPersonnel.h"
#include "organisation/ui/Frm_Attribution.h"
#include "organisation/ui/Frm_ClasseBuilder.h"
#include "organisation/ui/Frm_CodeClasse.h"
#include "organisation/ui/Frm_CodeGrille.h"
#include "organisation/ui/Frm_ConceptClasse.h"
#include "organisation/ui/Frm_Connecteur.h"
#include "organisation/ui/Frm_CreationClasse.h"
#include "organisation/ui/Frm_NewAttribution.h"
#include "organisation/ui/Frm_PersonnelEntreeDossier.h"
#include "organisation/ui/Frm_RecapPointeuse.h"
#include "organisation/ui/Frm_SignaletiquePersonnel.h"
#include "organisation/ui/Frm_TestCarnetAttribution.h"
#include "organisation/ui/ImportListesReferenceCommande.h"
#include "organisation/ui/ImportReferencesWBECommande.h"
#include "organisation/ui/ImportReferentielsOfficielsCommande.h"
#include "pedagogy/ui/Frm_BulletinClasse.h"
#include "pedagogy/ui/Frm_BulletinDASPA.h"
#include "pedagogy/ui/Frm_Competence.h"
#include "pedagogy/ui/Frm_ConseildeClasse.h"
#include "pedagogy/ui/Frm_EACDovuz.h"
#include "pedagogy/ui/Frm_Eleves.h"
#include "pedagogy/ui/Frm_Epreuve.h"
#include "pedagogy/ui/Frm_GestionEvaluationQualification.h"
#include "pedagogy/ui/Frm_GestionGrille.h"
#include "pedagogy/ui/Frm_GestionModule.h"
#include "pedagogy/ui/Frm_ListeRemediations.h"
#include "pedagogy/ui/Frm_PIA.h"
#include "pedagogy/ui/Frm_PIAFull.h"
#include "pedagogy/ui/Frm_ParcoursVersEntreprise.h"
#include "pedagogy/ui/Frm_RapportCompetences.h"
#include "pedagogy/ui/Frm_StatistiquesDeliberations.h"
#include "pedagogy/ui/Frm_SuiviEleveQVA1.h"
#include "pedagogy/ui/Frm_SuiviScolaireQVA1AllAnnee.h"
#include "pedagogy/ui/Frm_VerificationAnnexe.h"
#include "pedagogy/ui/ImpressionDaspa.h"
#include "platform/report/ui/ReportWindows.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "platformsync/ui/PresencesPlateformeUi.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_BulletinTroncCommun.h"
#include "reportcard/ui/Frm_CopieModuleVersBulletin.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/PanneauTaches.h"
#include "shell/QuioStartup.h"
#include "shell/ServerModes.h"
#include "statistics/ui/Frm_Siel.h"
#include "students/DemoPhotos.h"
#include "students/FusionDossiers.h"
#include "students/SyntheseDirection.h"
#include "students/ui/DocumentsInscription.h"
#include "students/ui/Frm_AjoutSuiviScolaire.h"
#include "students/ui/Frm_AssistantExportation.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/Frm_Direction.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/Frm_FusionDossierDoublon.h"
#include "students/ui/Frm_FusionDossierScolaire.h"
#include "students/ui/Frm_MaterielRepertorie.h"
#include "students/ui/Frm_Parent.h"
#include "students/ui/Frm_Photos.h"
#include "students/ui/Frm_Photos2.h"
#include "students/ui/PageOrganismes.h"
#include "students/ui/Wiz_Inscription.h"

// InstallQuio calls this first, so the message boxes are installed before any feature library
// registers its windows.
void InstallCore()
{
    RegisterCoreSchema();
    InstallMessageBoxes();
}

void InstallStudent()
{
    RegisterStudentSchema();
}

void InstallSchoolYear()
{
    RegisterSchoolSchema();
}

// The two start hooks receive the address of a function: neither the demo school nor the server is
// set up while this runs. That matters because the demo additions of the feature libraries are
// registered by installers called after this one.
void InstallShell()
{
    InstallMainWindow();
    InstallReportWindows();
    SetFirstStartHook(&FillDemoSchoolOnFirstStart);
    InstallServerModes();
    SetServerInstallHook(&InstallServerOnFirstRun);
}

// The record windows are installed before the libraries they borrow from. The report-card copy,
// the direction's report-card summary, the attestation printing and the meal balance arrive later
// through hooks, filled by InstallEvaluation, InstallReportCard and InstallMeals. A start that
// leaves out one of those installers leaves its hook unfilled.
void InstallStudentRecords()
{
    RegisterEtudiantCommand();
    RegisterParentCommand();
    RegisterInscriptionCommand();
    RegisterPreInscriptionCommand();
    RegisterPhotos2Command();
    RegisterPhotoCommand();
    InstallDocumentsInscription();
    RegisterFusionDossierScolaireCommand();
    RegisterFusionDossierDoublonCommand();
    RegisterExportationCpmsCommand();
    RegisterDirectionCommands();
    RegisterRemarquesConseilCommand();
    RegisterMaterielRepertorieCommand();
    InstallParamOrganismes();
    // The demo school's first start gives each pupil a drawn portrait.
    AddDemoSchoolAddition(QStringLiteral("photos"),
                          [](const SchoolFixtureResult &s) { AjoutePhotosDemo(s.studentIds); });
}

void InstallOrganisation()
{
    RegisterOrganisationSchema();
    RegisterCodeGrilleCommand();
    RegisterCodeClasseCommand();
    RegisterConceptionClasseCommands();
    RegisterClasseBuilderCommand();
    RegisterConnecteurCommand();
    RegisterRecapPointeuseCommand();
    RegisterPersonnelExemplesCommands();
    RegisterAssistantPersonnelCommand();
    RegisterSignaletiquePersonnelCommand();
    RegisterAttributionCommand();
    RegisterNewAttributionCommand();
    RegisterCarnetAttributionCommand();
    RegisterImportReferencesWBECommand();
    RegisterImportListesReferenceCommand();
    RegisterImportReferentielsOfficielsCommand();
    InstallCreationClasseHook();
}

void InstallEvaluation()
{
    RegisterEvaluationSchema();
    InstallMiseAJourBulletinEleve(&MetAJourBulletinEleve);
    InstallModelesBulletinsIntegres();
    // The libraries below the report card reach it through their hooks.
    FusionDossiers::SetCopieBulletinHook(&CopyBulletin);
    // Sets the Bulletin entry alone; the other entries of the shared hooks keep what they hold.
    SyntheseDirectionHooks().Bulletin = &SyntheseBulletinEleve;
    SetCompetenceSubjectsSource(&LibellesMatieresEntre);
    // The official common-core grid, learning units, criteria and indicators
    // are not ours to ship: the demo school has a fictitious set.
    AddDemoSchoolAddition(QStringLiteral("referentiels"), [](const SchoolFixtureResult &) {
        // DataModule1 is dereferenced when the addition runs, not when it is registered. The
        // database connection therefore has to exist by the time the demo school is filled, but
        // not yet while InstallQuio runs.
        RemplitReferentielsOfficielsFictifs(*DataModule1->DBItm);
    });
}

void InstallReportCard()
{
    RegisterBulletinEleveCommands();
    RegisterBulletinTroncCommunCommand();
    RegisterOutilsModulesCommands();
    // Lets the pupil record window print the orientation attestation without including the report
    // card. RetireAttestationOrientation empties the same hook again.
    InstallAttestationOrientation();
}

void InstallGradeEntry()
{
    RegisterEspaceProfesseurCommands();
    InstallVerrouillageBulletins();
    InstallCompetencesMatieresCommand();
    InstallCompetencePIACommand();
    RegisterVerificationBulletinCommand();
    RegisterAttributionBulletinCommand();
    InstallReferentielBulletinsWBE();
    RegisterCotesManquantesCommands();
    RegisterBulletinEleveCompetenceCommands();
    // The demo school's first start also gets its report cards, its teachers'
    // subjects and an open period: grades are entered from the first day.
    AddDemoSchoolAddition(QStringLiteral("bulletins"), &AddDemoReportCards);
}

void InstallPedagogy()
{
    InstallConseildeClasseCommands();
    // The module is given by its position in ModulesDroits, not by its name: if "Bulletins" were
    // the fourth entry, the value would be 3. The text must match the entry exactly, as indexOf
    // compares case and returns -1 when nothing matches. The cast brings Qt's index type to the
    // int that the commands use.
    RegisterRemediationCommands(int(ModulesDroits.indexOf(QStringLiteral("Bulletins"))));
    RegisterGestionGrilleCommand();
    RegisterGestionEvaluationQualificationCommand();
    RegisterGestionModuleCommand();
    RegisterVerificationAnnexeCommand();
    RegisterPIACommand();
    RegisterPIAFullCommand();
    RegisterSuiviEleveQVA1Commands();
    RegisterSuiviScolaireAllAnneeCommands();
    RegisterBulletinDaspaCommand();
    ImpressionDaspa::RegisterDaspaHooks();
    RegisterParcoursEntrepriseCommand();
    RegisterBulletinClasseCommand();
    RegisterStatistiquesDeliberationsCommand();
    RegisterCompetenceCommand();
    RegisterRapportCompetencesCommand();
    RegisterEpreuveCommands();
    RegisterEACDovuzCommand();
    // The PIA window's settings button opens the competence assignment.
    SetAttributionPIA([](QWidget *parent) {
        // The main window is looked up at the click, since this hook receives no more than a
        // parent widget. Without a main window or a loaded school there is no school year to give
        // to Init, so the button does nothing.
        TFrmMain *main = TFrmMain::Instance();
        if (!main || !main->Ecole())
            return;
        // The window lives on the stack and is destroyed when the lambda returns, so it has to be
        // run modally; a plain show() would see it vanish at once.
        TFrmCompetencePIA fenetre(parent);
        fenetre.Init(main->Ecole()->AnneeScolaire);
        // FormShow is called by hand before the window appears. If it throws an Exception, the
        // user gets its message and the window is never shown half filled. Other exception types
        // are not caught here and pass on to the caller.
        try {
            fenetre.FormShow();
        } catch (const Exception &e) {
            ShowError(e.Message());
            return;
        }
        ShowModal(fenetre);
    });
    // A family's login opens the pupil's own window, and nothing else.
    SetShowPupilMode([](const TLoginResult &login) { return ExecuteModeEleve(login.EleveId); });
}

void InstallAbsences()
{
    RegisterAbsencesSchema();
    // The demo school's first start also gets a month of absences.
    AddDemoSchoolAddition(QStringLiteral("absences"), [](const SchoolFixtureResult &s) {
        // Both ends of the month are derived from the fixture's school year, so the absences stay
        // inside that year whichever one the demo school was built for. The counter below is
        // written after them, to follow the justifications already numbered.
        BuildDemoAbsences(DebutMoisDemoAbsences(s.year), FinMoisDemoAbsences(s.year), s.studentIds);
        // Its numbered justifications take the school-wide counter.
        DataModule1->SetParameter(QStringLiteral("CPT_ABSENC"), QStringLiteral("2"));
    });
    InstallGrillesAbsences();
    InstallRetardCommand();
    InstallScanner();
    InstallPresence();
    // Fills the hook that docks a window into the teachers' grade-entry workspace. It is set from
    // the program because the absences library cannot include the grade-entry windows. With
    // OLDBULPROF at 4 the hook returns false and docks nothing, so its caller must handle that
    // answer.
    InstallDockageEspaceProfesseur();
    InstallRecapAbsence();
    InstallDlgUtilisateur();
    InstallWizEmail();
    InstallPagePeriodesConges();
    InstallParamJustificatifs();
}

void InstallDiscipline()
{
    RegisterDisciplineSchema();
    InstallDiscipline2Command();
    InstallGestionSanction4Command();
    // The late-arrivals list reaches the add-fact dialog through its hook.
    InstallAjoutFaitDiscipline();
    InstallValidationProviseur2Command();
    InstallListeFaitCommand();
    InstallRapportDisciplineCommand();
    InstallRecapitulatifDisciplineProfCommand();
    InstallExclusionCommand();
    InstallGestionnaireHarcelementCommand();
    InstallSuiviScolaireCommand();
    InstallElevesSortisCommand();
    InstalleSynchroSmsSuivi();
    // Hands over the printing routine by address, so the planning can print without its caller
    // naming this function.
    SetPlanningPrinter(&ImprimePlanningSanctions);
    InstallParamTypesSanction();
}

void InstallDocuments()
{
    RegisterDocumentsSchema();
    // This line and the next belong to the absences and discipline libraries, yet they are
    // installed with the documents. Look for them here and not in InstallAbsences or
    // InstallDiscipline.
    InstallSyntheseAbsences();
    InstallSyntheseDiscipline();
    InstallDocumentsUpgrade();
    InstallPrintWindows();
    RegisterLetterTemplatesCommand();
    RegisterDocUserCommand();
    RegisterCardCommands();
    RegisterRapport2Commands();
    InstallModelesDocumentsQuio();
    RegisterLanguetteCommand();
    RegisterModeleDocumentCommand();
    RegisterDocumentsElevesCommand();
    RegisterEtiquettesCommands();
    RegisterMessageSmsCommand();
    RegisterEnvoiMailCommand();
    RegisterAbsencesSmsCommand();
    InstallParamTestButtons();
}

void InstallInternships()
{
    RegisterInternshipsSchema();
    // The official attestation catalogue is not ours to ship: the demo school
    // decides with a fictitious one.
    AddDemoSchoolAddition(QStringLiteral("attestations"), [](const SchoolFixtureResult &) {
        // Fills the catalogue through the connection that is open when the addition runs. The
        // fixture's result is not needed, since the catalogue does not depend on the demo pupils
        // or on the year.
        RemplitCatalogueAttestationsFictif(*DataModule1->DBItm);
    });

    // One index serves both commands below, so they land under the same module. If ModulesDroits
    // had no "Certificats" entry, both would carry -1.
    const int certificats = int(ModulesDroits.indexOf(QStringLiteral("Certificats")));
    TModuleCommand assistant;
    assistant.Module = certificats;
    assistant.ObjectName = QStringLiteral("btnAttributionCertificats");
    assistant.Caption = QStringLiteral("Attribution des Certificats");
    // The school is read from the main window at each click and not stored in the command. After a
    // change of school or year the wizard thus opens on the one then loaded.
    assistant.Action = [](TFrmMain &main) { OuvreAssistantCertificats(&main, main.Ecole()); };
    // The command is moved into the registry, so its fields must all be set before this line;
    // afterwards the local object holds unspecified values and must not be read.
    RegisterModuleCommand(std::move(assistant));

    // A second object is built instead of reusing the first, which has been moved from. It differs
    // in object name, caption and action, and shares the module.
    TModuleCommand jury;
    jury.Module = certificats;
    jury.ObjectName = QStringLiteral("btnAttributionJury");
    jury.Caption = QStringLiteral("Attribution du Jury");
    jury.Action = [](TFrmMain &main) { OuvreJuryExterieur(&main, main.Ecole()); };
    RegisterModuleCommand(std::move(jury));

    RegisterImportListesDiplomesCommand();

    InstallStagesCommands();

    // Employers with a branch, contacts and sectors, and a few internships.
    AddDemoSchoolAddition(QStringLiteral("stages"),
                          [](const SchoolFixtureResult &s) { BuildDemoStages(s.year, s.studentIds); });
    // Employability sheets with the teachers' columns for a few pupils.
    InstallVisaEmploiCommands();
    InstallRechercheRecapStagesCommands();
    AddDemoSchoolAddition(QStringLiteral("visa"),
                          [](const SchoolFixtureResult &s) { BuildDemoVisa(s.year, s.studentIds); });
}

void InstallMeals()
{
    // The schemas of fees and childcare are registered here together with that of the meals, ahead
    // of the page and command installers below. InstallFees and InstallChildcare register none
    // themselves, so dropping either line would leave that library without its tables in the
    // schema.
    RegisterFeesSchema();
    RegisterChildcareSchema();
    RegisterMealsSchema();
    InstallePaiementsRepasExtraits();
    InstallChildcarePaiementsExtraits();
    // The demo school's first start also gets a month of meals; the retired
    // teacher and the counter customer do not eat.
    AddDemoSchoolAddition(QStringLiteral("meals"), [](const SchoolFixtureResult &s) {
        // Keeps the order of staffIds and drops two people. For example, with staff 1, 2, 3 and 4,
        // the archived teacher 3 and the counter customer 4, the list passed on is 1, 2. If
        // neither id occurs in staffIds, everybody is kept.
        QList<int> staff;
        for (int id : s.staffIds)
            if (id != s.archivedStaffId && id != s.directPurchaseStaffId)
                staff.append(id);
        // The boarder is passed separately, besides the full list of pupils.
        BuildDemoMeals(s.year, s.studentIds, staff, s.boarderId);
    });
    // And a week of reservations still to serve, with absences of its first day.
    AddDemoSchoolAddition(QStringLiteral("reservations repas"), [](const SchoolFixtureResult &s) {
        // The same filter is applied again, because the two additions are separate lambdas that
        // share no state. A change to who eats has to be made in both, or the month of meals and
        // the week of reservations would cover different staff.
        QList<int> staff;
        for (int id : s.staffIds)
            if (id != s.archivedStaffId && id != s.directPurchaseStaffId)
                staff.append(id);
        BuildDemoReservationsSemaine(s.year, s.studentIds, staff);
    });
    // And a fee of every kind with the pupils' rows and items, what they paid
    // and the reminders.
    AddDemoSchoolAddition(QStringLiteral("fees"), [](const SchoolFixtureResult &s) {
        // The inner call runs first: the fees are created, and what it returns is handed straight
        // to the payments, which need fees to be paid against. The reminder letters follow once
        // both exist.
        BuildDemoPaiementsFrais(BuildDemoFrais(s.year, s.studentIds));
        RemplitCourriersFraisDemo();
    });
    InstallPageFraisScolaires();
    InstallPageRepas();
    InstallCompteRepasCommand();
    InstallCompteRepasPersonnelCommand();
    InstallPresenceRepasCommand();
    InstallRepasSupprimerCommand();
    InstallReservationProfesseurCommands();
    InstallRecapGlobalRepasCommand();
    InstallRecapComptableRepasCommand();
    InstallCommandeRepasCommand();
    InstallListeTypeRepasCommand();
    InstallStatistiqueRepasCommand();
    InstallParamRepasCommand();
    InstallGroupeRepasCommand();
    // The enrolment documents belong to the students library and get the meal balance through this
    // hook. The balance is computed at each call, so a document shows the state at the moment it
    // is made. The pupil is taken by non-const reference, as the computation is called on the
    // object itself.
    SoldeRepasDocumentsInscription() = [](TEleve &e) { return e.ComputeSoldeRepas(); };
    // Ownership of the scan object passes to the setter; nothing here keeps a pointer to it.
    SetRepasScans(std::make_unique<TRepasScansRepas>());
    InstallSoldesRapport();
}

// Two kinds of entry are mixed here: routines tied to a start mode, which take over when the
// program is started in that mode, and commands or hooks used from the normal main window. A new
// start mode needs its TModeDemarrage value and a RegisterModeRoutine line.
void InstallKiosks()
{
    RegisterKiosksSchema();
    // The demo school's restaurants and a kiosk machine of each type.
    AddDemoSchoolAddition(QStringLiteral("kiosks"), [](const SchoolFixtureResult &) { BuildDemoBornes(); });
    // The routine is passed by name, without parentheses: it is stored for its mode and not
    // launched here.
    RegisterModeRoutine(TModeDemarrage::Borne, LanceBorneRepas);
    RegisterModeRoutine(TModeDemarrage::BorneCommande, LanceTerminalCommande);
    RegisterModeRoutine(TModeDemarrage::Pointeuse, LancePointeuse);
    // -CUOLD: the first-generation card-scan kiosk.
    InstallAncienneBorne();
    // The offline presence tablet: its commands, its way back and the
    // offline start.
    InstallPresenceTabletCommands();
    RegisterModeRoutine(TModeDemarrage::TabletteHorsLigne, RoutineTabletteHorsLigne);
    // -TAB: the offline meal tablet.
    RegisterModeRoutine(TModeDemarrage::Tablette, LanceTabletteRepas);
    // The remote meal tablets: the tablet alone, or followed by the main
    // window under "REPAS".
    RegisterModeRoutine(TModeDemarrage::TabletteDistante, LanceTabletteDistante);
    RegisterModeRoutine(TModeDemarrage::TabletteDistanteRepas, LanceTabletteDistanteRepas);
    // The devices' exchanges: tablets, the scanning app and the childcare
    // readers; "Présences repas" opens the one the settings choose.
    InstallSynchronisationTablettesCommands();
    InstallSynchroScannerCommands();
    // "Attribution des services": each class code's meal service.
    InstallClasseRepasCommand();
    // The orders overview's kitchen documents through the kiosk's own
    // routines.
    InstallBorneCuisine();
    // "Ventes de fabrications techniques" (meals tab) and the Debug menu's
    // "RecupRepasBorne".
    InstallAchatsDirectsCommands();
    // Chooses the exchange window from the settings, the first match winning. NEW_SCAN comes
    // before TABL_REPAS: with NEW_SCAN set and TABL_REPAS at 5, the meal synchronisation opens and
    // the tablet value is ignored. The setting runs one ahead of the number in the function names:
    // with NEW_SCAN off, 3 opens Tablette2, 4 opens Tablette3 and 5 opens Tablette4.
    SetPresenceRepasAppareils([](TFrmMain &main) {
        if (GlobalParams.NEW_SCAN)
            return DockSynchronisationRepas(main);
        if (GlobalParams.TABL_REPAS == 2)
            return DockeSynchronisationTablette(main);
        if (GlobalParams.TABL_REPAS == 3)
            return DockeSynchronisationTablette2(main);
        if (GlobalParams.TABL_REPAS == 4)
            return DockeSynchronisationTablette3(main, 0);
        if (GlobalParams.TABL_REPAS == 5)
            return DockeSynchronisationTablette4(main, 1);
        // Reached for any other TABL_REPAS, such as 0, 1 or 6. False tells the caller that no
        // window was docked.
        return false;
    });
    // The meal kiosk's "Reçevoir du scan" by FTP: the tablets' reception,
    // run hidden.
    SetReceptionTablettesRepas([](TEcole *ecole, bool messages) {
        // The window is built for its reception code and is not shown by this lambda. It is
        // destroyed on return, so the reception has to be finished when ReceiveAndValidate comes
        // back. Init comes first to give it the school to work on.
        TFrmSynchronisationTablette3 reception;
        reception.Init(ecole, 0);
        reception.ReceiveAndValidate(messages);
        // True means that the reception ran to its end; it carries no count of what was received.
        return true;
    });
}

// Adds commands and windows, but neither tables nor demo data: the fees schema, the school fees
// page and the demo fees are set up by InstallMeals, which InstallQuio calls earlier.
void InstallFees()
{
    InstallCompteIndividuelCommand();
    InstallCommandesCompte();
    InstallTransfertsPaiement();
    InstallRemboursementCautionCommand();
    InstallVirementCommands();
    InstallAttributionVirement();
    InstallParamFraisCommand();
    InstallAttribFraisItemCommand();
    InstallListeFraisCommand();
    InstallListeTypeFraisCommand();
    InstallImportApSchoolCommand();
    InstallStatistiquePaiementCommand();
    InstallVuesPaiementCommands();
}

// The childcare schema is already registered by InstallMeals when this runs. The two demo
// additions below come after the "fees" addition for the same reason.
void InstallChildcare()
{
    InstallCompteGarderieCommand();
    InstallRecapComptableGarderieCommand();
    InstallStatistiqueGarderieCommand();

    TModuleCommand attestations;
    attestations.Module = int(ModulesDroits.indexOf(QStringLiteral("Garderie")));
    attestations.ObjectName = QStringLiteral("btnAttestations");
    attestations.Caption = QStringLiteral("Attestation Officielles");
    attestations.Hint = QStringLiteral("Attestation Officielles");
    // Visibility is a function and not a stored flag, so the childcare setting is read whenever
    // the main window asks.
    attestations.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_GARDERI; };
    attestations.Action = [](TFrmMain &main) {
        // DockModuleForm takes a factory and answers with a boolean, not with the window. On false
        // the action stops, leaving whatever is docked untouched by the lines below.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmAttestationsGarderies(parent); }, 0))
            return;
        // The new window is fetched back from the main window and cast to its real class, because
        // SetEcole is called on that class. The cast gives null if something else is docked, and
        // the action then ends quietly.
        auto *form = qobject_cast<TFrmAttestationsGarderies *>(main.DockedForm());
        if (!form)
            return;
        // The school is set before show(), so the window already has it when it first appears.
        form->SetEcole(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(attestations));

    // After the fees: part of a top-up goes to a fee account.
    AddDemoSchoolAddition(QStringLiteral("garderie"),
                          [](const SchoolFixtureResult &s) { BuildDemoGarderie(s.year, s.studentIds); });

    // School outings: drafted, validated, followed, billed and planned; a
    // deleted fee lets its outing go.
    InstallAssistantActiviteCommand();
    InstallActivitePedagogiqueCommand();
    InstallRecapitulatifActiviteProfCommand();
    InstallFraisActiviteCommand();
    InstallActiviePedagogiquePlanningCommand();
    // Supplies the current school on demand instead of a pointer that could outlive it when
    // another year is loaded. The answer is null without a main window, and also when the main
    // window has no school, so the receiver must test it.
    InstallActivitesFrais([] {
        TFrmMain *main = TFrmMain::Instance();
        return main ? main->Ecole() : nullptr;
    });
    // Registered after the "garderie" addition, with the same year and pupils from the fixture.
    AddDemoSchoolAddition(QStringLiteral("activites"),
                          [](const SchoolFixtureResult &s) { BuildDemoActivites(s.year, s.studentIds); });
}

// The shell's task panel is filled through a hook that receives the main window and the panel. The
// main window is left unnamed in the lambda, as the filling uses the panel alone.
void InstallStatistics()
{
    InstallStatisticsCommands();
    // The administration statistics' tasks still due.
    ShellHooks().ConstruireTaches = [](TFrmMain &, QWidget *panel) { RemplitPanneauTaches(panel); };
}

void InstallLibrary()
{
    RegisterLibrarySchema();
    InstallBibliothequeCommands();
    InstallSortieLivreCommands();
    // After the fees: a book for sale is billed as one.
    AddDemoSchoolAddition(QStringLiteral("bibliotheque"),
                          [](const SchoolFixtureResult &s) { BuildDemoBibliotheque(s.year, s.studentIds); });
}

// The presence hook takes its two functions by position, the download first and the integration
// second. Keep that order when changing the pair.
void InstallOnlinePlatform()
{
    RegisterPlatformSyncSchema();
    // The synchronisation log, its window, the platform's year closing and
    // the exchanges with the platform.
    InstallPlatformSync();
    // The teachers' presences taken on the platform, downloaded from the
    // tablets' window.
    SetPresencesProfHook({TelechargePresencesTablette, IntegrePresencesTablette});
}

// The order matters for more than reading. The base schemas come first, core, then school year,
// then pupils, before those of the feature libraries. The demo additions are registered in call
// order too: "fees", from InstallMeals, precedes "garderie" and "bibliotheque", whose data rely on
// fee accounts. Moving InstallChildcare or InstallLibrary above InstallMeals would reverse that.
void InstallQuio()
{
    InstallCore();
    InstallSchoolYear();
    InstallStudent();
    InstallShell();
    InstallStudentRecords();
    InstallOrganisation();
    InstallEvaluation();
    InstallReportCard();
    InstallGradeEntry();
    InstallPedagogy();
    InstallAbsences();
    InstallDiscipline();
    InstallDocuments();
    InstallOnlinePlatform();
    InstallInternships();
    InstallMeals();
    InstallKiosks();
    InstallFees();
    InstallChildcare();
    InstallStatistics();
    InstallLibrary();
}
