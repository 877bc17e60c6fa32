// A new school whose pupils' records come from SIEL enrols its first pupil
// in the pre-enrolment wizard, for the current year, in the session that set
// the source: the main window's commands follow the source as soon as the
// parameters are saved.

#include "organisation/ui/tests/NouvelleEcoleOutils.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "discipline/DisciplineSchema.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "meals/MealsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolSchema.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/StudentSchema.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_CodeClasse.h"
#include "organisation/ui/Frm_CodeGrille.h"
#include "organisation/ui/tests/EtablissementMain.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Param.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"
#include "students/ui/DocumentsInscription.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/PreInscription_Etudes.h"
#include "students/ui/PreInscription_Identite.h"
#include "students/ui/PreInscription_Pages.h"
#include "students/ui/Wiz_Inscription.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace nouvelleecolesieltest {

using namespace nouvelleecole;

// The same two constants create the administrator and log in with it, so the account and the login
// cannot drift apart.
const QString kAdministrateur = QStringLiteral("MDIRECT");
const QString kMotPasse = QStringLiteral("Ecole-2026!");

// The private base registers the schemas before the env member is built. The constructor then
// loads the parameters, fixes the clock, registers the commands, creates the administrator and
// opens the main window, in that order; the tests work through that window.
class NouvelleEcoleSiel : private NouvelleEcoleSchemas, public ::testing::Test
{
protected:
    NouvelleEcoleSiel()
    {
        DataModule1->LoadParameters();
        // With annee 2025 the clock stands at 15 October 2025, 10:00, inside the school year
        // whatever day the test runs. The year itself was already taken from the clock when the
        // members were initialised.
        Clock::SetFixed(TDateTime::EncodeDateTime(annee, 10, 15, 10, 0, 0, 0));
        RegisterCodeClasseCommand();
        RegisterCodeGrilleCommand();
        RegisterInscriptionCommand();
        RegisterPreInscriptionCommand();
        InstallDocumentsInscription();
        // Counts previews instead of opening them. The lambda holds this, so the destructor has to
        // remove it before the fixture disappears.
        SetReportPreviewHandler([this](TReportDocument &) {
            ++apercus;
            return true;
        });
        // An empty string means that the account was created. EXPECT_ is used because the ASSERT_
        // macros cannot be used in a constructor.
        EXPECT_EQ(CreateFirstAdministrator({kAdministrateur, QStringLiteral("Delvaux"),
                                            QStringLiteral("Hélène"), kMotPasse, kMotPasse}),
                  QString());
        const TLoginResult login = VerifyLogin(kAdministrateur, kMotPasse);
        EXPECT_EQ(login.Kind, TLoginKind::Utilisateur);
        StartSession(login);
        main = std::make_unique<TFrmMain>(login);
        main->resize(1200, 800);
        main->show();
    }
    ~NouvelleEcoleSiel() override
    {
        // The window is destroyed first, while the commands, handlers and fixed clock it was built
        // with are still in place.
        main.reset();
        SetReportPreviewHandler(nullptr);
        TFrmAssistantPreInscription::SetImpression(nullptr);
        TPagePreInscriptionCarte::SetApercuCarte(nullptr);
        // The four names match the four commands registered in the constructor; that registration
        // is not tied to the fixture's life, so it is undone here for the next test.
        for (const char *nom : {"btnClasse", "btnCodeGrille", "btnInscription", "btnPreinscriptionNew"})
            UnregisterModuleCommand(QLatin1String(nom));
        Clock::Reset();
    }

    // The source chosen and saved through the main window's menu.
    void ChoisitSource(const QString &source)
    {
        // Proves that the dialog really opened. If the menu opened nothing, the checks inside the
        // handler would never run and could not fail.
        bool ouverte = false;
        ScopedModalHandler fenetre([&](QDialog &d) {
            auto *param = dynamic_cast<TFrmParam *>(&d);
            EXPECT_NE(param, nullptr);
            // The conversion to int gives both return statements the same type, which the lambda's
            // deduced return type requires.
            if (!param)
                return int(QDialog::Rejected);
            ouverte = true;
            auto *cmb = qobject_cast<QComboBox *>(param->ControleDe(QStringLiteral("SRCINFELEV")));
            EXPECT_NE(cmb, nullptr);
            if (cmb) {
                // findText gives -1 for a source the list does not offer, and the check then
                // reports which one.
                const int i = cmb->findText(source);
                EXPECT_GE(i, 0) << source.toStdString();
                cmb->setCurrentIndex(i);
            }
            param->btnEnregistrer->click();
            return param->result();
        });
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        main->mnuParametresEcole->trigger();
        EXPECT_TRUE(ouverte);
        EXPECT_EQ(NouvelleEcoleTextes(boxes), QStringList());
        // The value in memory must already be the new one, without the parameters being loaded
        // again.
        EXPECT_EQ(GlobalParams.SRCINFELEV, source);
    }

    // Gives null when the bar has no command of that object name, which is how the tests check
    // that a command is absent.
    QAction *Commande(const char *nom) const
    {
        return main->barModule->findChild<QAction *>(QLatin1String(nom));
    }

    // The member hides the shared function of the same name, so the call has to be qualified.
    void CreePremiereClasse() { nouvelleecole::CreePremiereClasse(*main); }

    // "Inscrire un nouvel élève dans l'école pour l'année en cours", every
    // required page filled, no document ticked; the boxes shown.
    QStringList InscritEnCours(TFrmAssistantPreInscription &w)
    {
        // Chooses the current-year path before the first Next, so the pages that follow are those
        // of that path.
        w.rbAjoutEncoursClick();
        TWizardPages *pages = w.wmWizard1;
        EXPECT_TRUE(pages->Next());
        auto *eleve = dynamic_cast<TPagePreInscriptionEleve *>(w.Page(QStringLiteral("wpInformationEleve")));
        EXPECT_TRUE(eleve);
        // The function returns a list, so ASSERT_ cannot be used. An empty list looks like a run
        // without boxes, but the failed EXPECT_ has already marked the test as failed.
        if (!eleve)
            return {};
        eleve->edNom->setText(QStringLiteral("Dupont"));
        eleve->edPrenom->setText(QStringLiteral("Léa"));
        eleve->cmbSexe->setCurrentIndex(eleve->cmbSexe->findText(QStringLiteral("Fille")));
        eleve->cmbNationalite->setCurrentIndex(eleve->cmbNationalite->findText(QStringLiteral("BELGIQUE")));
        eleve->cmbPaysNais->setCurrentIndex(eleve->cmbPaysNais->findText(QStringLiteral("BELGIQUE")));
        // With annee 2025 this gives 12/03/2013, a pupil aged 12 on the fixed date of 15 October
        // 2025.
        eleve->edDateNaissance->setText(QStringLiteral("12/03/%1").arg(annee - 12));
        eleve->edLocaliteNais->setText(QStringLiteral("Namur"));
        EXPECT_TRUE(pages->Next());
        auto *resp = dynamic_cast<TPagePreInscriptionResponsable1 *>(
            w.Page(QStringLiteral("wpInformationResponsable1")));
        EXPECT_TRUE(resp);
        if (!resp)
            return {};
        resp->cmbTitre->setCurrentIndex(2);
        resp->edNom->setText(QStringLiteral("Dupont"));
        resp->edPrenom->setText(QStringLiteral("Anne"));
        resp->cmbQualite->setCurrentIndex(resp->cmbQualite->findText(QStringLiteral("Mère")));
        resp->edRue->setText(QStringLiteral("Rue des Tilleuls 12"));
        resp->edCP->setText(QStringLiteral("5000"));
        resp->edLocalite->setText(QStringLiteral("Namur"));
        EXPECT_TRUE(pages->Next());
        // The second Next leaves the page after the first responsible person as it stands, with
        // nothing typed into it.
        EXPECT_TRUE(pages->Next());
        auto *etudes =
            dynamic_cast<TPagePreInscriptionEtudes *>(w.Page(QStringLiteral("wpInformationEtudes")));
        EXPECT_TRUE(etudes);
        if (!etudes)
            return {};
        etudes->cmbCodeClasse->setCurrentIndex(etudes->cmbCodeClasse->findText(QStringLiteral("1C")));
        etudes->cmbCodeGrille->setCurrentIndex(etudes->cmbCodeGrille->findText(QStringLiteral("1C")));
        // If the grid is not offered for the chosen class, findText gives -1 and the text stays
        // empty, which this check catches.
        EXPECT_EQ(etudes->cmbCodeGrille->currentText(), QStringLiteral("1C"));
        etudes->edSousClasse->setText(QStringLiteral("A"));
        // These tests declare no site, so the list may be empty; the first entry is taken only if
        // there is one.
        if (etudes->cmbImplantation->count() > 0)
            etudes->cmbImplantation->setCurrentIndex(0);
        EXPECT_TRUE(pages->Next());
        dynamic_cast<TPagePreInscriptionSorties *>(w.Page(QStringLiteral("wmInfoSortie")))
            ->rbAutorise->click();
        // Goes on to the last page however many remain. A page that refuses Next would otherwise
        // loop forever, so its name is reported and the run stops.
        while (pages->CurrentName() != QStringLiteral("wmEndPage"))
            if (!pages->Next()) {
                ADD_FAILURE() << pages->CurrentName().toStdString();
                return {};
            }
        // Two answers are ready for boxes that finishing might show. The caller gets the texts
        // actually shown and expects none.
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
        pages->btnTerminer->click();
        return NouvelleEcoleTextes(boxes);
    }

    // Members are built in this order and destroyed in reverse: the snapshot is taken before the
    // data module exists and is the last to go, and the window comes after the database it needs.
    GlobalsSnapshot globals;
    TestDataModule env;
    std::unique_ptr<TFrmMain> main;
    // Initialised before the constructor body fixes the clock, so it comes from the date of the
    // run and stays constant afterwards.
    const int annee = SchoolYearOf(Clock::Now());
    int apercus = 0;
};

// The enrolment wizard's command follows the source at once, on the tab
// already shown; the pre-enrolment's is there whatever the source.
TEST_F(NouvelleEcoleSiel, TheCommandsFollowTheSourceAsSoonAsItIsSaved)
{
    // The tab is opened once, before the loop, so each change of source has to reach a command bar
    // that is already on display.
    AfficheOngletModule(*main, kModuleSignaletique);
    // QUIO comes back after a Siel source, so the enrolment command is seen to return as well as
    // to disappear.
    const struct
    {
        const char *source;
        bool inscription;
    } cas[] = {{"QUIO", true},
               {"Siel (ordinaire)", false},
               {"QUIO", true},
               {"Siel (spécialisé)", false},
               {"ProEco", false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.source);
        // The names contain accented letters, as in "spécialisé", so they are decoded as UTF-8 to
        // match the entries of the list.
        ChoisitSource(QString::fromUtf8(c.source));
        EXPECT_EQ(Commande("btnInscription") != nullptr, c.inscription);
        QAction *preinscription = Commande("btnPreinscriptionNew");
        ASSERT_NE(preinscription, nullptr);
        EXPECT_TRUE(preinscription->toolTip().startsWith(QStringLiteral("Inscrire un nouvel élève")));
    }
}

// Source "Siel (ordinaire)": the first pupil is enrolled in the current year
// in the same session, shown at once in the tree; no empty preview opens.
TEST_F(NouvelleEcoleSiel, ASielSchoolEnrolsItsFirstPupilWithoutARestart)
{
    ChoisitSource(QStringLiteral("Siel (ordinaire)"));
    CreePremiereClasse();
    // A failed ASSERT_ inside the helper leaves only the helper, so the test has to stop itself
    // before it uses a class that was not created.
    if (HasFatalFailure())
        return;
    AfficheOngletModule(*main, kModuleSignaletique);
    EXPECT_EQ(Commande("btnInscription"), nullptr);
    QAction *commande = Commande("btnPreinscriptionNew");
    ASSERT_NE(commande, nullptr);
    // Starts with a text that no run returns. If the wizard never opened, an empty list would pass
    // the check below by mistake.
    QStringList boites{QStringLiteral("non ouvert")};
    ScopedModalHandler assistant([&](QDialog &d) {
        auto &w = dynamic_cast<TFrmAssistantPreInscription &>(d);
        boites = InscritEnCours(w);
        return d.result();
    });
    commande->trigger();
    EXPECT_EQ(boites, QStringList());
    // Enrolling without any document ticked must not call the preview handler at all.
    EXPECT_EQ(apercus, 0);

    const int id = FirstValue(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE NOM = 'Dupont'")).toInt();
    // Without a matching row the id converts to 0, and the test stops before querying the studies
    // of a pupil who does not exist.
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM ETUDES WHERE ELEVE_ID = %1").arg(id)).toInt(),
        GlobalParams.ANNEE);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1").arg(id)).toString(),
        QStringLiteral("1C"));
    // The main window reloaded its year: she is in its tree now.
    QTreeWidgetItem *noeud = SelectionneEleveArbre(main->tvArbreItm, id, true);
    ASSERT_NE(noeud, nullptr);
    EXPECT_TRUE(IsNodeEleve(noeud));
}

} // namespace nouvelleecolesieltest
