// The internships recap docked in a logged-in user's main window on the
// fixture school: the two tabs and three views, the planning list and the
// class sections printed, the refusal without ticked class, and the
// workbook of the year's by-employer view.

#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/DonneesRapport.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "internships/ui/Frm_RecapitulatifStage.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <zip.h>

namespace {

// The recap is tested inside a real main window, opened for a logged-in user and docked through
// its toolbar command. The fixture stores five internships whose dates and school years differ, so
// that the running tab and the year tab each list four, but not the same four. The clock is fixed
// before anything is built, since it decides which internships are running. Tests switch tabs and
// views by clicking, then read the trees, send the print request or export a workbook. Ouvre must
// come first in each test, because the form and the main window exist only after it.
constexpr int kRwAnnee = 2025;

TDateTime RwJour(int a, int m, int j)
{
    return TDateTime::EncodeDate(a, m, j);
}

// Used as the first base class, so schemas and clock are set before any member of the fixture is
// built, and the clock is reset only after they are all destroyed.
struct RwSchemas
{
    RwSchemas()
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        // The clock stands at 15 January 2026. An internship ended on 20 December 2025 is over,
        // while one that runs to 28 February 2026 is still under way.
        Clock::SetFixed(TDateTime::EncodeDateTime(kRwAnnee + 1, 1, 15, 10, 0, 0));
    }
    ~RwSchemas() { Clock::Reset(); }
};

// The sheet's rows (row 1 the headings) by number of filled cells.
int RwLignesClasseur(const QString &chemin)
{
    // The workbook is a zip archive, and the rows are counted as tags in the first sheet's XML.
    // The headings count too, so four internships give 5.
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(chemin).constData(), ZIP_RDONLY, &err);
    if (!z)
        return -1;
    zip_stat_t st;
    // Stays -1 when the sheet is not in the archive, so a missing sheet cannot pass for an empty
    // one.
    int lignes = -1;
    if (zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
        zip_file_t *f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
        // zip_stat gives the uncompressed size, so the buffer holds the whole sheet.
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        // The space after "<row" keeps longer tag names that begin the same way out of the count.
        lignes = int(data.count("<row "));
    }
    zip_close(z);
    return lignes;
}

// Two minors of two classes at the garage (one also at the bakery, ended
// before today), the adult at the bakery; an internship of last year still
// running.
class FenetreRecapStages : private RwSchemas, public ::testing::Test
{
protected:
    FenetreRecapStages()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.year = kRwAnnee});
        // The employers and the contact person are stored before any internship, because Stage
        // looks them up by these ids.
        ExecSql(QStringLiteral(
            "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, RUE, NUMERO, CODE_POSTAL, LOCALITE, NOMBRE_SALARIE, "
            "PARENT_ID, FLG_TEMPORAIRE) VALUES (1, 'Garage Dupont', 'Chaussée de Louvain', '212', '5000', "
            "'Namur', "
            "0, 0, 0), (2, 'Boulangerie Henrard', 'Rue Neuve', '4', '4000', 'Liège', 0, 0, 0)"));
        ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM, "
                               "TELEPHONE) VALUES (12, 1, 'Lambert', 'Anne', '081 22 33 45')"));
        TEcole ecole(QStringLiteral("0"), kRwAnnee, QString(), false, TDateTime(), std::nullopt, false);
        // The first suitable pupil becomes a, and the next one from another class becomes b. If
        // the second suitable pupil shares a's class, he is passed over and the search goes on.
        for (int id : school.studentIds) {
            TEleve *e = ecole.GetEleveById(id);
            // Pupils without a class, the known adult, anyone of age at the fixed date and classes
            // without a "G" in their label are left out.
            if (!e || !e->Classe || id == school.adultId || IsAdult(e->NAISSANCE_DATE, Clock::Today()) ||
                !e->Classe->GetLibelle().contains(QLatin1Char('G')))
                continue;
            if (!a)
                a = id;
            else if (!b && e->Classe != ecole.GetEleveById(a)->Classe)
                b = id;
        }
        classeA = ecole.GetEleveById(a)->Classe->GetLibelle();
        classeB = ecole.GetEleveById(b)->Classe->GetLibelle();
        Stage(a, 1, RwJour(2025, 9, 1), RwJour(2026, 6, 30), true);
        // Ended before the fixed date: it is missing from the running tab but counts in the year
        // tab.
        Stage(a, 2, RwJour(2025, 9, 1), RwJour(2025, 12, 20), false);
        Stage(b, 1, RwJour(2025, 10, 1), RwJour(2026, 5, 31), false);
        Stage(school.adultId, 2, RwJour(2025, 9, 15), RwJour(2026, 6, 30), false);
        const int ancien = Stage(b, 2, RwJour(2024, 9, 1), RwJour(2026, 2, 28), false);
        // Stage always saves under the current school year, so this one is moved to the year
        // before by SQL, using the id it returned.
        ExecSql(QStringLiteral("UPDATE STAGE SET ANNEE_SCOLAIRE = %1 WHERE STAGE_ID = %2")
                    .arg(kRwAnnee - 1)
                    .arg(ancien));
    }

    ~FenetreRecapStages() override
    {
        SetReportPreviewHandler(nullptr);
        SetOuvreurFichier({});
        // The window is closed before its commands are unregistered. Left to the member
        // destructors, it would go only after this body had finished.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnRechercheLieuStage"));
        UnregisterModuleCommand(QStringLiteral("btnRecapitulatifStages"));
    }

    // Saves one internship through the model and returns its id. The employers are declared before
    // the internships so that they outlive the list that points to them.
    int Stage(int eleveId, int employeurId, TDateTime debut, TDateTime fin, bool tuteur)
    {
        TEmployeurs employeurs;
        TStages stages(eleveId, kRwAnnee, &employeurs);
        auto *s = new TStage;
        s->Employeur = employeurs.FindById(employeurId);
        s->DATE_DEBUT = debut;
        s->DATE_FIN = fin;
        s->PROF_ID = school.teacherIds.at(0);
        // Contact 12 belongs to employer 1, so a tutor may be asked for only with that employer.
        if (tuteur)
            s->Tuteur = s->Employeur->GetResponsables()->FindById(12);
        stages.Add(s);
        EXPECT_TRUE(stages.Save());
        return s->Id;
    }

    // Logged in on the "Stage" tab, docked through its command.
    void Ouvre()
    {
        // The commands are installed before the main window is opened, so that its toolbar
        // contains them.
        InstallRechercheRecapStagesCommands();
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Stage")), QSize(1300, 850));
        QAction *recherche = main->barModule->findChild<QAction *>(QStringLiteral("btnRechercheLieuStage"));
        ASSERT_NE(recherche, nullptr);
        EXPECT_EQ(recherche->text(), QStringLiteral("Rechercher un lieu de stage"));
        QAction *recap = main->barModule->findChild<QAction *>(QStringLiteral("btnRecapitulatifStages"));
        ASSERT_NE(recap, nullptr);
        EXPECT_EQ(recap->text(), QStringLiteral("Récapitulatif des stages"));
        recap->trigger();
        QCoreApplication::processEvents();
        form = qobject_cast<TFrmRecapitulatifStage *>(main->DockedForm());
        // A different docked form makes the cast null. The ASSERT leaves Ouvre only, not the test
        // that called it.
        ASSERT_NE(form, nullptr);
    }

    // Children follow their parent with two leading spaces, so one list shows the whole tree and
    // the groups can be picked out by their first character.
    QStringList Colonne0(const QTreeWidget *g) const
    {
        QStringList r;
        for (int i = 0; i < g->topLevelItemCount(); ++i) {
            r << g->topLevelItem(i)->text(0);
            for (int j = 0; j < g->topLevelItem(i)->childCount(); ++j)
                r << QStringLiteral("  ") + g->topLevelItem(i)->child(j)->text(0);
        }
        return r;
    }

    // Reads the main window's year object, so it works only after Ouvre.
    QString Nom(int id) const
    {
        const TEleve *e = main->Ecole()->GetEleveById(id);
        return e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM;
    }

    // The pages of what the print request previews; -1 when nothing was.
    std::pair<int, QStringList> Imprime()
    {
        // Starts at -1 so that "no preview at all" differs from a preview without pages.
        int pages = -1;
        QStringList textes;
        SetReportPreviewHandler([&](TReportDocument &d) {
            pages = int(d.Pages().size());
            for (const auto &p : d.Pages())
                textes << p.Texts();
            return true;
        });
        TWindowMessage impression(MSG_IMPRESSION);
        // sendEvent returns once the event has been handled, so the page count and texts are ready
        // on the next line.
        QCoreApplication::sendEvent(form, &impression);
        // The handler refers to locals of this method and must be gone before they are.
        SetReportPreviewHandler(nullptr);
        return {pages, textes};
    }

    QTreeWidgetItem *Classe(QTreeWidget *g, const QString &libelle)
    {
        for (int i = 0; i < g->topLevelItemCount(); ++i)
            if (g->topLevelItem(i)->text(0) == libelle)
                return g->topLevelItem(i);
        ADD_FAILURE() << libelle.toStdString();
        return nullptr;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    // A plain pointer to the form docked in main, which must not be used once main is reset.
    TFrmRecapitulatifStage *form = nullptr;
    int a = 0, b = 0;
    QString classeA, classeB;
};

} // namespace

// Shown on the running tab by pupil with its planning list; the year tab
// and the two other views list the lines their way.
TEST_F(FenetreRecapStages, TheTabsAndViewsListTheInternships)
{
    Ouvre();
    EXPECT_EQ(form->PgStage->currentIndex(), 0);
    EXPECT_EQ(form->Vue(), TVueStages::Eleve);
    // Running: a's garage, b's garage and last year's bakery, the adult.
    QStringList attendus = {Nom(a), Nom(b), Nom(b), Nom(school.adultId)};
    // Sorted without regard to case, to match the order the view shows.
    attendus.sort(Qt::CaseInsensitive);
    EXPECT_EQ(Colonne0(form->lstStage), attendus);
    EXPECT_EQ(form->LstPrint->topLevelItemCount(), 4);
    EXPECT_FALSE(form->sbtnSelectAll->isVisible());

    form->PgStage->setCurrentIndex(1);
    EXPECT_EQ(form->Onglet(), TOngletStages::Annee);
    // The year: a's two internships, b's, the adult's.
    QStringList annee = {Nom(a), Nom(a), Nom(b), Nom(school.adultId)};
    annee.sort(Qt::CaseInsensitive);
    // The year tab keeps a's finished internship and leaves out the one moved to last year, the
    // reverse of the running tab.
    EXPECT_EQ(Colonne0(form->tvStageAnnee), annee);

    form->sbtnClasse->click();
    EXPECT_EQ(form->tvStageAnnee->headerItem()->text(0), QStringLiteral("Classe - Nom de l'élève"));
    EXPECT_TRUE(form->tvStageAnnee->isColumnHidden(1));
    EXPECT_TRUE(form->btnAllCheck->isVisibleTo(form));
    EXPECT_NE(Classe(form->tvStageAnnee, classeA), nullptr);
    EXPECT_EQ(form->LstPrint->topLevelItemCount(), form->tvStageAnnee->topLevelItemCount());

    form->sbtnEmployeur->click();
    EXPECT_EQ(form->tvStageAnnee->headerItem()->text(0), QStringLiteral("Employeurs - Nom de l'élève"));
    EXPECT_TRUE(form->tvStageAnnee->isColumnHidden(2));
    // isVisibleTo asks whether the button would show if the form did, so the answer does not
    // depend on the state of the windows above it.
    EXPECT_FALSE(form->btnAllCheck->isVisibleTo(form));
    // Keeps the entries that do not start with a space, which are the employers; the indented
    // pupils drop out.
    const QStringList groupes =
        Colonne0(form->tvStageAnnee).filter(QRegularExpression(QStringLiteral("^[^ ]")));
    EXPECT_EQ(groupes, (QStringList{QStringLiteral("Boulangerie Henrard"), QStringLiteral("Garage Dupont")}));
}

// By pupil the flat planning list; by class a section per ticked class, a
// warning without; by employer nothing.
TEST_F(FenetreRecapStages, ThePrintRequestFollowsTheView)
{
    Ouvre();
    auto [pages, textes] = Imprime();
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(textes.contains(QStringLiteral("Planification des stages en entreprise")));
    EXPECT_TRUE(textes.join('|').contains(Nom(a)));
    // The contact person set as tutor on a's internship at the garage.
    EXPECT_TRUE(textes.join('|').contains(QStringLiteral("Lambert")));

    form->sbtnClasse->click();
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Nothing is ticked yet: the warning appears and the preview is never reached.
        EXPECT_EQ(Imprime().first, -1);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral(
                      "Veuillez cocher une ou plusieurs classes dans la liste des élèves trié par classe."));
    }
    form->sbtnSelectAll->click();
    Classe(form->lstStage, classeA)->setCheckState(0, Qt::Checked);
    Classe(form->lstStage, classeB)->setCheckState(0, Qt::Checked);
    std::tie(pages, textes) = Imprime();
    // At least one page for each of the two ticked classes; a section may take more.
    EXPECT_GE(pages, 2);
    const QString tout = textes.join('|');
    for (const QString &c : {classeA, classeB})
        EXPECT_TRUE(tout.contains(c)) << c.toStdString();
    EXPECT_TRUE(tout.contains(QStringLiteral("Maître de stage")));

    form->sbtnEmployeur->click();
    EXPECT_EQ(Imprime().first, -1);
}

// The year's by-employer view exports the year's internships again, one
// row each; the workbook is opened from the private folder.
TEST_F(FenetreRecapStages, TheByEmployerExportRebuildsTheYearsList)
{
    Ouvre();
    QStringList ouverts;
    // Records the path instead of starting a program on the workbook. It refers to a local list,
    // and the fixture's destructor removes it.
    SetOuvreurFichier([&](const QString &chemin) {
        ouverts << chemin;
        return true;
    });
    form->PgStage->setCurrentIndex(1);
    form->sbtnEmployeur->click();
    form->btnExcel->click();
    ASSERT_EQ(ouverts.size(), 1);
    // The headings plus four internships: two for a, one for b and one for the adult.
    EXPECT_EQ(RwLignesClasseur(ouverts[0]), 1 + 4);
    QFile::remove(ouverts[0]);

    form->PgStage->setCurrentIndex(0);
    form->btnExcel->click();
    ASSERT_EQ(ouverts.size(), 2);
    // Also four, but a different four: a's and b's at the garage, b's from last year at the
    // bakery, and the adult's.
    EXPECT_EQ(RwLignesClasseur(ouverts[1]), 1 + 4);
    QFile::remove(ouverts[1]);
}

// Saves a picture of the by-class view; it fails only if the form cannot be opened or the image
// cannot be written.
TEST_F(FenetreRecapStages, Screenshot)
{
    Ouvre();
    form->sbtnClasse->click();
    QCoreApplication::processEvents();
    // The folder is created first, because saving an image does not create it. The macro must be a
    // string literal, as it is joined to the file name at compile time.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmRecapitulatifStage.png")));
}
