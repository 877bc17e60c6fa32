// The attribution book window over a small book: four grids of qualifying
// classes, a handful of official courses, functions and options.

#include "model/school/tests/checks/ChecksFixture.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_CadreWBE.h"
#include "organisation/ui/Frm_ChoixProfesseur.h"
#include "organisation/tests/fixtures/ReferencesWBEFixture.h"
#include "organisation/ui/Frm_TestCarnetAttribution.h"
#include "organisation/ui/ImportReferencesWBECommande.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

namespace {

// Teachers of the book, outside the fixture school's own.
enum : int {
    kProfA = 95001,  // Durant Anne
    kProfB = 95002,  // Lemaire Bruno
    kSansPrenom = 95003,
    kProfEffectifs = 95010, // 95010..95018: nine more teachers
};

// kA and kB share the D2 token while kC carries DQ. The propagation test relies on this split: an
// edit made in a kA grid must reach a kB grid and stop before a kC one.
const QString kA = QStringLiteral("1 D2 3 TQ"), kB = QStringLiteral("1 D2 4 TQ"), kC = QStringLiteral("1 DQ 4 TQ");

// Seeds the database and drives the window the way a user would. A test first inserts its courses,
// then calls Ouvre, Grille and Selectionne in that order, because each step works on what the
// previous one loaded or displayed. Rows changed in the database after Ouvre are not in the school
// the window was given.
class CarnetFixture : public ChecksDb
{
protected:
    CarnetFixture()
    {
        DataModule1->EnableCarnetAttribution();
        // The ids 1 to 5 are reused as PR_MATIERE_ID and MATIERE_ID in the inserts below, and the
        // codes 1001, 1002 and 2001 are what the subjects at the end of this constructor point to.
        // Renumbering one side breaks the link.
        Exec(QStringLiteral("INSERT INTO PR_MATIERE (PR_MATIERE_ID, CODE_MATIERE_OFFICIEL, LIBELLE_OFFICIEL) VALUES "
                            "(1, '1001', 'Mathématique'), (2, '1002', 'Néerlandais'), (3, '1003', 'Anglais'), "
                            "(4, '2001', 'Électricité'), (5, '2002', 'Boulangerie pratique')"));
        Exec(QStringLiteral("INSERT INTO PR_MATIERE_OBG_OPTION (PR_MATIERE_OBG_OPTION_ID, CODE_OBG_OFFICIEL, "
                            "LIBELLE) VALUES (1, 1234, 'Électricien'), (2, 2345, 'Boulanger')"));
        // All three rows belong to class "1 D2 3 TQ". Row 1 has option 0 and counts as common
        // core, row 2 ties course 2001 to option 1234, row 3 ties course 2002 to option 2345. G3A
        // carries 1234, so it is offered 1001 and 2001 but not 2002.
        Exec(QStringLiteral("INSERT INTO WBE_CADRE_REFERENCE (WBE_CADRE_REFERENCE_ID, PR_MATIERE_ID, "
                            "PR_MATIERE_OBG_OPTION_ID, CODE_ANFOFI, PR_MATIERE_CADRE_ID1) VALUES "
                            "(1, 1, 0, '1 D2 3 TQ', 1), (2, 4, 1, '1 D2 3 TQ', 10), (3, 5, 2, '1 D2 3 TQ', 10)"));
        Exec(QStringLiteral("INSERT INTO LISTE_FONCTIONS (FONCTION_ID, LIBELLE_OFFICIEL, CODE_FONCTION, "
                            "TYPE_ENSEIGNEMENT) VALUES (10, 'Professeur de mathématique', 'F10', 11), "
                            "(20, 'Professeur de cours techniques', 'F20', 11)"));
        // Links function 10 to course 1 (code 1001). Function 20 gets no such link and serves in
        // the tests as the value that is already stored before an edit.
        Exec(QStringLiteral("INSERT INTO LISTE_ACCROCHE_COUR_FONCTION (ACCROCHE_COUR_FONCTION_ID, FONCTION_ID, "
                            "MATIERE_ID) VALUES (1, 10, 1)"));
        // A, B and the polyvalent grid are "D2" grids; C is a "DQ" grid.
        AddClassCode(kA, QStringLiteral("G3A"), 3, 3, QStringLiteral("1234"));
        // Same class, same figures and same OBG code as G3A, so the grid code is the one thing
        // that sets the two apart. The course list test expects a different offer for each.
        AddClassCode(kA, QStringLiteral("POLY1"), 3, 3, QStringLiteral("1234"));
        AddClassCode(kB, QStringLiteral("G4A"), 3, 4, QStringLiteral("1234"));
        // No OBG code is passed, and the column then reads as null. The test that types a code by
        // hand starts from that state.
        AddClassCode(kC, QStringLiteral("G4C"), 3, 4);
        for (const auto &[classe, grille] : {std::pair{kA, "G3A"}, std::pair{kA, "POLY1"}, std::pair{kB, "G4A"},
                                             std::pair{kC, "G4C"}}) {
            Etude e;
            e.classe = classe;
            e.grille = QString::fromLatin1(grille);
            AddStudy(AddPupil(QStringLiteral("Carnet"), e.grille), e);
        }
        // PRENOM is NULL for 95003 on purpose: the test of the missing first name depends on it.
        // The other two have a first name, so their rows can be saved without that question.
        Exec(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, OBSOLETE) VALUES "
                            "(95001, 'Durant', 'Anne', '0'), (95002, 'Lemaire', 'Bruno', '0'), "
                            "(95003, 'Sansprenom', NULL, '0')"));
        // k = 0 gives 95010 "Effectif1" and k = 8 gives 95018 "Effectif9". Nine is one more than
        // the eight numbered slots of a class subject, which is what the overflow tests need.
        for (int k = 0; k < 9; ++k)
            Exec(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, OBSOLETE) VALUES "
                                "(%1, 'Effectif%2', 'E', '0')")
                     .arg(kProfEffectifs + k)
                     .arg(k + 1));
        maths = AddSubject(QStringLiteral("Maths carnet"), QStringLiteral("0"), QString(), 1001);
        electricite = AddSubject(QStringLiteral("Électricité carnet"), QStringLiteral("0"), QString(), 2001);
        langues = AddSubject(QStringLiteral("Langues carnet"), QStringLiteral("2"));
        Exec(QStringLiteral("UPDATE MATIERES SET TYPE_SOUSMATIERE = '2' WHERE MATIEREID = %1").arg(langues));
        // The plain official code stays 0 and 1002 goes into CODE_OFFICIEL_LM2, so a test can tell
        // which of the two columns the window reads and writes for a second-language course.
        neerlandais = AddSubject(QStringLiteral("Néerlandais carnet"), QStringLiteral("0"), QString(), 0);
        Exec(QStringLiteral("UPDATE MATIERES SET CODE_OFFICIEL_LM2 = 1002 WHERE MATIEREID = %1").arg(neerlandais));
    }
    ~CarnetFixture() override
    {
        // The window was handed a bare pointer to the school, so it has to go before the school
        // does.
        form.reset();
        ecole.reset();
    }

    // Inserts one class subject and returns its MATIERESCLASSEID, the key the other helpers take.
    // A prof of 0 means no main teacher and a parent of 0 means a course that is not under a
    // group.
    int Cours(int matiere, const QString &classe, const QString &grille, int prof = 0, int parent = 0)
    {
        ClassSubject c;
        c.matiere = matiere;
        c.classe = classe;
        c.grille = grille;
        c.prof = prof;
        c.parent = parent;
        return AddClassSubject(c);
    }
    // Fills numbered slot k, from 1 to 8, and raises FLG_GROUPE_PROF so that the effective
    // teachers count. One arg(k) replaces every %1: k = 3 writes PROFID3, TYPE_STATUT_PROF3 and
    // FONCTION_ID3. The main teacher in PROFID is left as it is, and an omitted status or function
    // is written as 0.
    static void Slot(int classSubject, int k, int prof, int statut = 0, int fonction = 0)
    {
        Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID%1 = %2, TYPE_STATUT_PROF%1 = %3, FONCTION_ID%1 = %4, "
                            "FLG_GROUPE_PROF = 1 WHERE MATIERESCLASSEID = %5")
                 .arg(k)
                 .arg(prof)
                 .arg(statut)
                 .arg(fonction)
                 .arg(classSubject));
    }
    // Sets the status and function of the main teacher, held in the columns without a number. It
    // leaves FLG_GROUPE_PROF and the numbered slots alone.
    static void Main(int classSubject, int statut, int fonction)
    {
        Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_STATUT_PROF = %1, FONCTION_ID = %2 "
                            "WHERE MATIERESCLASSEID = %3")
                 .arg(statut)
                 .arg(fonction)
                 .arg(classSubject));
    }
    // Queries the table at each call, so an expectation built on it checks what was really saved
    // and not what the window or the loaded school holds in memory. The QVariant is returned
    // unconverted so that a test can still tell null from 0.
    static QVariant Col(int classSubject, const QString &column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %2")
                          .arg(column)
                          .arg(classSubject));
    }
    // Every class subject of the year with its nine slots, to show what a display left alone.
    static QStringList LignesStockees()
    {
        // Each row becomes one string joined with '|', and the order by id makes two snapshots
        // comparable with a plain ==. Compared are the main teacher, the group flag, the main
        // status, and the teacher and function of slots 1 to 8; the status and hours of the
        // numbered slots are not part of the string.
        QStringList lignes;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT * FROM MATIERES_CLASSES ORDER BY MATIERESCLASSEID"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList champs;
            for (const char *c : {"MATIERESCLASSEID", "PROFID", "FLG_GROUPE_PROF", "TYPE_STATUT_PROF"})
                champs << q.FieldByName(QLatin1String(c)).AsString();
            for (int k = 1; k <= 8; ++k)
                champs << q.FieldByName(QStringLiteral("PROFID%1").arg(k)).AsString()
                       << q.FieldByName(QStringLiteral("FONCTION_ID%1").arg(k)).AsString();
            lignes << champs.join(QLatin1Char('|'));
        }
        return lignes;
    }

    void Ouvre()
    {
        // Assigning here destroys the school loaded before, while a window still open would keep
        // pointing to it. Tests that call Ouvre in a loop therefore reset form at the end of each
        // pass.
        ecole = Load(kYear, false, true);
        form = std::make_unique<TFrmTestCarnetAttribution>();
        // The school must be set before FormShow runs, since the window has no other source for
        // the grids it lists.
        form->SetEcole(ecole.get());
        form->resize(1100, 600);
        form->show();
        form->FormShow();
    }
    void Grille(const QString &classe, const QString &grille)
    {
        // A failed ASSERT leaves this helper only, and the calling test goes on; the grid name in
        // the message tells which selection failed.
        ASSERT_TRUE(form->SelectGrille(classe, grille)) << grille.toStdString();
    }
    // Finds the row of one teacher in one course. A course has a row for each teacher shown, so
    // the course id alone is not enough; prof 0 finds the row of a course without teacher. Returns
    // -1 when there is none, which tests also use to prove that a teacher is not displayed.
    int Ligne(int classSubject, int prof) const
    {
        for (int r = 0; r < form->NbLignes(); ++r)
            if (form->LigneMatiereClasse(r) && form->LigneMatiereClasse(r)->Id == classSubject &&
                (form->LigneProfesseur(r) ? form->LigneProfesseur(r)->Id : 0) == prof)
                return r;
        return -1;
    }
    void Selectionne(int classSubject, int prof)
    {
        const int r = Ligne(classSubject, prof);
        ASSERT_GE(r, 0);
        // Moves the current cell and then calls the selection handler directly, so the edit fields
        // are loaded with this row before the test changes them.
        form->grdMatieres->setCurrentCell(r, 0);
        form->grdMatieresSelectCell(r);
    }
    static QStringList Items(const QComboBox *combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    void ChoisitStatut(int statut)
    {
        // Statuses count from 1 and combo entries from 0: status 1 is entry 0, "Temporaire". The
        // exit handler is called by hand because it does the saving, and it also stores the
        // function currently chosen in cmbFonction.
        form->cmbStatut->setCurrentIndex(statut - 1);
        form->cmbStatutExit();
    }
    void ChoisitFonction(int fonctionId)
    {
        form->cmbFonction->setCurrentIndex(form->cmbFonction->findData(fonctionId));
        form->cmbFonctionExit();
    }

    int maths = 0, electricite = 0, langues = 0, neerlandais = 0;
    // Members are destroyed in reverse order of declaration, so form is declared after the school
    // it points to.
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmTestCarnetAttribution> form;
};

TEST_F(CarnetFixture, TheReferenceListsAreImportedFromTheChosenFolder)
{
    // The folder question is a replaceable function. The test keeps the original and puts it back
    // at the end, because its own replacement refers to the local variable dossier and must not
    // outlive this test.
    const auto garde = DemandeDossierReferencesWBE();
    QString dossier;
    DemandeDossierReferencesWBE() = [&dossier](QWidget *) { return dossier; };
    // Counts the stored rows at each call. The test compares with the count taken at the start, so
    // it does not depend on how many courses the fixture inserts.
    const auto matieres = [] { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM PR_MATIERE")).toInt(); };
    const int avant = matieres();
    {
        // Cancelled: nothing asked, nothing read.
        ScriptedMessageResponder boites;
        // dossier has not been set yet, so the replaced question returns an empty path, which
        // stands for a cancelled choice.
        EXPECT_FALSE(ImporteListesReferencesWBE(nullptr));
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    {
        // A refused line: its reason shown, no list changed.
        QTemporaryDir mauvais;
        QFile f(mauvais.filePath(QStringLiteral("PR_MATIERE.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line is valid and the second has "x" where a number is expected. An unchanged
        // count afterwards shows that course 900 was not kept either: the import is all or
        // nothing.
        f.write("PR_MATIERE_ID;CODE_MATIERE_OFFICIEL;LIBELLE_OFFICIEL\n900;9001;Cours A\nx;9002;Cours B\n");
        // Closing flushes the text to disk before the import opens the same file.
        f.close();
        dossier = mauvais.path();
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(ImporteListesReferencesWBE(nullptr));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().kind, MessageKind::Warning);
        EXPECT_TRUE(boites.Shown().first().text.endsWith(QStringLiteral("Aucune liste de référence n'a été modifiée.")));
        EXPECT_EQ(matieres(), avant);
    }
    {
        // With a valid folder the same call returns true, shows one summary box and must leave
        // more courses than before.
        dossier = ReferencesWBEFixtureDir();
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_TRUE(ImporteListesReferencesWBE(nullptr));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().first().text.startsWith(QStringLiteral("Listes de référence importées : ")));
        EXPECT_GT(matieres(), avant);
    }
    DemandeDossierReferencesWBE() = garde;
}

TEST_F(CarnetFixture, GridsOfTheBookAreListedWithTheirObgCode)
{
    Ouvre();
    QStringList noeuds;
    for (int i = 0; i < form->tvGrille->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *n = form->tvGrille->topLevelItem(i);
        noeuds << n->text(0) + QLatin1Char('|') + n->text(1) + QLatin1Char('|') + n->text(2);
    }
    // Both sides are in sorted order, so the test checks the content of the tree and not the order
    // in which the window lists the grids. The last entry ends with '|' because G4C has no OBG
    // code.
    noeuds.sort();
    EXPECT_EQ(noeuds, (QStringList{QStringLiteral("1 D2 3 TQ|G3A|1234"), QStringLiteral("1 D2 3 TQ|POLY1|1234"),
                                   QStringLiteral("1 D2 4 TQ|G4A|1234"), QStringLiteral("1 DQ 4 TQ|G4C|")}));
}

TEST_F(CarnetFixture, PolyvalentGridsAndGridsWithoutObgOfferEveryCourse)
{
    for (const auto &[classe, grille] : {std::pair{kA, "G3A"}, std::pair{kA, "POLY1"}, std::pair{kC, "G4C"}})
        Cours(maths, classe, QString::fromLatin1(grille), kProfA);
    Ouvre();
    // The five courses of the fixture, including 1002 and 1003, which no row of the reference
    // frame mentions. Seeing them in a list proves that the frame was not applied.
    const QStringList tous = {QStringLiteral("2002 - Boulangerie pratique"), QStringLiteral("1002 - Néerlandais"),
                              QStringLiteral("1003 - Anglais"), QStringLiteral("1001 - Mathématique"),
                              QStringLiteral("2001 - Électricité")};
    struct Cas
    {
        QString classe;
        const char *grille;
        QStringList cours;
    } cas[] = {
        // The reference frame for the grid's option: common core and the option's course.
        {kA, "G3A", {QStringLiteral("1001 - Mathématique"), QStringLiteral("2001 - Électricité")}},
        {kA, "POLY1", tous},
        {kC, "G4C", tous},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.grille);
        Grille(c.classe, QString::fromLatin1(c.grille));
        QStringList attendu = c.cours, vu = Items(form->cmbCodeCours);
        // The order of the combo is not under test, so both lists are sorted before they are
        // compared.
        attendu.sort();
        vu.sort();
        EXPECT_EQ(vu, attendu);
    }
}

TEST_F(CarnetFixture, ObgCodeTypedByHandIsAcceptedOnlyAsFourDigits)
{
    Ouvre();
    // The cases run in this order on the same grid. The first five must leave the column null, so
    // that the last one still finds a grid without code. "0321" also proves that the code is kept
    // as text, since a number would lose its zero.
    struct Cas
    {
        const char *saisie; // null: the question is cancelled
        const char *message;
        QVariant stocke;
    } cas[] = {
        {nullptr, nullptr, QVariant()},
        {"", "Le code de l'option groupée est obligatoire.", QVariant()},
        {"12", "Le code de l'option groupée doit comprendre 4 chiffres.", QVariant()},
        {"12A4", "Le code de l'option groupée doit comprendre 4 chiffres.", QVariant()},
        {"12345", "Le code de l'option groupée doit comprendre 4 chiffres.", QVariant()},
        {"0321", nullptr, QVariant(QStringLiteral("0321"))},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.saisie ? c.saisie : "annulé");
        Grille(kC, QStringLiteral("G4C"));
        QStringList questions;
        // Answers the dialog while cmbLibelleOptionChange is still waiting for it. The cast holds
        // as long as the input question is the one modal dialog opened here.
        ScopedModalHandler reponse([&](QDialog &d) {
            auto &q = static_cast<QInputDialog &>(d);
            questions << q.windowTitle() + QLatin1Char('|') + q.labelText();
            // A null pointer means the question is cancelled, which differs from "", an empty
            // answer that is confirmed and then refused with a message.
            if (!c.saisie)
                return int(QDialog::Rejected);
            q.setTextValue(QString::fromLatin1(c.saisie));
            return int(QDialog::Accepted);
        });
        if (c.message)
            boxes.Script(MessageAnswer::Ok);
        // boxes keeps its history over all the cases, so each pass compares with the count at its
        // own start.
        const int avant = boxes.Shown().size();
        // The last entry of the list is the one that asks for a code typed by hand, hence count()
        // - 1. The list must have been filled by selecting the grid first.
        form->cmbLibelleOptionChange(form->cmbLibelleOption->count() - 1);
        // Exactly one question, even after a refused code: the window reports the error and does
        // not ask again by itself.
        EXPECT_EQ(questions, QStringList{QStringLiteral("Veuillez introduire le code obg|Code OBG de la grille G4C : ")});
        if (c.message) {
            ASSERT_EQ(boxes.Shown().size(), avant + 1);
            EXPECT_EQ(boxes.Shown().last().text, QString::fromUtf8(c.message));
        } else {
            EXPECT_EQ(boxes.Shown().size(), avant);
        }
        const QVariant stocke =
            Scalar(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE GRILLE_CODE = 'G4C'"));
        // Nullness is compared on its own because a null QVariant also converts to an empty
        // string, so the text comparison below could not tell null from "".
        EXPECT_EQ(stocke.isNull(), c.stocke.isNull());
        EXPECT_EQ(stocke.toString(), c.stocke.toString());
    }
    EXPECT_EQ(form->tvGrille->currentItem()->text(2), QStringLiteral("0321"));

    // A grid that has its code asks nothing and keeps it.
    Grille(kA, QStringLiteral("G3A"));
    ScopedModalHandler aucune([](QDialog &) {
        ADD_FAILURE() << "no question expected";
        return int(QDialog::Rejected);
    });
    form->cmbLibelleOptionChange(form->cmbLibelleOption->count() - 1);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE GRILLE_CODE = 'G3A'")).toString(),
        QStringLiteral("1234"));
}

// The frame keeps official codes as numbers: a code below 1000 is offered,
// and written, with its leading zero.
TEST_F(CarnetFixture, AnOptionOfTheFrameIsWrittenAsItsFourDigits)
{
    // Stored as the number 345, which must come back as "0345" in the list, the tree and the
    // GRILLE table. Both inserts come before Ouvre so that the window sees the new option when it
    // fills its lists.
    Exec(QStringLiteral(
        "INSERT INTO PR_MATIERE_OBG_OPTION (PR_MATIERE_OBG_OPTION_ID, CODE_OBG_OFFICIEL, LIBELLE) "
        "VALUES (3, 345, 'Coiffeur')"));
    Exec(QStringLiteral(
        "INSERT INTO WBE_CADRE_REFERENCE (WBE_CADRE_REFERENCE_ID, PR_MATIERE_ID, "
        "PR_MATIERE_OBG_OPTION_ID, CODE_ANFOFI, PR_MATIERE_CADRE_ID1) VALUES (4, 5, 3, '1 D2 3 TQ', 10)"));
    Ouvre();
    Grille(kA, QStringLiteral("G3A"));
    const int coiffeur = form->cmbLibelleOption->findText(QStringLiteral("0345 - Coiffeur"));
    ASSERT_GE(coiffeur, 0) << Items(form->cmbLibelleOption).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->cmbLibelleOption->currentText(), QStringLiteral("1234 - Électricien"));
    auto stocke = [] {
        return Scalar(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE GRILLE_CODE = 'G3A'"))
            .toString();
    };

    // The refusal comes first because it must leave 1234 in place; after a confirmed change there
    // would be no old code left to check.
    for (const bool oui : {false, true}) {
        SCOPED_TRACE(oui ? "confirmed" : "refused");
        boxes.Script(oui ? MessageAnswer::Yes : MessageAnswer::No);
        form->cmbLibelleOption->setCurrentIndex(coiffeur);
        form->cmbLibelleOptionChange(coiffeur);
        const QString attendu = oui ? QStringLiteral("0345") : QStringLiteral("1234");
        // A confirmed change must reach the table, the tree, the loaded school and the combo
        // together. After a refusal the combo has to go back to "1234 - Électricien" although the
        // test had already moved it to the other entry.
        EXPECT_EQ(stocke(), attendu);
        EXPECT_EQ(form->tvGrille->currentItem()->text(2), attendu);
        EXPECT_EQ(ecole->Grilles->GetGrille(kA, QStringLiteral("G3A"))->GetCodeOptionGrp(), attendu);
        EXPECT_EQ(form->cmbLibelleOption->currentText(),
                  oui ? QStringLiteral("0345 - Coiffeur") : QStringLiteral("1234 - Électricien"));
    }
}

TEST_F(CarnetFixture, StatusAndFunctionGoToTheTeachersOtherGridsOfTheSameKind)
{
    // With a previous status of 0 there is nothing to overwrite, so status 3 is copied without a
    // question. With a previous status of 1 the answer decides: yes gives 3 in the other D2 grids,
    // no leaves them at 1.
    struct Cas
    {
        const char *nom;
        int statutAvant;           // of every slot of the teacher
        std::optional<bool> reponse; // the one question, when asked
        int statutAutresD2;        // expected in the other D2 grids
    } cas[] = {
        {"first setting copied without a question", 0, std::nullopt, 3},
        {"change confirmed", 1, true, 3},
        {"change refused: this grid only", 1, false, 1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each pass starts with an empty table, so teachers and statuses written by the previous
        // case cannot reach this one.
        Exec(QStringLiteral("DELETE FROM MATIERES_CLASSES"));
        const int ici = Cours(maths, kA, QStringLiteral("G3A"), kProfA);
        const int autreD2 = Cours(maths, kB, QStringLiteral("G4A"), kProfA);
        const int autreDQ = Cours(maths, kC, QStringLiteral("G4C"), kProfA);
        const int autreCours = Cours(electricite, kB, QStringLiteral("G4A"), kProfA);
        // A second-language course of another grid, whatever its own code,
        // given by the teacher in an effective slot.
        const int groupe = Cours(langues, kB, QStringLiteral("G4A"));
        const int langue = Cours(neerlandais, kB, QStringLiteral("G4A"), 0, groupe);
        Slot(langue, 7, kProfA, c.statutAvant, 20);
        // The four plain courses get the starting status and function on the main teacher. The
        // language course already got the same values in slot 7, which shows that the copy also
        // finds a teacher outside the main columns.
        for (int id : {ici, autreD2, autreDQ, autreCours})
            Main(id, c.statutAvant, 20);
        Ouvre();
        Grille(kA, QStringLiteral("G3A"));
        Selectionne(ici, kProfA);
        if (c.reponse)
            boxes.Script(*c.reponse ? MessageAnswer::Yes : MessageAnswer::No);
        // Only the selection changes here, without the exit handler. The function is saved
        // together with the status by ChoisitStatut, so at most one question comes up.
        form->cmbFonction->setCurrentIndex(form->cmbFonction->findData(10));
        ChoisitStatut(3);
        if (c.reponse) {
            ASSERT_FALSE(boxes.Shown().isEmpty());
            EXPECT_EQ(boxes.Shown().last().text,
                      QStringLiteral("Voulez-vous changer ce statut dans toutes les grilles où le professeur donne ce "
                                     "cours ?\r\n\r\n(Une réponse négative ne changera le statut que dans la grille "
                                     "actuelle)"));
        }
        // The edited grid takes both new values in all three cases, whatever the answer about the
        // others.
        EXPECT_EQ(Col(ici, QStringLiteral("TYPE_STATUT_PROF")).toInt(), 3);
        EXPECT_EQ(Col(ici, QStringLiteral("FONCTION_ID")).toInt(), 10);
        // The function always follows; the status as the answer says.
        EXPECT_EQ(Col(autreD2, QStringLiteral("FONCTION_ID")).toInt(), 10);
        EXPECT_EQ(Col(autreD2, QStringLiteral("TYPE_STATUT_PROF")).toInt(), c.statutAutresD2);
        EXPECT_EQ(Col(langue, QStringLiteral("FONCTION_ID7")).toInt(), 10);
        EXPECT_EQ(Col(langue, QStringLiteral("TYPE_STATUT_PROF7")).toInt(), c.statutAutresD2);
        // Another course, and a grid of another kind, keep theirs.
        EXPECT_EQ(Col(autreCours, QStringLiteral("FONCTION_ID")).toInt(), 20);
        EXPECT_EQ(Col(autreDQ, QStringLiteral("FONCTION_ID")).toInt(), 20);
        EXPECT_EQ(Col(autreDQ, QStringLiteral("TYPE_STATUT_PROF")).toInt(), c.statutAvant);
        // The next pass loads another school into ecole, so the window that points to the current
        // one must be closed first.
        form.reset();
    }
}

TEST_F(CarnetFixture, SecondLanguageCourseCodeLivesInItsOwnColumn)
{
    // The language course hangs under a group course, and that makes it a second-language course.
    // POLY1 is used because it offers every official course; G3A would not list 1003.
    const int groupe = Cours(langues, kA, QStringLiteral("POLY1"));
    const int langue = Cours(neerlandais, kA, QStringLiteral("POLY1"), kProfB, groupe);
    Ouvre();
    Grille(kA, QStringLiteral("POLY1"));
    const int r = Ligne(langue, kProfB);
    ASSERT_GE(r, 0);
    EXPECT_EQ(form->grdMatieres->cellText(r, 1), QStringLiteral("1002"));
    Selectionne(langue, kProfB);
    EXPECT_EQ(form->cmbCodeCours->currentText(), QStringLiteral("1002 - Néerlandais"));
    // Choosing English writes the second-language code, not the plain one.
    form->cmbCodeCours->setCurrentIndex(Items(form->cmbCodeCours).indexOf(QStringLiteral("1003 - Anglais")));
    form->cmbCodeCoursExit();
    // The code belongs to the subject in MATIERES, not to the class subject, so the check looks
    // there: LM2 holds 1003 and the plain code is still 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODE_OFFICIEL_LM2 FROM MATIERES WHERE MATIEREID = %1").arg(neerlandais))
                  .toInt(),
              1003);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODE_OFFICIEL FROM MATIERES WHERE MATIEREID = %1").arg(neerlandais))
                  .toInt(),
              0);
    EXPECT_EQ(form->grdMatieres->cellText(r, 1), QStringLiteral("1003"));
}

TEST_F(CarnetFixture, RemovingTheLastEffectiveTeacherShowsTheMainTeacherAgain)
{
    // The course has a main teacher and one effective teacher in slot 3. While the group flag is
    // set, the rows come from the slots, so the main teacher has no row at first.
    const int id = Cours(maths, kA, QStringLiteral("G3A"), kProfA);
    Slot(id, 3, kProfB, 2, 10);
    Ouvre();
    Grille(kA, QStringLiteral("G3A"));
    EXPECT_EQ(Ligne(id, kProfA), -1);
    Selectionne(id, kProfB);
    ASSERT_TRUE(form->btnSuppressProf->isEnabled());
    boxes.Script(MessageAnswer::Yes);
    form->btnSuppressProfClick();
    // Removing the last slot teacher must also clear the group flag; otherwise the course would
    // still count as shared and the main teacher would not come back. The id may be stored as null
    // or 0, both meaning an empty slot.
    EXPECT_EQ(Col(id, QStringLiteral("FLG_GROUPE_PROF")).toInt(), 0);
    EXPECT_TRUE(Col(id, QStringLiteral("PROFID3")).isNull() || Col(id, QStringLiteral("PROFID3")).toInt() == 0);
    EXPECT_EQ(Col(id, QStringLiteral("TYPE_STATUT_PROF3")).toInt(), 0);
    EXPECT_GE(Ligne(id, kProfA), 0);
    EXPECT_EQ(Ligne(id, kProfB), -1);
}

TEST_F(CarnetFixture, ATeacherWithoutFirstNameIsAskedAtEverySaveUntilGiven)
{
    const int id = Cours(maths, kA, QStringLiteral("G3A"), kSansPrenom);
    Ouvre();
    Grille(kA, QStringLiteral("G3A"));
    Selectionne(id, kSansPrenom);
    // The first save cancels the question and the second answers it. The first name is still
    // missing after the cancel, so the second save has to ask again.
    const char *reponses[] = {nullptr, "Claire"};
    int questions = 0;
    for (const char *reponse : reponses) {
        ScopedModalHandler h([&](QDialog &d) {
            auto &q = static_cast<QInputDialog &>(d);
            EXPECT_EQ(q.windowTitle(), QStringLiteral("Prénom du professeur manquant"));
            EXPECT_EQ(q.labelText(), QStringLiteral("Introduisez le prénom du professeur : "));
            ++questions;
            if (!reponse)
                return int(QDialog::Rejected);
            q.setTextValue(QString::fromLatin1(reponse));
            return int(QDialog::Accepted);
        });
        // questions is 0 on the first pass and 1 on the second, so the fields receive "M-0" and
        // then "M-1". The last value is the one expected in the table.
        form->edMatricule->setText(QStringLiteral("M-%1").arg(questions));
        form->edMatriculeExit();
    }
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PRENOM FROM PROFESSEUR WHERE PROFESSEUR_ID = 95003")).toString(),
              QStringLiteral("Claire"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MATRICULE FROM PROFESSEUR WHERE PROFESSEUR_ID = 95003")).toString(),
              QStringLiteral("M-1"));
    // Given once, never asked again.
    ScopedModalHandler aucune([](QDialog &) {
        ADD_FAILURE() << "no question expected";
        return int(QDialog::Rejected);
    });
    form->edMatriculeExit();
}

TEST_F(CarnetFixture, ShowingAGridWritesNothingAndANinthTeacherIsReported)
{
    // No main teacher and no numbered slot: the nine teachers are attached through
    // AddSharedTeacher alone. The slots therefore stay empty in the table until something saves
    // the course.
    const int id = Cours(maths, kA, QStringLiteral("G3A"));
    for (int k = 0; k < 9; ++k)
        AddSharedTeacher(id, kProfEffectifs + k, {});
    // Taken before the window opens, so a write made while loading or displaying would show up as
    // a difference.
    const QStringList avant = LignesStockees();
    Ouvre();
    // The answer is queued before the grid is selected, because the warning appears during the
    // selection.
    boxes.Script(MessageAnswer::Ok);
    Grille(kA, QStringLiteral("G3A"));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown().at(0).text,
              QStringLiteral("Le cours \"Maths carnet\" compte 9 professeurs : seuls les huit premiers peuvent "
                             "recevoir une fonction, un statut et des heures."));
    // Nine rows, the ninth without slot.
    for (int k = 0; k < 9; ++k)
        EXPECT_GE(Ligne(id, kProfEffectifs + k), 0) << k;
    EXPECT_EQ(LignesStockees(), avant);

    // Walking the whole book writes nothing either, and asks nothing.
    QStringList lignes;
    form->BuildCarnet(lignes);
    form->CheckCarnet();
    EXPECT_EQ(LignesStockees(), avant);
    // The count is still 1, so the walk over the book did not repeat the warning about the ninth
    // teacher.
    EXPECT_EQ(boxes.Shown().size(), 1);

    // An edit of one of its rows writes the eight copied slots.
    boxes.Script(MessageAnswer::Ok);
    Grille(kA, QStringLiteral("G3A"));
    Selectionne(id, kProfEffectifs + 1);
    form->edMatricule->setText(QStringLiteral("MAT2"));
    form->edMatriculeExit();
    // Slot 1 gets 95010 and slot 8 gets 95017. The ninth teacher, 95018, has no column to go to,
    // which is what the warning announced.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(Col(id, QStringLiteral("PROFID%1").arg(k)).toInt(), kProfEffectifs + k - 1) << k;
}

TEST_F(CarnetFixture, ANinthEffectiveTeacherIsReportedNotDropped)
{
    const int id = Cours(maths, kA, QStringLiteral("G3A"));
    // Fills all eight slots: k = 1 is 95010, k = 8 is 95017. Adding one more teacher then has
    // nowhere to go.
    for (int k = 1; k <= 8; ++k)
        Slot(id, k, kProfEffectifs + k - 1);
    const QStringList avant = LignesStockees();
    Ouvre();
    Grille(kA, QStringLiteral("G3A"));
    Selectionne(id, kProfEffectifs);
    // Plays the user in the teacher dialog: picks Durant Anne by part of the text, since the entry
    // may hold more than the name, validates, and returns the result that the dialog itself has
    // set.
    ScopedModalHandler choix([&](QDialog &d) {
        auto &c = static_cast<TFrmChoixProfesseur &>(d);
        c.cmbProfesseur->setCurrentIndex(c.cmbProfesseur->findText(QStringLiteral("Durant Anne"), Qt::MatchContains));
        c.bntValiderClick();
        return d.result();
    });
    boxes.Script(MessageAnswer::Ok);
    form->btnChoixProfesseurClick();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text,
              QStringLiteral("Les huit professeurs effectifs du cours \"Maths carnet\" sont déjà attribués : Durant "
                             "Anne n'a pas été ajouté."));
    EXPECT_EQ(LignesStockees(), avant);
}

TEST_F(CarnetFixture, ARowChangedOnAnotherWorkstationIsRefusedAndReported)
{
    const int id = Cours(maths, kA, QStringLiteral("G3A"), kProfA);
    Ouvre();
    Grille(kA, QStringLiteral("G3A"));
    Selectionne(id, kProfA);
    // Another workstation gives the course a status meanwhile.
    Main(id, 2, 20);
    boxes.Script(MessageAnswer::Ok);
    form->cmbFonction->setCurrentIndex(form->cmbFonction->findData(10));
    ChoisitStatut(3);
    ASSERT_FALSE(boxes.Shown().isEmpty());
    EXPECT_EQ(boxes.Shown().last().kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown().last().text.contains(QStringLiteral("relues"))) << boxes.Shown().last().text.toStdString();
    // Status 2 and function 20 come from the other workstation. The refused save must leave both,
    // and not write the function while rejecting the status.
    EXPECT_EQ(Col(id, QStringLiteral("TYPE_STATUT_PROF")).toInt(), 2);
    EXPECT_EQ(Col(id, QStringLiteral("FONCTION_ID")).toInt(), 20);
}

TEST_F(CarnetFixture, VerificationMarksCompleteGridsAndShowsTheFirstAnomaly)
{
    struct Cas
    {
        const char *nom;
        bool sansCode; // a course of G4A without official code
    } cas[] = {{"complete book", false}, {"one course without code", true}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Exec(QStringLiteral("DELETE FROM MATIERES_CLASSES"));
        Cours(maths, kA, QStringLiteral("G3A"));
        // The subject is created without an official code, and its name becomes "Sans code 1",
        // which the anomaly text repeats further down.
        if (c.sansCode)
            Cours(AddSubject(QStringLiteral("Sans code %1").arg(int(c.sansCode)), QStringLiteral("0")), kB,
                  QStringLiteral("G4A"));
        Ouvre();
        const int avant = boxes.Shown().size();
        // A box is expected only when the book is complete. With an anomaly the window opens its
        // panel instead, and a box would raise the count checked below.
        if (!c.sansCode)
            boxes.Script(MessageAnswer::Ok);
        form->btnVerificationClick();
        QStringList marques;
        for (int i = 0; i < form->tvGrille->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *n = form->tvGrille->topLevelItem(i);
            // The check marks a complete grid through the user data of column 0, so the test reads
            // that flag and not an icon or a colour.
            if (n->data(0, Qt::UserRole).toBool())
                marques << n->text(1);
        }
        marques.sort();
        if (!c.sansCode) {
            ASSERT_EQ(boxes.Shown().size(), avant + 1);
            EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Toutes les attributions ont été effectuées."));
            // isVisibleTo asks whether the panel would be visible inside its window, so the result
            // does not depend on the window itself being on screen.
            EXPECT_FALSE(form->pnlAnomalie->isVisibleTo(form.get()));
            // G4A, G4C and POLY1 have no course at all and still count as complete, and the one
            // course of G3A has a code but no teacher.
            EXPECT_EQ(marques, (QStringList{QStringLiteral("G3A"), QStringLiteral("G4A"), QStringLiteral("G4C"),
                                            QStringLiteral("POLY1")}));
        } else {
            EXPECT_EQ(boxes.Shown().size(), avant);
            EXPECT_TRUE(form->pnlAnomalie->isVisibleTo(form.get()));
            ASSERT_EQ(form->ListViewAnomalie->topLevelItemCount(), 1);
            EXPECT_EQ(form->ListViewAnomalie->topLevelItem(0)->text(2),
                      QStringLiteral("Sans code 1 : Code cours non défini"));
            EXPECT_EQ(marques,
                      (QStringList{QStringLiteral("G3A"), QStringLiteral("G4C"), QStringLiteral("POLY1")}));
            // The anomaly's grid is the one shown.
            EXPECT_EQ(form->tvGrille->currentItem()->text(1), QStringLiteral("G4A"));
        }
        form.reset();
    }
}

TEST_F(CarnetFixture, HoursAndMatriculeOfTheShownSlotAreSaved)
{
    const int id = Cours(maths, kA, QStringLiteral("G3A"));
    // The teacher sits in slot 4, so the hours must land in HEURE_PROF4, the column with the
    // number of the displayed slot.
    Slot(id, 4, kProfB, 1, 10);
    Ouvre();
    Grille(kA, QStringLiteral("G3A"));
    Selectionne(id, kProfB);
    EXPECT_EQ(form->cmbStatut->currentText(), QStringLiteral("Temporaire"));
    EXPECT_EQ(form->cmbFonction->currentData().toInt(), 10);
    // The cases follow each other on the same row: a comma and a point are both accepted as
    // decimal separator, and "abc" must leave the 3.25 saved just before.
    struct Cas
    {
        const char *saisie;
        double stocke;
    } cas[] = {{"2,5", 2.5}, {"3.25", 3.25}, {"abc", 3.25}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.saisie);
        form->edTotHeure->setText(QString::fromLatin1(c.saisie));
        form->edTotHeureExit();
        EXPECT_DOUBLE_EQ(Col(id, QStringLiteral("HEURE_PROF4")).toDouble(), c.stocke);
    }
    form->edMatricule->setText(QStringLiteral("9876"));
    form->edMatriculeExit();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MATRICULE FROM PROFESSEUR WHERE PROFESSEUR_ID = 95002")).toString(),
              QStringLiteral("9876"));
    // The edits must also show in the grid without selecting it again: column 3 is the matricule,
    // 4 the hours, 5 the code of the function and 6 the short form of the status, T for
    // "Temporaire".
    const int r = Ligne(id, kProfB);
    EXPECT_EQ(form->grdMatieres->cellText(r, 3), QStringLiteral("9876"));
    EXPECT_EQ(form->grdMatieres->cellText(r, 4), QStringLiteral("3.25"));
    EXPECT_EQ(form->grdMatieres->cellText(r, 5), QStringLiteral("F10"));
    EXPECT_EQ(form->grdMatieres->cellText(r, 6), QStringLiteral("T"));
}

// The demo school with two qualifying grids, over the sample reference lists.
class CarnetDemo : public ChecksDb
{
};

TEST_F(CarnetDemo, ScreenshotOfTheBookOnTheDemoSchool)
{
    DataModule1->EnableCarnetAttribution();
    // The import comes first because the option label expected at the end, "Mécanicien automobile
    // (exemple)", is not inserted by this test and has to come from these lists.
    const TImportWBEResultat import = LoadReferencesWBEFixture(*DataModule1->DBItm);
    ASSERT_TRUE(import.Ok()) << import.Erreur.toStdString();
    AddClassCode(QStringLiteral("1 D3 5 P"), QStringLiteral("5PMA"), 2, 3, QStringLiteral("4101"));
    AddClassCode(QStringLiteral("1 DQ 4 TQ"), QStringLiteral("4TQE"), 3, 4, QStringLiteral("4102"));
    for (const char *g : {"5PMA", "4TQE"}) {
        // The first character of the grid code chooses the class: '5' gives "1 D3 5 P", anything
        // else "1 DQ 4 TQ". The same rule is used for the courses below and both must agree with
        // the AddClassCode calls.
        Etude e;
        e.classe = QString::fromLatin1(g[0] == '5' ? "1 D3 5 P" : "1 DQ 4 TQ");
        e.grille = QString::fromLatin1(g);
        for (int k = 0; k < 3; ++k)
            AddStudy(AddPupil(QStringLiteral("Démo"), e.grille), e);
    }
    const int francais = AddSubject(QStringLiteral("Français qualifiant"), QStringLiteral("0"), QString(), 1001);
    const int meca = AddSubject(QStringLiteral("Mécanique"), QStringLiteral("0"), QString(), 2001);
    const int math = AddSubject(QStringLiteral("Mathématiques qualifiantes"), QStringLiteral("0"), QString(), 1002);
    // Takes three different teachers of the fixture school, so that school must hold at least
    // three.
    const int t0 = school.teacherIds.at(0), t1 = school.teacherIds.at(1), t2 = school.teacherIds.at(2);
    Exec(QStringLiteral("UPDATE PROFESSEUR SET MATRICULE = '1234567890' WHERE PROFESSEUR_ID = %1").arg(t0));
    for (const char *grille : {"5PMA", "4TQE"}) {
        const QString classe = QString::fromLatin1(grille[0] == '5' ? "1 D3 5 P" : "1 DQ 4 TQ");
        // One structure serves the three inserts of a grid: class and grid stay, while subject and
        // teacher are changed between the calls.
        ClassSubject c;
        c.classe = classe;
        c.grille = QString::fromLatin1(grille);
        c.matiere = francais;
        c.prof = t0;
        const int fr = AddClassSubject(c);
        Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_STATUT_PROF = 3, FONCTION_ID = 13, NB_HEURE_PROF = 4 "
                            "WHERE MATIERESCLASSEID = %1")
                 .arg(fr));
        c.matiere = meca;
        c.prof = 0;
        const int mc = AddClassSubject(c);
        // Two effective teachers share this course, one complete and one with hours only, so the
        // picture shows both a filled row and a partly filled one.
        Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET FLG_GROUPE_PROF = 1, PROFID1 = %1, FONCTION_ID1 = 10, "
                            "TYPE_STATUT_PROF1 = 1, HEURE_PROF1 = 6, PROFID2 = %2, HEURE_PROF2 = 2 "
                            "WHERE MATIERESCLASSEID = %3")
                 .arg(t1)
                 .arg(t2)
                 .arg(mc));
        // c.prof is still 0 from the previous course, so this one is added without teacher.
        c.matiere = math;
        AddClassSubject(c);
    }
    auto ecole = Load(kYear, false, true);
    // Declared after ecole, so it is destroyed before the school it points to.
    TFrmTestCarnetAttribution form;
    form.SetEcole(ecole.get());
    form.resize(1100, 560);
    form.show();
    form.FormShow();
    ASSERT_EQ(form.tvGrille->topLevelItemCount(), 2);
    ASSERT_TRUE(form.SelectGrille(QStringLiteral("1 D3 5 P"), QStringLiteral("5PMA")));
    // One row for the French course, two for the shared mechanics course and one for the
    // mathematics course without teacher: 1 + 2 + 1 = 4.
    EXPECT_EQ(form.grdMatieres->rowCount(), 4);
    EXPECT_EQ(form.cmbLibelleOption->currentText(), QStringLiteral("4101 - Mécanicien automobile (exemple)"));
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // mkpath creates missing parent folders too and also succeeds when the folder already exists,
    // so the test can be run again; the picture of the previous run is overwritten.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/carnet-attribution.png")));
}

} // namespace
