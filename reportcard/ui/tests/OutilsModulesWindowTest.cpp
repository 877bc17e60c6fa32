// The main window's two tools over a report-card model: the models and
// periods offered, the refusals, the question before typed grades are lost,
// the progress, each pupil's card written or reported, and 6054 after the
// conversion only.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "reportcard/OutilsModules.h"
#include "reportcard/ui/Frm_CopieModuleVersBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <memory>

namespace outilsmodulestest {

// The school year comes from the clock, so the dates in these tests are worked out from
// school.year and not written as fixed years.
int AnneeOutils()
{
    return SchoolYearOf(Clock::Now());
}

// A base class listed before ::testing::Test, because bases are constructed before members: the
// three schemas are registered before the fixture's `env` member comes into being.
struct SchemasOutils
{
    SchemasOutils()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
    }
};

// Counts the "report cards changed" messages.
class TEcouteBulletins : public QObject
{
public:
    // Registered for exactly the object's lifetime. The destructor takes the pointer back, so no
    // message can be posted to a listener that has left the test's scope.
    TEcouteBulletins() { RegisterMessageReceiver(this); }
    ~TEcouteBulletins() override { UnregisterMessageReceiver(this); }
    int Recus = 0;

protected:
    // Qt hands events of the user range to customEvent, so the message's number can be compared
    // directly with the event type. Other messages are ignored and do not disturb the count.
    void customEvent(QEvent *e) override
    {
        if (int(e->type()) == int(MSG_BULLETINS_MODIFIES))
            ++Recus;
    }
};

QStringList ElementsCombo(const QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

class OutilsModules : private SchemasOutils, public ::testing::Test
{
protected:
    // `school` is built in the initialiser list, after `globals` and `env`, which are declared
    // before it. The 24 is the number of pupils.
    OutilsModules() : school(BuildSchoolFixture({24, 0, AnneeOutils()}))
    {
        TDatabase *db = DataModule1->DBItm;
        // The report cards are added inside one transaction, committed before the main window is
        // opened further down.
        db->StartTransaction();
        AddReportCards(school);
        db->Commit();
        GlobalParams.ANNEE = school.year;
        // Two more models, used by definitions without pupils.
        int id = 990000;
        // The two labels differ in the case of one letter: "Bulletin modulaire" holds the
        // lower-case word, "Modulaire intégré" does not. The first test expects the first to be
        // left out of the list and the second to be kept.
        for (const char *libelle : {"Bulletin modulaire", "Modulaire intégré"}) {
            ++id;
            // Each pass uses one id for both the model and its class definition: 990001, then
            // 990002. The definition is what makes the year use the model; its code, for example
            // 'ZZ990001', is made up so that the definition has no pupils. No period rows are
            // added for these models.
            db->Execute(
                QStringLiteral(
                    "INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL) VALUES (%1, '%2', 0)")
                    .arg(id)
                    .arg(QString::fromUtf8(libelle)));
            db->Execute(QStringLiteral(
                            "INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
                            "ANNEESCOLAIRE) VALUES (%1, 'ZZ%1', 'ZZ', %1, %2)")
                            .arg(id)
                            .arg(school.year));
        }
        // The first subject is taught by modules everywhere.
        db->Execute(QStringLiteral(
                        "UPDATE MATIERES_CLASSES SET SEUIL = 2 WHERE MATIEREID = %1 AND ANNEESCOLAIRE = %2")
                        .arg(school.subjectIds.at(0))
                        .arg(school.year));
        // Both command sets are registered before the session opens, since the third test looks
        // for their actions in the window's bar and menu.
        RegisterBulletinEleveCommands();
        RegisterOutilsModulesCommands();
        const int module = ModuleIndex(QStringLiteral("Bulletins"));
        // The module's index serves as a bit position in the rights mask: an index of 3 would give
        // 1 << 3 = 8. The user thus holds the right of this one module, which is also the one
        // opened.
        main = OuvreSessionPrincipale(QStringLiteral("BULLETINS"), 1 << module, module, QSize(1200, 800));
    }
    ~OutilsModules() override
    {
        // The window is destroyed here and not left to the member destructors, which run after
        // this body: it has to be gone before the commands are unregistered.
        main.reset();
        UnregisterOutilsModulesCommands();
        UnregisterBulletinEleveCommands();
    }

    // Finds the model by its label among those the tools offer, and gives null when the label is
    // absent. The pointer comes from the school held by the main window, so it is for use while
    // that window lives.
    TModeleBulletin *ModeleSecondaire() const
    {
        for (const auto &m : ModelesOutilsModules(main->Ecole()))
            if (m.first == QStringLiteral("Bulletin du secondaire"))
                return m.second;
        return nullptr;
    }

    // The card lines of the model's pupils in a period, "pupil:subject=grade".
    QStringList Cotes(int periode, const QList<TEleve *> &eleves) const
    {
        // The ids are joined into the IN list of the query, so callers pass at least one pupil.
        QStringList ids;
        for (const TEleve *e : eleves)
            ids << QString::number(e->ELEVE_ID);
        QStringList l;
        TQueryInternal q;
        q.SetRequestLive(false);
        // The grade rows hold the class subject's id in MATIEREID, hence the join to
        // MATIERES_CLASSES to print the subject's own id. The order by pupil and subject makes two
        // snapshots comparable line by line. Periods are numbered 1 Noël, 2 Pâques, 3 Juin.
        q.SQL().Add(
            QStringLiteral("SELECT be.ELEVEID, mc.MATIEREID, bem.COTE FROM BULLETIN_ELEVE_MATIERE bem JOIN "
                           "BULLETIN_ELEVE be ON be.BULLETINID = bem.BULLETINID JOIN MATIERES_CLASSES mc ON "
                           "mc.MATIERESCLASSEID = bem.MATIEREID WHERE bem.PERIODE_NUM = %1 AND be.ELEVEID IN "
                           "(%2) ORDER BY be.ELEVEID, mc.MATIEREID")
                .arg(periode)
                .arg(ids.join(QLatin1Char(','))));
        for (q.Open(); !q.Eof(); q.Next())
            l << QStringLiteral("%1:%2=%3")
                     .arg(q.Fields(0).AsInteger())
                     .arg(q.Fields(1).AsInteger())
                     .arg(q.Fields(2).AsString().trimmed());
        // A grade of 14 for pupil 12 in subject 5 reads "12:5=14". An empty or blank grade leaves
        // "12:5=", and the tests recognise a blank grade by that final equals sign.
        return l;
    }

    // The module results of a pupil's first subject: (day, result).
    void AjouteModules(TEleve *e, const QList<QPair<QDate, QString>> &resultats)
    {
        const int bulletin =
            FirstValue(
                QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(e->ELEVE_ID))
                .toInt();
        // The class subject is found by the pupil's class code, grid, subject and year together,
        // because module results refer to MATIERESCLASSEID and not to the subject's id.
        const int cours =
            FirstValue(QStringLiteral("SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE CODEETUDE = '%1' "
                                      "AND CODEGRILLE = '%2' AND MATIEREID = %3 AND ANNEESCOLAIRE = %4")
                           .arg(e->CLASSE_CODE, e->GRILLE_CODE)
                           .arg(school.subjectIds.at(0))
                           .arg(school.year))
                .toInt();
        // ASSERT leaves this helper alone, not the test that called it. It also requires the void
        // return type.
        ASSERT_GT(bulletin, 0);
        ASSERT_GT(cours, 0);
        DataModule1->DBItm->StartTransaction();
        // Asks for as many ids as there are results and numbers the rows from the first one: with
        // three results, premier, premier + 1 and premier + 2.
        const int premier =
            DataModule1->NextCounters(QStringLiteral("BULLETIN_ELEVE_MATIERE_MODUL"), int(resultats.size()));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "INSERT INTO BULLETIN_ELEVE_MATIERE_MODUL (BULLETIN_ELEV_MAT_MODUL_ID, BULLETIN_ID, "
            "MATIERE_ID, MODULE_NUM, DATE_OBT, POURCENTAGE) VALUES (:iId, :iBulletin, :iCours, "
            ":iNum, :dtObt, :sPourcentage)"));
        // One prepared INSERT is run once per result, with all its parameters set again each time.
        // Module numbers start at 1 and follow the order of the list, not the dates.
        for (int i = 0; i < resultats.size(); ++i) {
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(premier + i);
            q.ParamByName(QStringLiteral("iBulletin")).SetAsInteger(bulletin);
            q.ParamByName(QStringLiteral("iCours")).SetAsInteger(cours);
            q.ParamByName(QStringLiteral("iNum")).SetAsInteger(i + 1);
            q.ParamByName(QStringLiteral("dtObt")).SetAsDateTime(TDateTime::FromDate(resultats.at(i).first));
            q.ParamByName(QStringLiteral("sPourcentage")).SetAsString(resultats.at(i).second);
            q.ExecSQL();
        }
        DataModule1->DBItm->Commit();
    }

    // The declaration order matters. Members are built from top to bottom, so the data module
    // exists before the school is written through it, and they are destroyed in the reverse order.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
};

} // namespace outilsmodulestest

using namespace outilsmodulestest;

// The models the year's definitions use, without those whose label holds
// "modulaire"; the chosen model's periods and the chosen period's dates; the
// two refusals.
TEST_F(OutilsModules, OffersTheModelsAndPeriodsAndRefusesAMissingChoice)
{
    TFrmCopieModuleVersBulletin f(main.get());
    f.InitCopie(main->Ecole(), nullptr);
    f.show();
    EXPECT_EQ(f.lblTitre->text(),
              QStringLiteral("Conversion des évaluations modulaires vers un bulletin classique"));
    // Three of the four models appear: "Bulletin modulaire" is filtered out by its label.
    EXPECT_EQ(ElementsCombo(f.cmbModele),
              (QStringList{QStringLiteral("Bulletin du fondamental"),
                           QStringLiteral("Bulletin du secondaire"), QStringLiteral("Modulaire intégré")}));
    // Nothing is chosen in advance, which is what makes the first refusal below possible.
    EXPECT_EQ(f.cmbModele->currentIndex(), -1);
    EXPECT_EQ(f.cmbPeriode->count(), 0);
    EXPECT_FALSE(f.ProgressBar1->isVisible());

    const QStringList avant = Cotes(2, ElevesOutilsModules(main->Ecole(), ModeleSecondaire()));
    {
        // Two answers for two boxes: the first click finds no model, the second finds a model but
        // no period. The script would not match if either click started a run.
        ScriptedMessageResponder boites({MessageAnswer::Ok, MessageAnswer::Ok});
        f.btnOk->click();
        f.cmbModele->setCurrentIndex(1);
        f.btnOk->click();
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un modèle de bulletin"));
        EXPECT_EQ(boites.Shown().at(1).text, QStringLiteral("Veuillez sélectionner une période"));
    }
    EXPECT_FALSE(f.ProgressBar1->isVisible());
    EXPECT_EQ(Cotes(2, ElevesOutilsModules(main->Ecole(), ModeleSecondaire())), avant);

    // The periods were filled when model 1 was chosen inside the block above; no period is
    // selected yet, so the date label is still empty.
    EXPECT_EQ(ElementsCombo(f.cmbPeriode),
              (QStringList{QStringLiteral("Noël"), QStringLiteral("Pâques"), QStringLiteral("Juin")}));
    EXPECT_EQ(f.lblDatePeriode->text(), QString());
    f.cmbPeriode->setCurrentIndex(1);
    // Both dates fall in the second calendar year, so the single argument fills both markers: for
    // the school year 2024 the text is "Du 6 janvier 2025 au 31 mars 2025".
    EXPECT_EQ(f.lblDatePeriode->text(), QStringLiteral("Du 6 janvier %1 au 31 mars %1").arg(school.year + 1));
    f.cmbPeriode->setCurrentIndex(0);
    EXPECT_EQ(f.lblDatePeriode->text(),
              QStringLiteral("Du 1 septembre %1 au 20 décembre %1").arg(school.year));
    // Another model: its periods, no date until one is chosen.
    f.cmbModele->setCurrentIndex(2);
    // This is "Modulaire intégré", inserted by the fixture without periods. The list is emptied
    // and the dates of the former model's period disappear with it.
    EXPECT_EQ(f.cmbPeriode->count(), 0);
    EXPECT_EQ(f.lblDatePeriode->text(), QString());

    TfrmAjoutNCBulletin nc(main.get());
    nc.InitAjoutNC(main->Ecole(), nullptr);
    nc.show();
    EXPECT_EQ(nc.lblTitre->text(), QStringLiteral("Ajout du code NC pour les matières non cotées"));
    EXPECT_EQ(nc.windowTitle(), QStringLiteral("Bulletins"));
    // The NC option belongs to the conversion; this window shares the model list but does not show
    // the check box.
    EXPECT_FALSE(nc.cbConvertiNC->isVisible());
    EXPECT_EQ(nc.cmbModele->count(), 3);
}

// The grades a run would lose are counted and asked about; refused, nothing
// changes; accepted, the module means of the period become the grades, the
// others empty, and a pupil without card is reported while the run goes on.
TEST_F(OutilsModules, TheConversionAsksBeforeLosingTypedGradesAndReportsThePupilsItCannotTreat)
{
    TModeleBulletin *modele = ModeleSecondaire();
    ASSERT_NE(modele, nullptr);
    const QList<TEleve *> eleves = ElevesOutilsModules(main->Ecole(), modele);
    // Three roles are needed: a pupil with module results, one without a card, and at least one
    // more whose typed grades would be lost.
    ASSERT_GE(eleves.size(), 3);
    TEleve *avecModules = eleves.at(0);
    TEleve *sansCarte = eleves.at(1);
    // Two results in the Easter period, one before it.
    AjouteModules(avecModules, {{QDate(school.year + 1, 2, 1), QStringLiteral("60")},
                                {QDate(school.year + 1, 3, 10), QStringLiteral("80")},
                                {QDate(school.year, 10, 5), QStringLiteral("10")}});
    const int carte = FirstValue(QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1")
                                     .arg(sansCarte->ELEVE_ID))
                          .toInt();
    // The rows that refer to the card are deleted before the card itself. This happens before the
    // snapshot below, so the pupil has no line in it.
    for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE"})
        DataModule1->DBItm->Execute(
            QStringLiteral("DELETE FROM %1 WHERE BULLETINID = %2").arg(QLatin1String(table)).arg(carte));
    DataModule1->DBItm->Execute(
        QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE BULLETINID = %1").arg(carte));

    // What a run would lose: the typed grades of the first subject, except
    // the one that gets a mean.
    const QStringList avant = Cotes(2, eleves);
    // The text after the colon is compared with the id and its equals sign together: "5=" matches
    // "5=14" but not "51=14". Blank grades are skipped because nothing is lost there.
    const QString matiere = QString::number(school.subjectIds.at(0));
    int perdues = 0;
    for (const QString &l : avant)
        if (l.section(QLatin1Char(':'), 1).startsWith(matiere + QLatin1Char('=')) &&
            !l.endsWith(QLatin1Char('=')) &&
            !l.startsWith(QString::number(avecModules->ELEVE_ID) + QLatin1Char(':')))
            ++perdues;
    // Without a grade to lose no question would be asked, and the script below would fail for the
    // wrong reason.
    ASSERT_GT(perdues, 0);

    TFrmCopieModuleVersBulletin f(main.get());
    f.InitCopie(main->Ecole(), nullptr);
    f.show();
    // The model goes first, as choosing it fills the periods. A label not found gives -1, which
    // leaves the combo without a choice and would lead to a refusal.
    f.cmbModele->setCurrentIndex(f.cmbModele->findText(QStringLiteral("Bulletin du secondaire")));
    f.cmbPeriode->setCurrentIndex(f.cmbPeriode->findText(QStringLiteral("Pâques")));
    {
        ScriptedMessageResponder boites({MessageAnswer::No});
        f.btnOk->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Question);
        // The expected text is built with the number counted above, so this checks the window's
        // own count as well as the wording.
        EXPECT_EQ(boites.Shown().at(0).text, MessageConfirmationCotesEcrasees(perdues));
    }
    EXPECT_EQ(Cotes(2, eleves), avant);
    // No percentage was shown: after "No" the run did not start at all.
    EXPECT_TRUE(f.PourcentagesAffiches().isEmpty());

    {
        // "Yes" lets the run go on, "Ok" closes the warning that names the pupil without a card
        // once the others are treated.
        ScriptedMessageResponder boites({MessageAnswer::Yes, MessageAnswer::Ok});
        f.btnOk->click();
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_EQ(boites.Shown().at(1).kind, MessageKind::Warning);
        EXPECT_EQ(boites.Shown().at(1).text,
                  QStringLiteral("Les bulletins des élèves suivants n'ont pas pu être traités :\r\n\r\n") +
                      LibelleEleveOutilsModules(sansCarte) +
                      QStringLiteral(" : Aucun bulletin n'est assigné à cet élève"));
    }
    const QStringList apres = Cotes(2, eleves);
    // The conversion changes grades in place. Equal sizes and the same sort order let the loop
    // compare both lists by index.
    ASSERT_EQ(apres.size(), avant.size());
    for (int i = 0; i < avant.size(); ++i) {
        const QString &l = avant.at(i);
        SCOPED_TRACE(l.toStdString());
        // Keeps everything up to and including the equals sign, so "12:5=9" gives "12:5=", the
        // line expected when the grade has been emptied.
        const QString debut = l.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        // For the pupil with modules, 60 and 80 lie between 6 January and 31 March: their mean of
        // 70 % gives 14 out of 20. The 10 of October is left out; with it the mean would be 50 %
        // and the grade 10.
        if (!l.section(QLatin1Char(':'), 1).startsWith(matiere + QLatin1Char('=')))
            EXPECT_EQ(apres.at(i), l); // not by modules
        else if (l.startsWith(QString::number(avecModules->ELEVE_ID) + QLatin1Char(':')))
            EXPECT_EQ(apres.at(i), debut + QStringLiteral("14")); // (60 + 80) / 2 of 20
        else
            EXPECT_EQ(apres.at(i), debut);
    }
    // Every pupil listed, the percentages up to 100.
    const QStringList &pourcentages = f.PourcentagesAffiches();
    // The pupil without a card has a percentage too, so the progress reaches the end although he
    // could not be treated.
    ASSERT_EQ(pourcentages.size(), eleves.size());
    EXPECT_EQ(pourcentages.first(), QStringLiteral("0 %"));
    EXPECT_EQ(pourcentages.last(), QStringLiteral("100 %"));
    EXPECT_TRUE(f.ProgressBar1->isVisible());
    // Positions count from 0, so the maximum is one less than the number of pupils: with 5 pupils
    // the bar ends at 4, the first shows 0 % and the last 100 %.
    EXPECT_EQ(f.ProgressBar1->maximum(), eleves.size() - 1);
    EXPECT_EQ(f.Caption1->text(), LibelleEleveOutilsModules(eleves.last()));
    {
        const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
        QDir().mkpath(dossier);
        EXPECT_TRUE(f.grab().save(dossier + QStringLiteral("/outils_modules_conversion.png")));
    }

    // With "NC": no grade left to lose, so no question.
    f.cbConvertiNC->setChecked(true);
    {
        // The sole box scripted is the warning. The first run left the module subject blank except
        // for one pupil, whose 14 is replaced by a mean again and so is not a loss.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f.btnOk->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
    }
    // Where a blank stood, the option now writes "NC". The pupil with modules is left out, as he
    // has a mean.
    for (const QString &l : Cotes(2, eleves))
        if (l.section(QLatin1Char(':'), 1).startsWith(matiere + QLatin1Char('=')) &&
            !l.startsWith(QString::number(avecModules->ELEVE_ID) + QLatin1Char(':')))
            EXPECT_TRUE(l.endsWith(QStringLiteral("=NC"))) << l.toStdString();
}

// From the main window: the conversion tells every window that the cards
// changed, even closed at once; the NC item writes "NC" in the blank grades
// only, and tells nobody.
TEST_F(OutilsModules, TheMainWindowEntriesRunTheToolsAndOnlyTheConversionSends6054)
{
    TEcouteBulletins ecoute;
    QAction *conversion = main->barModule->findChild<QAction *>(QStringLiteral("btnConversionModule"));
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(conversion->text(), QStringLiteral("Conversion des évaluations modulaires"));
    {
        // The handler runs in place of the dialog's modal loop. It checks the type and closes the
        // window without converting anything.
        ScopedModalHandler ferme([](QDialog &d) {
            EXPECT_NE(qobject_cast<TFrmCopieModuleVersBulletin *>(&d), nullptr);
            d.reject();
            return int(QDialog::Rejected);
        });
        conversion->trigger();
    }
    // One message, although the dialog was rejected at once: it is sent after the window closes,
    // whatever was done in it.
    EXPECT_EQ(ecoute.Recus, 1);

    QAction *nc = main->mnuEleves->findChild<QAction *>(QStringLiteral("InsertiondescodesNC1"));
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->text(), QStringLiteral("Insertion des codes NC"));
    const QList<TEleve *> eleves = ElevesOutilsModules(main->Ecole(), ModeleSecondaire());
    const QStringList juinAvant = Cotes(3, eleves);
    const QStringList paquesAvant = Cotes(2, eleves);
    // An empty list would let the loop at the end pass without comparing anything.
    ASSERT_FALSE(juinAvant.isEmpty());
    {
        // No answer is scripted because the NC tool is expected to ask and report nothing in this
        // case.
        ScriptedMessageResponder boites;
        ScopedModalHandler lance([](QDialog &d) {
            auto *f = qobject_cast<TfrmAjoutNCBulletin *>(&d);
            EXPECT_NE(f, nullptr);
            // EXPECT does not stop the handler, and ASSERT cannot be used in a lambda returning
            // int, so the pointer is tested before use.
            if (f) {
                f->cmbModele->setCurrentIndex(
                    f->cmbModele->findText(QStringLiteral("Bulletin du secondaire")));
                f->cmbPeriode->setCurrentIndex(f->cmbPeriode->findText(QStringLiteral("Juin")));
                f->btnOk->click();
            }
            d.reject();
            return int(QDialog::Rejected);
        });
        nc->trigger();
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    // Still the one message of the conversion: the NC tool did write grades, but sent none.
    EXPECT_EQ(ecoute.Recus, 1);
    const QStringList juin = Cotes(3, eleves);
    ASSERT_EQ(juin.size(), juinAvant.size());
    // A blank "12:5=" becomes "12:5=NC" while "12:5=14" stays as it was. Here all subjects count,
    // not just the one taught by modules.
    for (int i = 0; i < juin.size(); ++i)
        EXPECT_EQ(juin.at(i), juinAvant.at(i).endsWith(QLatin1Char('='))
                                  ? juinAvant.at(i) + QStringLiteral("NC")
                                  : juinAvant.at(i));
    // Easter was not the chosen period, so its blanks must remain blank.
    EXPECT_EQ(Cotes(2, eleves), paquesAvant);
}
