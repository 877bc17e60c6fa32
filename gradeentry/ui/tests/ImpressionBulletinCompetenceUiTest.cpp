/*
 * Prints competence report cards for fixture pupils and inspects the result without opening a
 * preview window. The fixture writes a small school, replaces the preview by a handler that counts
 * reports and pages and draws the first page, and can put the second class on another model. The
 * tests then load the year and either examine the reports and their trees directly or call
 * PrintBulletins and read what the handler recorded. Rows must be changed before the year is
 * loaded, because the year object keeps what it read. The last test covers the progress window
 * alone.
 */
#include "gradeentry/ui/ImpressionBulletinCompetence.h"

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "gradeentry/tests/EvaluationsCompetencesFixture.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "shell/Frm_InProgress.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace competencesfixture;

namespace {

// DeuxModeles inserts this id as a new model, so it must differ from kModeleCompetences and from
// the ids already in the fixture.
constexpr int kSecondModele = 321;

// A card a page: the band fills the page, with the pupil and his first
// subject lines.
QByteArray GabaritCarte(const char *titre)
{
    QString lignes;
    for (int i = 1; i <= 4; ++i) {
        // Four subject rows, 22 apart: they start at 120, 142, 164 and 186, and the last ends at
        // 206, clear of the remarks block at 230. Each piece begins with a comma because it is
        // appended to a list of views already begun.
        const int y = 120 + (i - 1) * 22;
        lignes +=
            QStringLiteral(
                R"(,{"type": "memo", "x": 0, "y": %1, "width": 220, "height": 20, "text": "[MAT%2]"},)"
                R"({"type": "memo", "x": 230, "y": %1, "width": 60, "height": 20, "text": "[MAT%2GLOB]"},)"
                R"({"type": "memo", "x": 300, "y": %1, "width": 90, "height": 20, "text": "[MAT%2TOTEVAL]"},)"
                R"({"type": "memo", "x": 400, "y": %1, "width": 60, "height": 20, "text": "[MAT%2RES]"},)"
                R"({"type": "memo", "x": 470, "y": %1, "width": 120, "height": 20, "text": "[MAT%2TOTCOMP]"})")
                .arg(y)
                .arg(i);
    }
    // Title and rows are filled in by one arg call with two values, so a percent sign inside
    // either is not taken for another placeholder. The page counts expected by the tests rest on
    // the band height of 760, which leaves no room for a second card on a page.
    const QString json =
        QStringLiteral(
            R"({"pages": [{"paper": "A4", "orientation": "portrait", "margins": 36, "bands": [)"
            R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet1", "height": 760, "views": [)"
            R"({"type": "memo", "x": 0, "y": 0, "width": 520, "height": 24, "text": "%1", "font": {"family": "Arial", "size": 14, "bold": true}},)"
            R"({"type": "memo", "x": 0, "y": 30, "width": 520, "height": 18, "text": "[NomEleve] [PrenomEleve] - [Classe]"},)"
            R"({"type": "memo", "x": 0, "y": 50, "width": 520, "height": 18, "text": "[NomPeriode] [AnneeScolaire]"},)"
            R"({"type": "memo", "x": 0, "y": 70, "width": 520, "height": 18, "text": "Absences justifiées : [ABSJUS] - non justifiées : [ABSNJUS] - retards : [RET]"},)"
            R"({"type": "memo", "x": 0, "y": 96, "width": 220, "height": 20, "text": "Discipline", "font": {"family": "Arial", "size": 10, "bold": true}},)"
            R"({"type": "memo", "x": 230, "y": 96, "width": 60, "height": 20, "text": "Ev. G."},)"
            R"({"type": "memo", "x": 300, "y": 96, "width": 90, "height": 20, "text": "N. Ev."},)"
            R"({"type": "memo", "x": 400, "y": 96, "width": 60, "height": 20, "text": "Ress."},)"
            R"({"type": "memo", "x": 470, "y": 96, "width": 120, "height": 20, "text": "Compétences"})"
            "%2,"
            R"({"type": "memo", "x": 0, "y": 230, "width": 580, "height": 80, "text": "[REMMAT]"}]}]}]})")
            .arg(QString::fromUtf8(titre), lignes);
    return json.toUtf8();
}

class ImpressionCompetenceFenetre : public ::testing::Test
{
protected:
    ImpressionCompetenceFenetre()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        c = ConstruitEcoleCompetences(3);
        // Takes the place of the preview window and records what it was given. The count of
        // reports is -1 when the document is not a composite, so a single plain report cannot be
        // mistaken for a composite of one.
        SetReportPreviewHandler([this](TReportDocument &d) {
            ++apercus;
            auto *composite = dynamic_cast<TCompositeReport *>(&d);
            rapports = composite ? int(composite->Reports().size()) : -1;
            pages = int(d.Pages().size());
            if (!d.Pages().empty()) {
                // An A4 page at 96 dots an inch is 794 by 1123 pixels, and 96 / 0.0254 gives about
                // 3780 dots a metre. The resolution is set before the painter starts, since the
                // painter takes its scale from the image.
                premiere = QImage(794, 1123, QImage::Format_RGB32);
                premiere.setDotsPerMeterX(3780); // 96 dpi
                premiere.setDotsPerMeterY(3780);
                premiere.fill(Qt::white);
                QPainter p(&premiere);
                DrawReportPage(p, d.Pages().front());
            }
            return true;
        });
    }
    ~ImpressionCompetenceFenetre() override
    {
        // The handler is global and captures this fixture, so it has to be removed before the
        // object goes; a later print would otherwise write into freed memory.
        SetReportPreviewHandler(nullptr);
        Clock::Reset();
    }

    void SetUp() override
    {
        ASSERT_FALSE(c.espace.classeB.isEmpty()) << "the fixture lacks two full classes";
    }

    // classeB's cards on a second competence model, each with its layout.
    void DeuxModeles()
    {
        ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE SET LAYOUT = ? WHERE MODELEID = ?"),
                   {GabaritCarte("Bulletin de compétences"), kModeleCompetences});
        ExecEspace(
            QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, TYPE_ENSEIGNEMENT, "
                           "LAYOUT) VALUES (?, ?, 14, 1, ?)"),
            {kSecondModele, QStringLiteral("Second modèle"), GabaritCarte("Second modèle")});
        // The second model needs period rows of its own, so those of the first are copied. The
        // first bound value stands in the select list and gives each copied row the new model id,
        // while the second picks the rows to copy.
        ExecEspace(
            QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                           "COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, "
                           "FLG_PARENT) SELECT ?, PERIODENUM, LIBELLE, COTE_TOTAL, COTE_COMPOR, "
                           "TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, FLG_PARENT FROM "
                           "BULLETIN_MODELE_PERIODE WHERE MODELEID = ?"),
            {kSecondModele, kModeleCompetences});
        // Only the second class moves to the new model; the first keeps kModeleCompetences. Pupils
        // of both classes in one print therefore need two different layouts.
        ExecEspace(QStringLiteral(
                       "UPDATE BULLETIN_CLASSE SET MODELEID = ? WHERE CODEETUDE = ? AND ANNEESCOLAIRE = ?"),
                   {kSecondModele, c.espace.classeB, kAnneeEspace});
    }

    std::unique_ptr<TEcole> Annee() const
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    std::unique_ptr<TestDataModule> env;
    TEcoleCompetences c;
    int apercus = 0;
    int rapports = 0;
    int pages = 0;
    QImage premiere;
};

TEST_F(ImpressionCompetenceFenetre, TwoModelsGiveTwoNumberedReportsInOnePreview)
{
    DeuxModeles();
    const int e2 =
        AjouteEvaluationCompetences(c, c.espace.profA, 2, 3, 20, {c.competences[0], c.competences[1]});
    RemplitResultats(c.espace.elevesA, {e2}, {c.competences[0], c.competences[1]}, QStringLiteral("14"));
    // Gives each line a value from 1 to 4 that depends on its subject: an id of 6 gives 1 + 2 = 3.
    // Different subjects can thus be told apart on the page.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE_3 = CAST(1 + MATIEREID % 4 AS VARCHAR(5)) "
                              "WHERE PERIODE_NUM = 2"));
    auto ecole = Annee();
    QList<TEleve *> eleves;
    for (int id : c.espace.elevesA)
        eleves << ecole->GetEleveById(id);
    // The pupil of the second class comes last, which fixes the order of the reports: the first
    // class's model is met first and becomes report 0.
    eleves << ecole->GetEleveById(c.espace.elevesB.at(0));

    // The builders as they are made: one per model, in the order met.
    ImpressionBulletinCompetence::TDemandeImpression d;
    d.Ecole = ecole.get();
    d.Eleves = eleves;
    d.Periode = 2;
    QWidget fenetre;
    {
        TImpressionBulletinsCompetence run(&fenetre);
        run.Construit(ImpressionBulletinCompetence::ComposeBulletins(d));
        ASSERT_EQ(run.Count(), 2);
        EXPECT_EQ(run.Modele(0)->Id, kModeleCompetences);
        EXPECT_EQ(run.Modele(1)->Id, kSecondModele);
        EXPECT_EQ(run.Arbre(0)->topLevelItemCount(), c.espace.elevesA.size());
        EXPECT_EQ(run.Arbre(1)->topLevelItemCount(), 1);
        EXPECT_FALSE(run.Arbre(0)->isVisible());
        EXPECT_EQ(run.Arbre(0)->parentWidget(), &fenetre);
        EXPECT_EQ(run.Rapport(0).Name(), QStringLiteral("Bulletin"));
        // Numbered datasets: the two reports never share one.
        EXPECT_NE(run.Rapport(0).Report().FindDataset(QStringLiteral("MasterDataSet1")), nullptr);
        // Both layouts name MasterDataSet1 in their JSON, so the 2 found here comes from the
        // numbering done while the reports are built.
        EXPECT_NE(run.Rapport(1).Report().FindDataset(QStringLiteral("MasterDataSet2")), nullptr);
        const QTreeWidgetItem *premier = run.Arbre(0)->topLevelItem(0);
        EXPECT_EQ(premier->text(0), eleves.first()->GetNomPrenom());
        EXPECT_TRUE(ReportItemFields(premier).contains(QStringLiteral("MAT1TOTEVAL=1 de 1")));
        EXPECT_TRUE(ReportItemFields(premier).contains(QStringLiteral("MAT1RES=14")));
        EXPECT_EQ(run.Composite().Reports().size(), 2);
    }
    // Freed with the run.
    EXPECT_TRUE(fenetre.findChildren<QTreeWidget *>().isEmpty());

    ScriptedMessageResponder boites; // no box expected
    // The year is loaded again and the pupil list refilled from it, because the pointers in the
    // list came from the year just replaced.
    ecole = Annee();
    eleves.clear();
    for (int id : c.espace.elevesA)
        eleves << ecole->GetEleveById(id);
    eleves << ecole->GetEleveById(c.espace.elevesB.at(0));
    EXPECT_TRUE(PrintBulletins(&fenetre, ecole.get(), eleves, 2, nullptr));
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(apercus, 1);
    EXPECT_EQ(rapports, 2);
    EXPECT_EQ(pages, eleves.size()); // a card a page
    EXPECT_TRUE(fenetre.findChildren<QTreeWidget *>().isEmpty());

    // The drawn page is also kept as a picture for a person to look at. The test requires just
    // that the page was drawn and the file is not empty; it does not compare pixels.
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/bulletin-competences-page1.png");
    ASSERT_FALSE(premiere.isNull());
    ASSERT_TRUE(premiere.save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);
}

TEST_F(ImpressionCompetenceFenetre, MissingPeriodIsNamedAfterThePreview)
{
    DeuxModeles();
    auto ecole = Annee();
    TEleve *eleve = ecole->GetEleveById(c.espace.elevesA.at(0));
    // Every card has three periods: June (4) prints nobody.
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    // With nobody to print, the call returns false and no preview opens, but the user still gets
    // one information box naming the period and the pupil.
    EXPECT_FALSE(PrintBulletins(nullptr, ecole.get(), {eleve}, 4, nullptr));
    EXPECT_EQ(apercus, 0);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().kind, MessageKind::Information);
    EXPECT_TRUE(boites.Shown().first().text.contains(QStringLiteral("pas de période 4")));
    EXPECT_TRUE(boites.Shown().first().text.contains(eleve->GetNomPrenom()));

    // The others print, the note follows the preview.
    ExecEspace(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = 3 AND BULLETINID IN "
                              "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ?)"),
               {c.espace.elevesA.at(1)});
    // Both the subject lines and the period row of period 3 are removed for the second pupil. His
    // card and his other periods stay, so he lacks this period alone.
    ExecEspace(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE PERIODE_NUM = 3 AND BULLETINID IN "
                              "(SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = ?)"),
               {c.espace.elevesA.at(1)});
    ecole = Annee();
    QList<TEleve *> eleves;
    for (int id : c.espace.elevesA)
        eleves << ecole->GetEleveById(id);
    ScriptedMessageResponder note({MessageAnswer::Ok});
    EXPECT_TRUE(PrintBulletins(nullptr, ecole.get(), eleves, 3, nullptr));
    EXPECT_EQ(apercus, 1);
    // All these pupils share one model, hence one report, with one page fewer than there are
    // pupils. A missing period leaves out its pupil without stopping the others, and the call
    // still returns true.
    EXPECT_EQ(rapports, 1);
    EXPECT_EQ(pages, eleves.size() - 1);
    ASSERT_EQ(note.Shown().size(), 1);
    EXPECT_TRUE(
        note.Shown().first().text.contains(ecole->GetEleveById(c.espace.elevesA.at(1))->GetNomPrenom()));
    EXPECT_FALSE(note.Shown().first().text.contains(eleves.first()->GetNomPrenom()));
}

TEST_F(ImpressionCompetenceFenetre, ProgressWindowComesAndGoesForOnePupil)
{
    // When the first number equals the second, no window remains: 0 of 0 opens none, 0 of 2 opens
    // one and 2 of 2 removes it.
    ShowPrintProgress(0, 0, QStringLiteral("Création du bulletin de"), QStringLiteral("X"));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFrmInProgress *>(w), nullptr);
    ShowPrintProgress(0, 2, QStringLiteral("Création du bulletin de"), QStringLiteral("A"));
    TFrmInProgress *ouverte = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TFrmInProgress *>(w))
            ouverte = p;
    ASSERT_NE(ouverte, nullptr);
    EXPECT_EQ(ouverte->windowTitle(), QStringLiteral("Impression des bulletins"));
    EXPECT_EQ(ouverte->lblText2->text(), QStringLiteral("A"));
    ShowPrintProgress(2, 2, QStringLiteral("Création du bulletin de"), QStringLiteral("C"));
    // Hidden windows are in this list too, so finding none means the progress window was
    // destroyed, not merely hidden. The pointer kept in ouverte is no longer valid here.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFrmInProgress *>(w), nullptr);
}

} // namespace
