// The deliberation documents as the report builders walk them, and the
// window's dispatcher: the minutes' preview of a fixture class, the lists,
// and the warnings of a selection that gives nothing to print.

#include "reportcard/tests/DeliberationFixture.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "documents/ReportFields.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/DocumentsDeliberation.h"
#include "reportcard/ModelesDeliberation.h"
#include "reportcard/ProcesVerbal.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "reportcard/ui/ImpressionDeliberation.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/WindowMessages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include "core/base/tests/TestCases.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <memory>

namespace {

// Shared ground of the tests below. The constructor builds a 2024 school year of fixture pupils in
// a test data module and a TEcole over it; each test then asks Eleve for a pupil by his role and
// takes the class from him. contexte and the windows hold ecole only as a bare pointer, so the
// school must outlive whatever a test creates.
class DocumentsDeliberationFenetre : public ::testing::Test
{
protected:
    static constexpr int kAnnee = 2024;

    // sauve copies GlobalParams in the initializer list, before the body overwrites its fields, so
    // the destructor can put the global back for the tests that run next.
    DocumentsDeliberationFenetre() : sauve(GlobalParams)
    {
        // The schemas are registered before the data module is created, and the fixture is built
        // only once the module exists. Keep this order when adding a schema.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        fixture = BuildDeliberationFixture(kAnnee);
        // kAnnee names the school year by its first half, so 27 June 2025 falls at the end of year
        // 2024. A fixed clock gives the same date at every run.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 6, 27, 10, 0, 0));
        GlobalParams.ANNEE = kAnnee;
        GlobalParams.SRCINFELEV = QStringLiteral("QUIO");
        GlobalParams.NOM_OFFIC = QStringLiteral("Athénée royal de Test");
        GlobalParams.PV_EDUC = false;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        contexte.Ecole = ecole.get();
    }
    ~DocumentsDeliberationFenetre() override
    {
        // The hook is a global that outlives the test, while the lambdas put in it capture the
        // test's local variables by reference. Left in place, it would point at dead variables in
        // the next test that shows a preview.
        TForm2::CrochetAffichage() = nullptr;
        ecole.reset();
        GlobalParams = sauve;
        Clock::Reset();
    }
    // The role, such as "3G.ajourne", is turned into the id the fixture gave that pupil. It must
    // be a role of the fixture, as the callers use the result without testing it for null.
    TEleve *Eleve(const char *role) const { return ecole->GetEleveById(fixture.Id(QString::fromUtf8(role))); }
    // The ids go out as text, the form in which the wizard's message carries its ClassStudents.
    QStringList IdsClasse(const TClasse *classe) const
    {
        QStringList r;
        for (int i = 0; i < classe->NbEleves(); ++i)
            r << QString::number(classe->GetEleve(i)->ELEVE_ID);
        return r;
    }
    QList<TEleve *> ElevesDe(const TClasse *classe) const
    {
        QList<TEleve *> r;
        for (int i = 0; i < classe->NbEleves(); ++i)
            r << classe->GetEleve(i);
        return r;
    }

    // Members are destroyed from the last to the first, so ecole would go before env even without
    // the destructor's explicit reset. Keep env declared above ecole.
    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    DeliberationFixtureResult fixture;
    std::unique_ptr<TEcole> ecole;
    TContexteDocuments contexte;
};

// "band#record: values" of the steps of one band.
QStringList EtapesDelibTest(TReportWalk &walk, const QString &bande, const QString &champ)
{
    QStringList r;
    // The values come in the order of the walk, so comparing two lists also checks the order of
    // the lines. A blank line counts as an empty string and is not dropped.
    for (const TReportWalkStep &s : walk.StepsOf(bande))
        r << s.Value(champ);
    return r;
}

TEST_F(DocumentsDeliberationFenetre, TheMinutesWalkTheSheetThenEachSectionAndItsPupils)
{
    // Any pupil of the class would do to reach it; the whole class is then handed over as the
    // selection.
    TClasse *classe = Eleve("3G.ajourne")->Classe;
    TImpressionDeliberation run;
    // Each document becomes a report of its own in the run: index 0 is the council sheet, index 1
    // the minutes. The composite then joins both under one title.
    for (const TDocumentDeliberation &d : PrintProcesVerbal(contexte, {classe}, ElevesDe(classe)))
        run.Ajoute(d);
    ASSERT_EQ(run.Count(), 2);
    TCompositeReport &composite = run.Composite(QStringLiteral("Procès verbal de délibération"));
    // Prepare comes before the walks and the pages are read, and it is asserted because the checks
    // below would mean nothing after a failure.
    ASSERT_TRUE(composite.Prepare()) << composite.ErrorText().toStdString();
    EXPECT_EQ(composite.Title(), QStringLiteral("Procès verbal de délibération"));

    // Numbered builders: the second report's datasets carry its number.
    ASSERT_NE(run.Report(1).FindDataset(QStringLiteral("MasterDataSet2")), nullptr);
    EXPECT_EQ(run.Report(0).FindDataset(QStringLiteral("MasterDataSet2")), nullptr);

    // The council sheet of a class without teachers: one empty teacher line.
    EXPECT_EQ(EtapesDelibTest(run.Walk(0), QStringLiteral("MasterData1"), QStringLiteral("NomProfesseur")),
              QStringList{QString()});

    // The minutes: the class, its sections numbered, the pupils or an empty line.
    TReportWalk &pv = run.Walk(1);
    EXPECT_EQ(EtapesDelibTest(pv, QStringLiteral("MasterData1"), QStringLiteral("NomClasse")),
              QStringList{classe->GetLibelle()});
    EXPECT_EQ(EtapesDelibTest(pv, QStringLiteral("DetailData1"), QStringLiteral("Position")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(EtapesDelibTest(pv, QStringLiteral("DetailData1"), QStringLiteral("Section")),
              (QStringList{QStringLiteral("réussi"), QStringLiteral("refuse")}));
    // The list runs through both sections without marking where one ends. The postponed pupil used
    // to find the class has no name in it, and the names are printed in capitals.
    const QStringList noms = EtapesDelibTest(pv, QStringLiteral("SubdetailData1"), QStringLiteral("Nom"));
    EXPECT_EQ(noms, (QStringList{Eleve("3G.admis")->NOM.toUpper(), Eleve("3G.quitte")->NOM.toUpper(),
                                 Eleve("3G.refuse")->NOM.toUpper()}));
    // The first report's pages, then the second's.
    EXPECT_EQ(int(composite.Pages().size()),
              int(run.Report(0).Pages().size() + run.Report(1).Pages().size()));
    // The engine writes the whole run as one PDF.
    QTemporaryDir dossier;
    // The directory and the PDF in it are removed when dossier goes out of scope.
    ASSERT_TRUE(dossier.isValid());
    const QString pdf = dossier.filePath(QStringLiteral("proces_verbal.pdf"));
    ASSERT_TRUE(composite.ExportPdf(pdf)) << composite.ErrorText().toStdString();
    QFile fichier(pdf);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    // Five bytes are read but four are compared, so the check does not depend on what follows
    // "%PDF".
    EXPECT_TRUE(fichier.read(5).startsWith("%PDF"));
}

TEST_F(DocumentsDeliberationFenetre, AnEmptySectionPrintsOneBlankLine)
{
    TClasse *classe = Eleve("3G.ajourne")->Classe;
    TImpressionDeliberation run;
    // The class is given but no pupils. Both sections must still print, each with one blank line,
    // hence two empty names and not an empty list.
    run.Ajoute(PrintPVClasse(contexte, *classe, {}));
    ASSERT_TRUE(run.Report(0).Prepare()) << run.Report(0).ErrorText().toStdString();
    EXPECT_EQ(EtapesDelibTest(run.Walk(0), QStringLiteral("SubdetailData1"), QStringLiteral("Nom")),
              (QStringList{QString(), QString()}));
    EXPECT_EQ(EtapesDelibTest(run.Walk(0), QStringLiteral("DetailData1"), QStringLiteral("Section")),
              (QStringList{QStringLiteral("réussi"), QStringLiteral("refuse")}));
}

TEST_F(DocumentsDeliberationFenetre, ResultsListWalksEachClassAndItsPupils)
{
    TClasse *classe = Eleve("3G.ajourne")->Classe;
    // The tree is built apart from the run so that the test can compare the printed lines with the
    // number of lines in the data.
    const TReportDataTree arbre = BuildListeResultats(contexte, {classe}, ElevesDe(classe));
    TImpressionDeliberation run;
    TNewRapport &r =
        run.Ajoute(QStringLiteral("Test"), TFrmBulletinDocument::Modele(QStringLiteral("Resultat")), arbre);
    ASSERT_TRUE(r.Report().Prepare()) << r.Report().ErrorText().toStdString();
    EXPECT_EQ(EtapesDelibTest(r.Walk(), QStringLiteral("Classe"), QStringLiteral("Orientation")),
              QStringList{classe->GetLibelle()});
    const QStringList resultats =
        EtapesDelibTest(r.Walk(), QStringLiteral("Eleve"), QStringLiteral("Resultat"));
    // The expected count is read from the tree's first node, the only class here, so a pupil added
    // to the fixture does not break the check.
    EXPECT_EQ(resultats.size(), arbre.Node(0).LineCount());
    // The detail of the postponed pupil prints under his line.
    QStringList details = EtapesDelibTest(r.Walk(), QStringLiteral("Detail"), QStringLiteral("ResAjour"));
    // Detail steps without a text give empty strings; they are taken out so that only the filled
    // details are counted.
    details.removeAll(QString());
    EXPECT_EQ(details.size(), 2); // the postponed pupil and the AOB one
}

TEST_F(DocumentsDeliberationFenetre, EveryDeliberationTemplateLoads)
{
    for (const QString &nom : NomsModelesDeliberation()) {
        SCOPED_TRACE(nom.toStdString());
        // A new report for each template, so nothing loaded by one can help the next. The trace
        // names the template that failed.
        TReport r(nom);
        EXPECT_TRUE(r.LoadFromBytes(TFrmBulletinDocument::Modele(nom), nom));
    }
}

TEST_F(DocumentsDeliberationFenetre, TheDispatcherShowsTheMinutesInOnePreview)
{
    TClasse *classe = Eleve("3G.ajourne")->Classe;
    TFrmBulletinEleve f;
    f.Ecole = ecole.get();
    f.ModeDeliberation = true;
    f.SessionCourante = 1;
    int montre = 0;
    int pages = 0;
    // Only the first preview is really shown and captured. The later ones, for the wizard's
    // message and the five lists, are just counted.
    bool capture = true;
    // The hook stands in for the modal display: it inspects the window and returns Rejected, so no
    // one has to close it. montre counts the windows and pages keeps the size of the last one.
    TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
        ++montre;
        // A window without a preview gives -1, which fails the page checks below instead of
        // crashing here.
        pages = apercu.Apercu() ? apercu.Apercu()->PageCount() : -1;
        EXPECT_EQ(apercu.frPreview1->currentWidget(), apercu.Apercu());
        if (!capture)
            return int(QDialog::Rejected);
        capture = false;
        apercu.resize(1000, 800);
        apercu.show();
        // The minutes proper follow the council sheet.
        apercu.btnPageSuivante->click();
        ouverturebulletin::CaptureEcran(apercu, QStringLiteral("apercu_proces_verbal"));
        return int(QDialog::Rejected);
    };
    ScriptedMessageResponder boites; // any box fails the test
    TPrintChoiceMessage choix;
    // The class is chosen by its key, with a null object beside it; the ids of its pupils travel
    // separately in ClassStudents.
    choix.Selection << qMakePair(classe->CleClasse, static_cast<TBaseObject *>(nullptr));
    choix.ClassStudents = IdsClasse(classe);
    f.PrintAnnexes(choix, 2);
    EXPECT_EQ(montre, 1);
    EXPECT_GE(pages, 2);
    // The wizard's choice in the deliberation view reaches the same print.
    choix.ReportIndex = 2;
    // sendEvent handles the message before it returns, so montre can be read on the next line. It
    // also leaves ownership with the caller, which lets choix live on the stack and be used again.
    QCoreApplication::sendEvent(&f, &choix);
    EXPECT_EQ(montre, 2);

    // The teachers and results lists of the class.
    for (int index : {7, 8, 9, 10, 11}) {
        SCOPED_TRACE(index);
        // The count starts again for each list, so exactly one window per index is required, and
        // that one window has also set pages anew.
        montre = 0;
        f.PrintAnnexes(choix, index);
        EXPECT_EQ(montre, 1);
        EXPECT_GE(pages, 1);
    }
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(DocumentsDeliberationFenetre, ASelectionThatGivesNothingToPrintSaysSo)
{
    TFrmBulletinEleve f;
    f.Ecole = ecole.get();
    f.ModeDeliberation = true;
    int montre = 0;
    // The hook only counts here; the count must still be 0 at the end, as a warning takes the
    // place of the preview.
    TForm2::CrochetAffichage() = [&](TForm2 &) {
        ++montre;
        return int(QDialog::Rejected);
    };
    // With nothing selected, indexes 2, 8 and 15 ask for a class, while index 0 reports that no
    // pupil was found. Index 8 comes twice: once a pupil is selected, its warning changes from the
    // first text to the second.
    const struct
    {
        int index;
        bool eleve;
        const char *message;
    } cas[] = {
        {2, false, "Veuillez sélectionner une ou plusieurs classes"},
        {8, false, "Veuillez sélectionner une ou plusieurs classes"},
        {15, false, "Veuillez sélectionner une ou plusieurs classes"},
        {0, false, "Aucun élève concerné n'a été trouvé"},
        // A pupil of the September session has no June result.
        {8, true, "Aucun élève concerné n'a été trouvé"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.index);
        // A new responder for each case, with one answer ready, so the boxes counted belong to
        // this case alone.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        TPrintChoiceMessage choix;
        if (c.eleve)
            choix.Students << QString::number(fixture.Id(QStringLiteral("4G.admisSeptembre")));
        f.PrintAnnexes(choix, c.index);
        // Asserted, not expected, because the next lines read the first box.
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
        EXPECT_EQ(boites.Shown().at(0).text, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(montre, 0);
}

} // namespace
