// The student-file window: a file with errors and warnings drawn in its
// colours, the anomaly page and report, the "Mode 2 années" switch, refused
// files, and a transfer run from the window with its dialogs.

#include "statistics/ui/Frm_Siel.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/WindowMessages.h"
#include "statistics/SielImport.h"
#include "statistics/tests/SielFixture.h"
#include "students/ui/FrmEntree.h"
#include "students/ui/FrmSortie.h"
#include "students/ui/Frm_ComparePreInscription.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

using namespace siel_test;

namespace {

// Builds student files in a temporary folder, feeds them to the SIEL window and checks what the
// window shows and what reaches the database. A fixture prepares a demo school for 2024, known
// settings and a fixed clock. A test then writes a file, lets the window read it and, in the last
// two tests, runs the transfer. Message boxes and modal dialogs would wait for a user, so scoped
// responders and handlers answer them and record what they saw. They must be alive while the
// window call runs.
constexpr int kFsAnnee = 2024;
const TSourceSiel kFsOrd = TSourceSiel::Ordinaire;

// Answers every box: OK, or the answer `oui` gives to a question; keeps them.
class FsReponses : public ScopedMessageResponder
{
public:
    // Without a predicate each question gets Yes. The tests below use this form, so the window is
    // never held back by a question.
    explicit FsReponses(std::function<bool(const QString &)> oui = {}) : m_oui(std::move(oui)) {}
    // The box is recorded before it is answered, so Vues keeps the order of display and its size
    // is the number of boxes shown.
    MessageAnswer Answer(const MessageRequest &box) override
    {
        Vues << box;
        if (box.buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        // The || binds tighter than ?:, so an empty predicate gives Yes without being called.
        // Calling an empty std::function would throw.
        return !m_oui || m_oui(box.text) ? MessageAnswer::Yes : MessageAnswer::No;
    }
    QList<MessageRequest> Vues;

private:
    std::function<bool(const QString &)> m_oui;
};

class FenetreSiel : public ::testing::Test
{
protected:
    // The order matters: the global parameters are saved before anything changes them, the schema
    // is registered before the data module exists, and the school, countries and settings are then
    // written through that module.
    FenetreSiel()
    {
        avant = GlobalParams;
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 30, .year = kFsAnnee});
        // France has no second label on purpose, so both a filled and a NULL LIBELLE_PAYS2 are
        // present. "France" is also the country written into the warning row of FichierAnomalies.
        DataModule1->DBItm->Execute(QStringLiteral(
            "INSERT INTO LISTE_PAYS (CODE_PAYS, LIBELLE_PAYS, LIBELLE_PAYS2) VALUES ('BE', 'Belgique', "
            "'België'), ('FR', 'France', NULL)"));
        // The settings are written out so that each test starts from the same ones. For example
        // NOCHK_GRIL at "0" is why the two-year switch first reads "Désactivé". The first
        // std::pair fixes the element type and the braced entries after it convert to it. ANNEE
        // must stay equal to kFsAnnee.
        for (const auto &[code, valeur] :
             {std::pair{"SRCINFELEV", "Siel (ordinaire)"}, {"ANNEE", "2024"}, {"IMPLANTA", ""},
              {"NOCHK_GRIL", "0"}, {"FOND_SPEC", "0"}, {"PRJ_SPES", "0"}, {"PRJ_INSCRI", "0"},
              {"MULTI_SIEL", "0"}, {"MULTISIEL2", "0"}})
            DataModule1->SetParameter(QLatin1String(code), QString::fromUtf8(valeur));
        // 5 September lies before the tenth, the day from which a class change asks for its date.
        // The class-change test moves the clock to the 15th itself.
        Clock::SetFixed(TDateTime::EncodeDateTime(kFsAnnee, 9, 5, 10, 0, 0));
    }
    // The preview handler installed by a test captures that test's local variables by reference,
    // so it must be removed once the test body has ended. The clock and the parameters are global
    // too and would otherwise leak into the next test.
    ~FenetreSiel() override
    {
        SetReportPreviewHandler(nullptr);
        Clock::Reset();
        GlobalParams = avant;
    }

    // The list and the school level are given before the window is shown. It has to be shown,
    // because isVisible() is false for a child of a hidden window and the visibility checks would
    // then prove nothing.
    std::unique_ptr<TFrmSiel> Fenetre(bool fondamental = false)
    {
        auto w = std::make_unique<TFrmSiel>();
        w->SetStudentList({}, fondamental);
        w->resize(1100, 650);
        w->show();
        return w;
    }

    // Chosen through the window's own file dialog.
    bool Ouvre(TFrmSiel &w, const QString &chemin)
    {
        // The handler lives only for this call. It accepts the file dialog with the wanted path
        // and rejects other dialogs, so an unexpected one cannot block the test.
        ScopedModalHandler choix([&](QDialog &d) {
            auto *f = qobject_cast<QFileDialog *>(&d);
            if (!f)
                return int(QDialog::Rejected);
            f->selectFile(chemin);
            return int(QDialog::Accepted);
        });
        return w.OpenFile();
    }

    // Twenty-four pupils: two errors (rows 3 and 5), one warning (row 7).
    QString FichierAnomalies(const QString &nom = QStringLiteral("siel.csv"))
    {
        // Row numbers start at 0 while the generated names start at 1: row 3 is "Elève4", row 5
        // "Elève6" and row 7 "Elève8". The expected texts in the tests depend on this shift.
        auto lignes = ElevesValides(kFsOrd, kFsAnnee, 24);
        lignes[3][PositionDe(TChampSiel::SousClasse, kFsOrd)].clear();
        lignes[5][PositionDe(TChampSiel::CodePostal, kFsOrd)] = QStringLiteral("B-1000");
        // Both edits touch the same row but give a single warning, about the locality. The row is
        // still accepted, unlike rows 3 and 5.
        lignes[7][PositionDe(TChampSiel::Localite, kFsOrd)].clear();
        lignes[7][PositionDe(TChampSiel::CodePays, kFsOrd)] = QStringLiteral("France");
        return EcritFichier(dir, nom, ContenuFichier(kFsOrd, lignes));
    }

    // The year's secondary pupils with their open study row.
    struct Present
    {
        int id;
        QString matricule, nom, prenom, classe, lettre, grille, site;
        TDateTime naissance;
    };
    // Only pupils of the secondary site with a registration number and no exit date are returned.
    // The order by ELEVE_ID keeps indexes such as presents[3] stable, and the tests use these
    // indexes to give each pupil a role.
    QList<Present> Presents() const
    {
        QList<Present> presents;
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT E.ELEVE_ID, E.MATRICULE, E.NOM, E.PRENOM, E.NAISSANCE_DATE, T.CLASSE_CODE, T.SOUS_CLASSE, "
            "T.GRILLE_CODE, T.CODE_IMPLANTATION FROM ELEVES E JOIN ETUDES T ON T.ELEVE_ID = E.ELEVE_ID WHERE "
            "T.ANNEE_SCOLAIRE = :iAnnee AND T.DATE_SORTIE IS NULL AND E.MATRICULE IS NOT NULL AND "
            "T.CODE_IMPLANTATION = :sSite ORDER BY E.ELEVE_ID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kFsAnnee);
        q.ParamByName(QStringLiteral("sSite")).SetAsString(school.secondarySite);
        q.Open();
        for (; !q.Eof(); q.Next())
            presents << Present{q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(),
                                q.FieldByName(QStringLiteral("MATRICULE")).AsString(),
                                q.FieldByName(QStringLiteral("NOM")).AsString(),
                                q.FieldByName(QStringLiteral("PRENOM")).AsString(),
                                q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString(),
                                q.FieldByName(QStringLiteral("SOUS_CLASSE")).AsString(),
                                q.FieldByName(QStringLiteral("GRILLE_CODE")).AsString(),
                                q.FieldByName(QStringLiteral("CODE_IMPLANTATION")).AsString(),
                                q.FieldByName(QStringLiteral("NAISSANCE_DATE")).AsDateTime()};
        return presents;
    }

    // The file's row of a pupil of the database.
    static QStringList LigneDe(const Present &p, int n)
    {
        // Starts from a complete valid pupil so that the fields not set here pass the checks, then
        // overwrites identity and studies with the database values. Callers pass a different n for
        // each row to keep the generated fields apart.
        Eleve e = EleveValide(kFsOrd, kFsAnnee, n);
        e[TChampSiel::Matricule] = p.matricule;
        e[TChampSiel::Nom] = p.nom;
        e[TChampSiel::Prenom] = p.prenom;
        // The file carries dates as day/month/year text, so the stored date is converted. Another
        // format would no longer agree with the database.
        e[TChampSiel::NaissanceDate] = p.naissance.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
        e[TChampSiel::ClasseCode] = p.classe;
        e[TChampSiel::SousClasse] = p.lettre;
        e[TChampSiel::GrilleCode] = p.grille;
        e[TChampSiel::CodeImplantation] = p.site;
        return CellulesEleve(kFsOrd, e);
    }

    // Copy of the global parameters as they were before the fixture, put back by the destructor.
    TQuioGlobalParams avant;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // The folder and the files written into it are deleted with the fixture, so a path must not be
    // kept beyond the test.
    QTemporaryDir dir;
};

// Reads column 1, a data cell, rather than the status cell. A missing cell gives an invalid
// colour, but a cell without a background gives the colour of an empty brush, which is valid. An
// uncoloured row therefore cannot be recognised by isValid().
QColor FsFond(const QTableWidget *g, int r)
{
    const QTableWidgetItem *item = g->item(r, 1);
    return item ? item->background().color() : QColor();
}

// A cell that was never created reads as empty text, so an empty result does not tell a blank cell
// from a missing one.
QString FsTexte(const QTableWidget *g, int r, int c)
{
    const QTableWidgetItem *item = g->item(r, c);
    return item ? item->text() : QString();
}

} // namespace

// Follows one file from the closed window to the printed report: summary box, coloured rows,
// anomaly page, message list, then the preview. The later steps reuse the file read at the start.
TEST_F(FenetreSiel, AFileWithErrorsAndWarningsIsDrawnInTheirColours)
{
    auto w = Fenetre();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Synchronisation des données élèves"));
    EXPECT_EQ(w->btnOuvrir->text(), QStringLiteral("Ouvrir le fichier de données SIEL"));
    EXPECT_FALSE(w->btnTransfert->isEnabled());
    EXPECT_FALSE(w->pgcPages->isVisible());

    FsReponses boites;
    ASSERT_TRUE(Ouvre(*w, FichierAnomalies()));
    // Three anomalies give one summary box, not one box per row. Its text counts the two errors
    // and mentions the warning separately.
    ASSERT_EQ(boites.Vues.size(), 1);
    EXPECT_EQ(boites.Vues[0].kind, MessageKind::Warning);
    EXPECT_TRUE(boites.Vues[0].text.startsWith(QStringLiteral("2 erreurs ont été trouvées.")))
        << boites.Vues[0].text.toStdString();
    EXPECT_TRUE(boites.Vues[0].text.contains(QStringLiteral("Une anomalie non bloquante a été détectée.")));

    // Rows in error do not block the transfer as a whole. The transfer test shows that such a row
    // keeps its error status while the others are handled.
    EXPECT_TRUE(w->btnTransfert->isEnabled());
    EXPECT_TRUE(w->pgcPages->isVisible());
    EXPECT_EQ(w->pgcPages->tabText(w->pgcPages->indexOf(w->tabFichier)), QStringLiteral("Fichier SIEL"));
    ASSERT_EQ(w->grdSiel->rowCount(), 24);
    EXPECT_EQ(w->grdSiel->horizontalHeaderItem(0)->text(), QStringLiteral("Statut"));
    EXPECT_EQ(w->grdSiel->columnWidth(0), 190);
    // The status column does not shift the data: the grid has as many columns as the file, and the
    // same PositionDe index serves for the raw row and for the grid.
    EXPECT_EQ(w->grdSiel->columnCount(), ColonnesFichier(kFsOrd));

    const struct
    {
        int ligne;
        const char *statut;
        // An invalid colour here stands for "no error colour expected", not for a colour to
        // compare with.
        QColor fond;
    } cas[] = {
        {0, "", QColor()},
        {3, "La classe est manquante", QColor(255, 149, 149)},
        {5, "Le code postal est incorrect", QColor(255, 149, 149)},
        {7, "La localité est manquante", QColor(253, 188, 100)},
        {8, "", QColor()},
    };
    for (const auto &c : cas) {
        EXPECT_EQ(FsTexte(w->grdSiel, c.ligne, 0), QString::fromUtf8(c.statut)) << c.ligne;
        const QColor fond = FsFond(w->grdSiel, c.ligne);
        // Rows without an anomaly are only required not to have the error red, because the colour
        // read from an unset background is valid and would never equal QColor().
        if (c.fond.isValid())
            EXPECT_EQ(fond, c.fond) << c.ligne;
        else
            EXPECT_NE(fond, QColor(255, 149, 149)) << c.ligne;
        // The converted cells, not the file's: the pupil's name as written.
        EXPECT_EQ(FsTexte(w->grdSiel, c.ligne, PositionDe(TChampSiel::Nom, kFsOrd)),
                  QStringLiteral("Elève%1").arg(c.ligne + 1));
    }
    EXPECT_EQ(FsTexte(w->grdSiel, 0, PositionDe(TChampSiel::CodeReligion, kFsOrd)), QStringLiteral("C"));

    // The anomaly page: the rows in error only.
    EXPECT_TRUE(w->pgcPages->isTabVisible(w->pgcPages->indexOf(w->tabAnomalies)));
    // The anomaly grid numbers its own rows: file rows 3 and 5 become 0 and 1, which is why row 1
    // shows "Elève6". The warning of row 7 is left out.
    ASSERT_EQ(w->grdAnomalies->rowCount(), 2);
    EXPECT_EQ(FsTexte(w->grdAnomalies, 0, 0), QStringLiteral("La classe est manquante"));
    EXPECT_EQ(FsTexte(w->grdAnomalies, 1, PositionDe(TChampSiel::Nom, kFsOrd)), QStringLiteral("Elève6"));

    const QString messages = w->memMessages->toPlainText();
    EXPECT_TRUE(messages.contains(QStringLiteral("Nombre total d'élèves dans le fichier SIEL: 24")));
    EXPECT_TRUE(messages.contains(QStringLiteral("Nombre total d'élèves en erreur : 2")));

    // QPixmap::save does not create folders, so the folder must exist first or the save below
    // fails.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    w->grdSiel->scrollToItem(w->grdSiel->item(0, 0));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/frm_siel_anomalies.png")));

    // The print request previews the anomaly report.
    QString titre, textes;
    // The handler takes the place of the preview and only collects the title and texts. It
    // captures both strings by reference, and the fixture's destructor removes it.
    SetReportPreviewHandler([&](TReportDocument &document) {
        titre = document.JobTitle();
        for (const TReportPage &page : document.Pages())
            textes += page.Texts().join(QLatin1Char('\n'));
        return true;
    });
    // sendEvent delivers at once and does not take ownership, so an event on the stack is enough
    // and the report texts are filled in when the call returns.
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(w.get(), &impression);
    EXPECT_EQ(titre, QStringLiteral("Anomalies transfert SIEL"));
    for (const char *attendu : {"Elève4", "Elève6", "La classe est manquante", "Le code postal est incorrect",
                                "M00004", "2024-2025", "Édition du "})
        EXPECT_TRUE(textes.contains(QString::fromUtf8(attendu))) << attendu;
    // A warning is not an error: not in the report.
    EXPECT_FALSE(textes.contains(QStringLiteral("Elève8")));
}

// Reads the same file twice, before and after the switch, so that the difference in anomalies can
// only come from the setting.
TEST_F(FenetreSiel, TheTwoYearSwitchIsASettingAndTheFileMustBeReadAgain)
{
    auto w = Fenetre();
    EXPECT_EQ(w->lblDeuxAnnees->text(), QStringLiteral("Désactivé"));
    EXPECT_EQ(w->chkDeuxAnnees->focusPolicy(), Qt::NoFocus);
    const QString fichier = FichierAnomalies();
    {
        FsReponses boites;
        ASSERT_TRUE(Ouvre(*w, fichier));
    }
    ASSERT_EQ(w->grdAnomalies->rowCount(), 2);

    // Ticking the box acts at once: the value must reach both the parameters in memory and the
    // PARAM table, without a separate save.
    w->chkDeuxAnnees->setChecked(true);
    EXPECT_TRUE(GlobalParams.NOCHK_GRIL);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'NOCHK_GRIL'")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(w->lblDeuxAnnees->text(), QStringLiteral("Activé"));
    // The rows on screen were checked under the former rule, so they are withdrawn and the
    // transfer is barred until a file is read again.
    EXPECT_FALSE(w->btnTransfert->isEnabled());
    EXPECT_FALSE(w->pgcPages->isVisible());
    EXPECT_FALSE(w->memMessages->isVisible());

    // Read again under the switch: a missing class letter becomes "A".
    {
        FsReponses boites;
        ASSERT_TRUE(Ouvre(*w, fichier));
    }
    // Of the two errors only the postal code of row 5 is left. Row 3 is accepted because its empty
    // letter was filled in, so its status is blank as well.
    ASSERT_EQ(w->grdAnomalies->rowCount(), 1);
    EXPECT_EQ(FsTexte(w->grdSiel, 3, 0), QString());
    EXPECT_EQ(FsTexte(w->grdSiel, 3, PositionDe(TChampSiel::SousClasse, kFsOrd)), QStringLiteral("A"));

    w->chkDeuxAnnees->setChecked(false);
    EXPECT_FALSE(GlobalParams.NOCHK_GRIL);
    EXPECT_EQ(w->lblDeuxAnnees->text(), QStringLiteral("Désactivé"));
}

// The third case combines both inputs: with fondamental set, the source "ProEco" is ignored, the
// SIEL wording comes back and the two-year panel disappears.
TEST_F(FenetreSiel, TheKindOfFileNamesTheButtonAndThePage)
{
    const struct
    {
        const char *source;
        bool fondamental;
        const char *bouton, *page;
        bool deuxAnnees;
    } cas[] = {
        {"Siel (ordinaire)", false, "Ouvrir le fichier de données SIEL", "Fichier SIEL", true},
        {"ProEco", false, "Ouvrir le fichier de données ProEco", "Fichier ProEco", true},
        {"ProEco", true, "Ouvrir le fichier de données SIEL", "Fichier SIEL", false},
    };
    for (const auto &c : cas) {
        // Set before the window is created, because the texts are checked straight after opening
        // and no file is read.
        DataModule1->SetParameter(QStringLiteral("SRCINFELEV"), QString::fromUtf8(c.source));
        auto w = Fenetre(c.fondamental);
        EXPECT_EQ(w->btnOuvrir->text(), QString::fromUtf8(c.bouton)) << c.source;
        EXPECT_EQ(w->pgcPages->tabText(w->pgcPages->indexOf(w->tabFichier)), QString::fromUtf8(c.page)) << c.source;
        // isVisibleTo tells whether the panel itself was hidden, whatever the state of the widgets
        // above it.
        EXPECT_EQ(w->panDeuxAnnees->isVisibleTo(w.get()), c.deuxAnnees) << c.source;
    }
}

TEST_F(FenetreSiel, ARefusedFileLeavesTheTransferDisabled)
{
    const QString anterieur = EcritFichier(dir, QStringLiteral("ancien.csv"),
                                           ContenuFichier(kFsOrd, ElevesValides(kFsOrd, kFsAnnee - 1, 20)));
    // A header and one row, both cut to 80 cells, so header and row agree with each other and only
    // the total number of columns is wrong.
    const QString court = EcritFichier(
        dir, QStringLiteral("court.csv"),
        (EnteteFichier(kFsOrd, 80) + QStringLiteral("\r\n") +
         LigneFichier(CellulesEleve(kFsOrd, EleveValide(kFsOrd, kFsAnnee, 1)).mid(0, 80)))
            .toUtf8());
    const QString bon = FichierAnomalies();
    // Each after a good file: its grid as read, or nothing for a file not opened.
    const struct
    {
        QString chemin;
        const char *debut;
        // Rows expected in the grid after the refusal. A file that could be read stays on display,
        // 20 rows or 1, while an absent file leaves the grid empty.
        int lignes;
    } cas[] = {
        {anterieur, "Les élèves présents dans le fichier SIEL sont inscrits dans une année scolaire antérieure.", 20},
        {court, "Le format du fichier SIEL semble incorrect.", 1},
        {dir.filePath(QStringLiteral("absent.csv")), "Une erreur s'est produite pendant l'ouverture du fichier.", 0},
    };
    for (const auto &c : cas) {
        auto w = Fenetre();
        {
            // A good file comes first so that the transfer button is enabled and the anomaly page
            // filled. The refused file then has to undo that state, not merely leave a new window
            // untouched.
            FsReponses boites;
            ASSERT_TRUE(w->OpenFile(bon));
        }
        ASSERT_TRUE(w->btnTransfert->isEnabled());
        // A new responder, so that Vues[0] is the first box of the refused file and not the
        // summary of the good one.
        FsReponses boites;
        w->OpenFile(c.chemin);
        ASSERT_FALSE(boites.Vues.isEmpty()) << c.debut;
        EXPECT_TRUE(boites.Vues[0].text.startsWith(QString::fromUtf8(c.debut))) << boites.Vues[0].text.toStdString();
        EXPECT_FALSE(w->btnTransfert->isEnabled()) << c.debut;
        EXPECT_EQ(w->grdSiel->rowCount(), c.lignes) << c.debut;
        // Nothing checked, nothing in error.
        EXPECT_EQ(w->grdAnomalies->rowCount(), 0) << c.debut;
        EXPECT_FALSE(w->pgcPages->isTabVisible(w->pgcPages->indexOf(w->tabAnomalies))) << c.debut;
    }
}

TEST_F(FenetreSiel, ATransferFromTheWindowOpensItsDialogsAndWritesThePupils)
{
    // Read before the update below, so presents[3] still gives the name of the pupil who is about
    // to lose his number.
    const QList<Present> presents = Presents();
    ASSERT_GE(presents.size(), 8);
    // Pupil 3 loses his registration number: a candidate for the new pupil.
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL, CTI_ID = NULL WHERE ELEVE_ID = %1").arg(presents[3].id));

    // Pupils 0 and 1 are not in the file; pupil 2's row is in error; a new pupil.
    QList<QStringList> lignes;
    // Pupil 3 is skipped, so grid rows and pupil indexes part: row 0 is pupil 2, row 1 is pupil 4.
    // With 8 pupils the file has pupils 2, 4, 5, 6 and 7, then the new one on row 5.
    for (int i = 2; i < presents.size(); ++i) {
        if (i == 3)
            continue;
        lignes << LigneDe(presents[i], 100 + i);
        if (i == 2)
            lignes.last()[PositionDe(TChampSiel::SousClasse, kFsOrd)].clear();
    }
    // Class, grid and site are borrowed from an existing pupil so that they exist in the school.
    // The number N00900 and the name are the parts that match nobody.
    Eleve nouveau = EleveValide(kFsOrd, kFsAnnee, 900);
    nouveau[TChampSiel::Nom] = QStringLiteral("Nouvelle");
    nouveau[TChampSiel::Prenom] = QStringLiteral("Arrivée");
    nouveau[TChampSiel::Matricule] = QStringLiteral("N00900");
    nouveau[TChampSiel::CodeImplantation] = presents[4].site;
    nouveau[TChampSiel::ClasseCode] = presents[4].classe;
    nouveau[TChampSiel::GrilleCode] = presents[4].grille;
    lignes << CellulesEleve(kFsOrd, nouveau);
    const int ligneNouveau = int(lignes.size()) - 1;

    auto w = Fenetre();
    {
        FsReponses boites;
        ASSERT_TRUE(w->OpenFile(EcritFichier(dir, QStringLiteral("annee.csv"), ContenuFichier(kFsOrd, lignes))));
    }
    ASSERT_EQ(w->grdAnomalies->rowCount(), 1);
    ASSERT_TRUE(w->btnTransfert->isEnabled());

    QStringList candidats, sorties;
    QString nomCompare;
    // Rejecting the comparison means "no match", so the pupil is created. The exit dialog gets a
    // date and is accepted, and its own result is returned. Another dialog fails the test instead
    // of being silently dismissed.
    ScopedModalHandler dialogues([&](QDialog &d) {
        if (auto *c = qobject_cast<TFrmComparePreInscription *>(&d)) {
            nomCompare = c->lblNomEleve->text();
            for (int i = 0; i < c->cmbListeEleve->count(); ++i)
                candidats << c->cmbListeEleve->itemText(i);
            return int(QDialog::Rejected); // "Eleve non préinscrit"
        }
        if (auto *s = qobject_cast<TFrmSortieEleve *>(&d)) {
            sorties << s->lblNom->text();
            s->dtpDateSortie->setDate(QDate(kFsAnnee, 9, 6));
            s->accept();
            return s->result();
        }
        ADD_FAILURE() << "unexpected dialog " << d.metaObject()->className();
        return int(QDialog::Rejected);
    });
    FsReponses boites;
    // The click runs the whole transfer with its dialogs before it returns, so the final state can
    // be checked on the next lines.
    w->btnTransfert->click();

    // After a transfer the button stays disabled, while the upper panel, closed to input during
    // the run, must be usable again.
    EXPECT_FALSE(w->btnTransfert->isEnabled());
    EXPECT_TRUE(w->panHaut->isEnabled());
    EXPECT_FALSE(w->panProgression->isVisible());
    EXPECT_EQ(w->lblPourcentage->text(), QStringLiteral("100 %"));

    // The new pupil was offered the pupil without registration number, and created.
    EXPECT_EQ(nomCompare, QStringLiteral("Nouvelle Arrivée"));
    EXPECT_TRUE(candidats.join(u'|').contains(presents[3].nom, Qt::CaseInsensitive)) << candidats.join(u'|').toStdString();
    EXPECT_EQ(FsTexte(w->grdSiel, ligneNouveau, 0), QStringLiteral("Nouvel élève"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE MATRICULE = 'N00900'")).toInt(), 1);
    // Row 1 is pupil 4, an ordinary match. Row 0 is pupil 2, whose error status must survive
    // because his row was not transferred.
    EXPECT_EQ(FsTexte(w->grdSiel, 1, 0), QStringLiteral("Eleve dans l'année"));
    EXPECT_EQ(FsTexte(w->grdSiel, 0, 0), QStringLiteral("La classe est manquante"));

    // Pupils 0 and 1 leave on the date given; pupil 2, in error, stays.
    const QString tous = sorties.join(u'|');
    for (int i : {0, 1})
        EXPECT_TRUE(tous.contains(presents[i].nom + QLatin1Char(' ') + presents[i].prenom)) << tous.toStdString();
    // A row in error still counts as present in the file. If it did not, pupil 2 would be offered
    // for exit because of a missing class letter.
    EXPECT_FALSE(tous.contains(presents[2].nom + QLatin1Char(' ') + presents[2].prenom)) << tous.toStdString();
    // Counts the study rows of the year without an exit date: 0 means the pupil has left, 1 that
    // he is still enrolled.
    const auto ouvertes = [](int id) {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2 "
                                         "AND DATE_SORTIE IS NULL")
                              .arg(id)
                              .arg(kFsAnnee))
            .toInt();
    };
    EXPECT_EQ(ouvertes(presents[0].id), 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT MAX(DATE_SORTIE) FROM ETUDES WHERE ELEVE_ID = %1 AND "
                                        "ANNEE_SCOLAIRE = %2")
                             .arg(presents[0].id)
                             .arg(kFsAnnee))
                  .toDate(),
              QDate(kFsAnnee, 9, 6));
    EXPECT_EQ(ouvertes(presents[2].id), 1);

    const QString messages = w->memMessages->toPlainText();
    EXPECT_TRUE(messages.contains(QStringLiteral("Total de nouveaux élèves : 1"))) << messages.toStdString();
    // The year was loaded again: the new pupil is in it.
    ASSERT_NE(w->Ecole(), nullptr);
    EXPECT_NE(w->Ecole()->GetEleveByMatricule(QStringLiteral("N00900")), nullptr);
}

TEST_F(FenetreSiel, AClassChangeAfterTheTenthOfSeptemberAsksItsDateThroughTheEntryDialog)
{
    const QList<Present> presents = Presents();
    ASSERT_GE(presents.size(), 4);
    // Another class of the school for pupil 0.
    int autre = -1;
    // Takes the first pupil whose class or letter differs from pupil 0. Without one, autre stays
    // -1 and the assertion stops the test before it is used as an index.
    for (int i = 1; i < presents.size() && autre < 0; ++i)
        if (presents[i].classe != presents[0].classe || presents[i].lettre != presents[0].lettre)
            autre = i;
    ASSERT_GT(autre, 0);
    QList<QStringList> lignes;
    for (int i = 0; i < presents.size(); ++i)
        lignes << LigneDe(presents[i], 200 + i);
    // Class, letter and grid are copied together from one pupil, so the new combination exists in
    // the school and the row is not refused.
    for (TChampSiel champ : {TChampSiel::ClasseCode, TChampSiel::SousClasse, TChampSiel::GrilleCode})
        lignes[0][PositionDe(champ, kFsOrd)] = lignes[autre][PositionDe(champ, kFsOrd)];
    // Must come before the transfer: the fixture's 5 September lies before the tenth, and the test
    // needs a day after it.
    Clock::SetFixed(TDateTime::EncodeDateTime(kFsAnnee, 9, 15, 10, 0, 0));

    auto w = Fenetre();
    {
        FsReponses boites;
        ASSERT_TRUE(w->OpenFile(EcritFichier(dir, QStringLiteral("change.csv"), ContenuFichier(kFsOrd, lignes))));
    }
    ASSERT_EQ(w->grdAnomalies->rowCount(), 0);
    QStringList motifs, noms;
    ScopedModalHandler dialogues([&](QDialog &d) {
        if (auto *e = qobject_cast<TFrmEntreeEleve *>(&d)) {
            motifs << e->lblMotif->text();
            noms << e->lblNom->text();
            // The date given is the first day in the new class. The former study row must
            // therefore end on the 15th, as checked at the end.
            e->dtpDateEntree->setDate(QDate(kFsAnnee, 9, 16));
            e->accept();
            return e->result();
        }
        // Pupils of the year that the file does not list leave the day after.
        if (auto *s = qobject_cast<TFrmSortieEleve *>(&d)) {
            s->dtpDateSortie->setDate(QDate(kFsAnnee, 9, 16));
            s->accept();
            return s->result();
        }
        return int(QDialog::Rejected);
    });
    FsReponses boites;
    w->Transfer();

    // The whole list is in the file, but only pupil 0 differs from the database, so the date is
    // asked once.
    ASSERT_EQ(motifs.size(), 1);
    EXPECT_EQ(motifs[0], QStringLiteral("Veuillez indiquer la date du changement de classe:"));
    EXPECT_EQ(noms[0], presents[0].nom + QLatin1Char(' ') + presents[0].prenom);
    EXPECT_EQ(FsTexte(w->grdSiel, 0, 0), QStringLiteral("Eleve dans l'année"));
    // The old row ends the day before the date given; the new one is open.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT SOUS_CLASSE, CLASSE_CODE, DATE_SORTIE FROM ETUDES WHERE ELEVE_ID = :iEleve AND "
                               "ANNEE_SCOLAIRE = :iAnnee ORDER BY ETUDE_ID"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(presents[0].id);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kFsAnnee);
    q.Open();
    // One text per study row: class, letter and exit date. An open row has a zero date and ends in
    // a blank, so the expected second entry also keeps its trailing space. Order by ETUDE_ID puts
    // the closed row before the new one.
    QStringList rangs;
    for (; !q.Eof(); q.Next()) {
        const TDateTime sortie = q.FieldByName(QStringLiteral("DATE_SORTIE")).AsDateTime();
        rangs << q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString().trimmed() + QLatin1Char(' ') +
                     q.FieldByName(QStringLiteral("SOUS_CLASSE")).AsString().trimmed() + QLatin1Char(' ') +
                     (sortie.IsZero() ? QString() : sortie.ToDate().toString(Qt::ISODate));
    }
    EXPECT_EQ(rangs, (QStringList{presents[0].classe + QLatin1Char(' ') + presents[0].lettre + " 2024-09-15",
                                  presents[autre].classe + QLatin1Char(' ') + presents[autre].lettre + QLatin1Char(' ')}))
        << rangs.join(u'|').toStdString();
}
