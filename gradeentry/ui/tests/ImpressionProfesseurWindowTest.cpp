// The teacher workspace's print exchange: its offer to the print wizard and
// the documents it prints for the chosen teachers.

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "gradeentry/ui/ImpressionProfesseur.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QSettings>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

using namespace espacefixture;

namespace impressionprofesseurtest {

// Drives the teacher workspace's printing through window messages and records what comes back, so
// no dialog, preview or printer is needed. Demande sends the request that makes the workspace
// publish its offer, which TEcouteOffres copies into TOffreVue entries; Choix sends the user's
// answer, which makes it print. Documents end in the two report handlers, which keep page counts
// in Apercus and Impressions and the last previewed document's texts in Textes. A test opens a
// session first with Ouvre or OuvreProfesseur, and questions are answered by a
// ScriptedMessageResponder in scope.
struct TOffreVue
{
    // customEvent fills these fields by position, so their order must match its initializer;
    // swapping two of the neighbouring bools would still compile.
    QStringList Rapports;
    bool Classes = true, Eleves = true, Periode = true, Professeurs = false;
    int Selection = -1;
    QObject *Emetteur = nullptr;
};

class TEcouteOffres : public QObject
{
public:
    // Registration lasts exactly as long as the object, so a listener local to a test receives
    // nothing once the test body has ended.
    TEcouteOffres() { RegisterMessageReceiver(this); }
    ~TEcouteOffres() override { UnregisterMessageReceiver(this); }
    QList<TOffreVue> Offres;

protected:
    void customEvent(QEvent *event) override
    {
        // Other events give a null pointer here and are ignored. The fields are copied because the
        // message is only at hand during this call.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event))
            Offres << TOffreVue{o->Reports,        o->ChooseClasses, o->ChooseStudents, o->ChoosePeriod,
                                o->ChooseTeachers, o->SelectedId,    o->Sender};
    }
};

class ImpressionProfesseurFenetre : public ::testing::Test
{
protected:
    // The schemas are registered before the data module is created and the school built on it. The
    // clock stands at 10 February of the second calendar year, inside the school year that starts
    // in kAnneeEspace.
    ImpressionProfesseurFenetre()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        RegisterEspaceProfesseurCommands();
        SetReportPreviewHandler([this](TReportDocument &d) {
            // One entry is added per document, while Textes is emptied each time: after several
            // previews it holds the texts of the last one only.
            Apercus << d.Pages().size();
            Textes.clear();
            for (const TReportPage &p : d.Pages())
                Textes << p.Texts();
            return true;
        });
        SetReportPrintHandler([this](TReportDocument &d) {
            Impressions << d.Pages().size();
            return true;
        });
    }
    // The handlers capture this and are removed first. The window then goes before the commands
    // and the fixed clock it was opened with, and while env is still alive.
    ~ImpressionProfesseurFenetre() override
    {
        SetReportPreviewHandler(nullptr);
        SetReportPrintHandler(nullptr);
        main.reset();
        UnregisterEspaceProfesseurCommands();
        Clock::Reset();
    }

    // The check sits here because a fatal assertion cannot be used in a constructor; when it fails
    // the test body is not run.
    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    void Reglages(int generation)
    {
        // Called once the session is open and before the workspace command is triggered, so the
        // workspace is built with these values in force.
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.OLDBULPROF = generation;
        GlobalParams.BUL_GROUPE = false;
        GlobalParams.ALLELV_PRF = false;
        GlobalParams.WEB_URL = QStringLiteral("ecole.api.lumeval.be");
        GlobalParams.WEB_VERS = 1;
    }

    // Returns null when the button is missing or when the docked form is of another type, so
    // callers assert the result. A function returning a value can only use EXPECT here.
    TEspaceProfesseur *Commande(const QString &nom)
    {
        QAction *commande = main->barModule->findChild<QAction *>(nom);
        EXPECT_NE(commande, nullptr) << nom.toStdString();
        if (!commande)
            return nullptr;
        commande->trigger();
        return qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    }

    TEspaceProfesseur *Ouvre(int generation)
    {
        const int module = ModuleIndex(QStringLiteral("Bulletins"));
        // The new window is built before the assignment destroys the old one, so form and teacher
        // pointers from an earlier call are dead afterwards. The counter gives each session its
        // own name, and the mask has only the module's bit set: index 3 would give 8.
        main = OuvreSessionPrincipale(QStringLiteral("IMPR%1").arg(++sessions), 1 << module, module,
                                      QSize(1600, 900));
        Reglages(generation);
        return Commande(QStringLiteral("btnBulletinProfesseur"));
    }

    TEspaceProfesseur *OuvreProfesseur(int generation, int professeurId)
    {
        main = OuvreSessionProfesseur(QStringLiteral("PRIMP%1").arg(++sessions), professeurId,
                                      QStringLiteral("Prof"), QSize(1600, 900));
        Reglages(generation);
        // The teacher's session reaches the workspace by another tab and another button than
        // Ouvre; the tab is displayed before the button is looked up.
        AfficheOngletModule(*main, kModuleProfesseur);
        return Commande(QStringLiteral("btnBulletinScolaireProfesseur"));
    }

    static void ChoisitProf(TEspaceProfesseur &f, int professeurId)
    {
        // Entry 0 is passed over. Setting the index from code does not count as a user's choice in
        // a QComboBox, so the click handler is called by hand.
        for (int i = 1; i < f.cmbProf->count(); ++i) {
            auto *p = static_cast<TProfBulletin *>(f.cmbProf->itemData(i).value<void *>());
            if (p && p->Professeur && p->Professeur->Id == professeurId) {
                f.cmbProf->setCurrentIndex(i);
                f.cmbProfClick();
                return;
            }
        }
        ADD_FAILURE() << "teacher " << professeurId << " not listed";
    }

    // Searches the school of the window now open; a result must not be kept across another Ouvre.
    TProfesseur *Prof(int id) { return main->Ecole()->GetProfesseurs()->FindById(id); }

    static void Demande(TEspaceProfesseur &f)
    {
        // sendEvent delivers at once and does not take ownership, so the message can live on the
        // stack and the offer can be checked on the next line.
        TWindowMessage m(MSG_IMPRESSION);
        QCoreApplication::sendEvent(&f, &m);
    }

    void Choix(TEspaceProfesseur &f, int rapport, const QList<int> &ids)
    {
        TPrintChoiceMessage c;
        // The index follows the order of the offered reports: 0 for grade sheets, 1 for teacher
        // report cards and 2 for the access document, which generation 1 alone offers.
        c.ReportIndex = rapport;
        for (int id : ids)
            c.Selection.append({QString::number(id), Prof(id)});
        QCoreApplication::sendEvent(&f, &c);
    }

    // Members are destroyed in reverse order, so this one, declared first, outlives the window,
    // the school and the data module.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TFrmMain> main;
    int sessions = 0;
    QList<qsizetype> Apercus, Impressions;
    QStringList Textes;
};

TEST_F(ImpressionProfesseurFenetre,
       OfferChoosesTeachersOnlyWithTheCurrentOneAndGenerationOneYieldsToADockedWindow)
{
    TEcouteOffres ecoute;
    for (int generation : {1, 2}) {
        SCOPED_TRACE(generation);
        TEspaceProfesseur *f = Ouvre(generation);
        ASSERT_NE(f, nullptr);
        // Emptied right before each request, so that the count covers the answer to that request
        // alone.
        ecoute.Offres.clear();
        Demande(*f);
        ASSERT_EQ(ecoute.Offres.size(), 1);
        EXPECT_EQ(ecoute.Offres.at(0).Selection, 0) << "no teacher current";
        ChoisitProf(*f, fixture.profB);
        ecoute.Offres.clear();
        Demande(*f);
        ASSERT_EQ(ecoute.Offres.size(), 1);
        const TOffreVue &o = ecoute.Offres.at(0);
        EXPECT_EQ(o.Rapports.size(), generation == 1 ? 3 : 2);
        EXPECT_EQ(o.Rapports.at(0), QStringLiteral("Feuilles de cotes professeur"));
        EXPECT_FALSE(o.Classes || o.Eleves || o.Periode);
        EXPECT_TRUE(o.Professeurs);
        EXPECT_EQ(o.Selection, fixture.profB);
        EXPECT_EQ(o.Emetteur, f);

        // The plain widget answers no request itself. With it docked, generation 1 sends no offer
        // at all, while generation 2 still sends its own.
        f->DockForm([](QWidget *p) { return new QWidget(p); }, QStringLiteral("FrmEssaiImpression"), false);
        ecoute.Offres.clear();
        Demande(*f);
        EXPECT_EQ(ecoute.Offres.size(), generation == 1 ? 0 : 1);
    }
}

TEST_F(ImpressionProfesseurFenetre, TeacherUserOfGenerationOnePrintsOnlyHisOwnDocuments)
{
    TEspaceProfesseur *f = OuvreProfesseur(1, fixture.profB);
    ASSERT_NE(f, nullptr);
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        // One foreign teacher is enough to refuse the whole request: his own sheet is not printed
        // either, as the empty lists below confirm.
        Choix(*f, 0, {fixture.profB, fixture.profA});
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
        EXPECT_TRUE(
            boites.Shown().at(0).text.startsWith(QStringLiteral("Vous ne pouvez imprimer que vos propres")));
        Choix(*f, 0, {fixture.profA});
        // Shown accumulates over the responder's life, so two means one warning for each request.
        EXPECT_EQ(boites.Shown().size(), 2);
    }
    EXPECT_TRUE(Apercus.isEmpty() && Impressions.isEmpty());

    // Himself alone: no question in generation 1, the grade sheet previewed.
    ScriptedMessageResponder aucune;
    Choix(*f, 0, {fixture.profB});
    EXPECT_TRUE(aucune.Shown().isEmpty());
    ASSERT_EQ(Apercus.size(), 1);
    EXPECT_GT(Apercus.at(0), 0);
    EXPECT_TRUE(Textes.contains(QStringLiteral("Professeur : ") + Prof(fixture.profB)->GetFullName()));
    // Each printed teacher has one top-level node in TreeNT2, which the second request must reuse.
    ASSERT_EQ(f->TreeNT2->topLevelItemCount(), 1);
    Choix(*f, 0, {fixture.profB});
    EXPECT_EQ(f->TreeNT2->topLevelItemCount(), 1) << "a teacher printed before is not added again";
}

TEST_F(ImpressionProfesseurFenetre, PreviewQuestionByGeneration)
{
    const QString question =
        QStringLiteral("Souhaitez-vous afficher l'aperçu des rapports avant l'impression ?");
    // Generation 2 asks for one teacher; "Non" prints directly.
    TEspaceProfesseur *f = Ouvre(2);
    ASSERT_NE(f, nullptr);
    {
        ScriptedMessageResponder boites{MessageAnswer::No};
        Choix(*f, 1, {fixture.profB});
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, question);
    }
    // The answer decides which handler is reached: "Non" leaves the preview list empty and adds a
    // single entry to the print list.
    EXPECT_TRUE(Apercus.isEmpty());
    EXPECT_EQ(Impressions.size(), 1) << "one subject, one teacher report card";
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        Choix(*f, 1, {fixture.profB});
    }
    ASSERT_EQ(Apercus.size(), 1);
    for (const char *t : {"Noël", "Pâques", "Juin", "Total", "Maximum", "Pourcentage", "Cote", "A.T."})
        EXPECT_TRUE(Textes.contains(QString::fromUtf8(t))) << t;
    Apercus.clear();

    // Generation 1 asks from two teachers on; "Oui" previews each document.
    Impressions.clear();
    // This destroys the generation 2 window, hence the new value for f; the lists were emptied so
    // that the counts below belong to generation 1.
    f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        Choix(*f, 0, {fixture.profB, fixture.profA});
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, question);
    }
    EXPECT_TRUE(Impressions.isEmpty());
    // Two teachers give at least one document each; the exact number depends on the subjects and
    // classes of the fixture.
    EXPECT_GE(Apercus.size(), 2);
    EXPECT_EQ(f->TreeNT2->topLevelItemCount(), 2);
}

TEST_F(ImpressionProfesseurFenetre, PrintingReleasesTheCardsItReadExceptTheGridsClass)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ChoisitProf(*f, fixture.profA);
    auto eleve = [&](int id) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(f->TreeNT1); *it; ++it)
            if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == id)
                return *it;
        return nullptr;
    };
    QTreeWidgetItem *premier = eleve(fixture.elevesA.first());
    ASSERT_TRUE(premier && premier->parent());
    f->TreeNT1->setCurrentItem(premier->parent());
    f->TreeNT1Click();
    ASSERT_EQ(f->NoeudClasseCourant, premier->parent());
    // Checked before printing: if the grid's pupils had no cards loaded, finding them loaded
    // afterwards would prove nothing about printing.
    ASSERT_FALSE(NodeEleve(premier)->Cache.IsEmpty(TCacheEleve::Bulletins))
        << "the grid holds the class's cards";

    // The pupils are kept as pointers because the last loop tells by object, not by identifier,
    // which pupils of TreeNT2 belong to the grid.
    QList<TEleve *> grille;
    for (int i = 0; i < f->NoeudClasseCourant->childCount(); ++i)
        grille << NodeEleve(f->NoeudClasseCourant->child(i));
    Choix(*f, 1, {fixture.profA});
    ASSERT_EQ(Apercus.size(), 1);
    for (TEleve *e : grille) {
        SCOPED_TRACE(e->ELEVE_ID);
        EXPECT_FALSE(e->Cache.IsEmpty(TCacheEleve::Bulletins)) << "the grid's pupils keep theirs";
    }
    // Counts the pupils really examined; without it the test would pass if TreeNT2 held none
    // outside the grid.
    int liberes = 0;
    for (QTreeWidgetItemIterator it(f->TreeNT2); *it; ++it)
        if (TEleve *e = NodeEleve(*it); e && !grille.contains(e)) {
            SCOPED_TRACE(e->ELEVE_ID);
            EXPECT_TRUE(e->Cache.IsEmpty(TCacheEleve::Bulletins));
            ++liberes;
        }
    EXPECT_GT(liberes, 0);
}

TEST_F(ImpressionProfesseurFenetre, AccessDocumentRefusalsQuestionAndAddresses)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    TProfesseur *a = Prof(fixture.profA);
    TProfesseur *b = Prof(fixture.profB);
    TProfesseur *c = Prof(fixture.school.obsoleteTeacherId);
    ASSERT_TRUE(a && b && c);
    // Three cases: a has a password and a user code, b a password but no code, c no password.
    a->MOT_PASSE = QStringLiteral("alpha");
    a->CODE_LOGIN = QStringLiteral("ALOG");
    b->MOT_PASSE = QStringLiteral("beta");
    b->CODE_LOGIN.clear();
    c->MOT_PASSE.clear();
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        Choix(*f, 2, {});
        Choix(*f, 2, {c->Id});
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_EQ(boites.Shown().at(0).text,
                  QStringLiteral("Veuillez cocher un ou plusieurs professeurs dans la liste."));
        EXPECT_TRUE(
            boites.Shown().at(1).text.startsWith(QStringLiteral("Ce compte professeur ne possède aucun")));
    }
    EXPECT_TRUE(Apercus.isEmpty());
    {
        ScriptedMessageResponder boites{MessageAnswer::No};
        Choix(*f, 2, {a->Id, b->Id, c->Id});
        // With a mix, the missing password leads to a question instead of a refusal, and c is the
        // one teacher counted.
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().at(0).text.startsWith(QStringLiteral("Il y a 1 professeur sans")));
    }
    EXPECT_TRUE(Apercus.isEmpty()) << "\"Non\" prints nothing";

    QSettings().setValue(QStringLiteral("Deploiement/DomaineApiPlateforme"), QStringLiteral("api."));
    QSettings().setValue(QStringLiteral("Deploiement/DomainePublicPlateforme"), QStringLiteral("www."));
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        Choix(*f, 2, {a->Id, b->Id, c->Id});
    }
    ASSERT_EQ(Apercus.size(), 1);
    EXPECT_TRUE(Textes.contains(QStringLiteral("Identifiant : ALOG")));
    EXPECT_TRUE(Textes.contains(QStringLiteral("Mot de passe : beta")));
    EXPECT_FALSE(b->CODE_LOGIN.isEmpty()) << "a teacher without user code gets one";
    EXPECT_TRUE(Textes.contains(QStringLiteral("Identifiant : ") + b->CODE_LOGIN));
    EXPECT_TRUE(Textes.contains(QStringLiteral("https://ecole.www.lumeval.be")));
    EXPECT_EQ(Textes.filter(QStringLiteral("Identifiant : ")).size(), 2)
        << "no page for the teacher without password";

    const struct
    {
        int vers;
        bool reglages;
        const char *adresse;
    } adresses[] = {{0, true, "http://ecole.api.lumeval.be"},
                    {1, true, "https://ecole.www.lumeval.be"},
                    {1, false, "https://ecole.api.lumeval.be"}};
    // The row without settings has to stay last, since removing the keys is not undone. Version 0
    // gives plain http and leaves the host as it is even with the settings present; version 1
    // gives https and replaces the host part only when they are set.
    for (const auto &ad : adresses) {
        if (!ad.reglages) {
            QSettings().remove(QStringLiteral("Deploiement/DomaineApiPlateforme"));
            QSettings().remove(QStringLiteral("Deploiement/DomainePublicPlateforme"));
        }
        GlobalParams.WEB_VERS = ad.vers;
        EXPECT_EQ(AdresseWebProfesseurs(), QString::fromLatin1(ad.adresse));
    }
}

} // namespace impressionprofesseurtest
