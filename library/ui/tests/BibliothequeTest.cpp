// The books window docked from "Listes des livres" in a librarian's session:
// a new book with its copies, the copy limit, the for-sale and not-returned
// flags, withdrawn copies, series entry, deletion and the label wizard.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "library/Class_Bibliotheque.h"
#include "library/LibrarySchema.h"
#include "library/ui/Frm_Bibliotheque.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "core/ui/tests/ParcoursLargeurs.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Reads one column of the top-level rows from first to last, so comparing the result with a list
// checks the order and the number of rows as well as their texts. Child rows are not visited.
QStringList BibtColonne(const QTreeWidget *liste, int colonne)
{
    QStringList textes;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        textes << liste->topLevelItem(i)->text(colonne);
    return textes;
}

// Keeps the order of the requests, so an equality check on the result also fails on a message too
// many, a missing one or a repeated one.
QStringList BibtTextes(const QList<MessageRequest> &boites)
{
    QStringList textes;
    for (const MessageRequest &b : boites)
        textes << b.text;
    return textes;
}

// toInt gives 0 for a value that does not convert, so a query returning nothing usable reads like
// a count of zero.
int BibtNombre(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// GoogleTest builds a new fixture object for each test, so each one starts from the same library:
// "Zoologie" and "Algèbre", both by Verne, with two copies each. The constructor fills the
// database first, then opens a librarian's session and docks the books window through its toolbar
// command. Tests act on that window through f and check the result both in its widgets and with
// direct SQL.
class FenetreBibliotheque : public ::testing::Test
{
protected:
    FenetreBibliotheque()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterLibrarySchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({2, 0, 2024});
        // Written as the program, before anyone logs in.
        TBibliotheque bibliotheque;
        // The author is saved before the books that point to him, because a book's row refers to
        // its author through AUTEUR_ID.
        auto *auteur = new TAuteur;
        auteur->Nom = QStringLiteral("Verne");
        bibliotheque.GetAuteurs()->Add(auteur);
        EXPECT_TRUE(bibliotheque.GetAuteurs()->Save());
        // The titles are added in reverse alphabetical order, so a list showing "Algèbre" before
        // "Zoologie" proves that it was sorted and not just filled in order of creation. The
        // accented title is why the literals go through fromUtf8.
        for (const char *titre : {"Zoologie", "Algèbre"}) {
            auto *livre = new TLivre;
            livre->Titre = QString::fromUtf8(titre);
            livre->Auteur = auteur;
            livre->SetNombreExemplaires(2);
            bibliotheque.Add(livre);
        }
        EXPECT_TRUE(bibliotheque.Save());
        InstallBibliothequeCommands();
        // The second argument is a mask with one bit per module: (1 << 15) - 1 is 32767, bits 0 to
        // 14 all set. The test of a user without the library right clears a single bit of the same
        // mask.
        main = OuvreSessionPrincipale(QStringLiteral("BIBLIO"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Prêt du livre")), QSize(1200, 800));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnListesLivres"));
        // ASSERT macros return from the function, which a constructor does not allow, so a missing
        // command is recorded here and the trigger is guarded by hand. Tests that use f then begin
        // with their own ASSERT_NE on it.
        EXPECT_NE(commande, nullptr);
        if (commande)
            commande->trigger();
        // Lets events posted by the command run before the docked form is read.
        QCoreApplication::processEvents();
        // The cast gives null when nothing is docked or when the form is of another class. f does
        // not own the form and must not be used once main has been reset.
        f = qobject_cast<TFrmBibliotheque *>(main->DockedForm());
    }
    ~FenetreBibliotheque() override
    {
        // The session's window goes first, while the data module and the registered commands still
        // exist. The commands and CurrentUser outlive the fixture object, so they are cleared by
        // hand to keep them from reaching the next test.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnListesLivres"));
        UnregisterModuleCommand(QStringLiteral("btnGestionLivres"));
        CurrentUser = TUser();
    }

    // A book of the window's collection by title.
    TLivre *Livre(const QString &titre) const
    {
        // Returns the first match in the window's own collection, or null. The pointer is
        // borrowed, so a test that deletes the book has to copy its Id beforehand.
        for (int i = 0; i < f->Bibliotheque()->Count(); ++i)
            if (f->Bibliotheque()->GetItem(i)->Titre == titre)
                return f->Bibliotheque()->GetItem(i);
        return nullptr;
    }
    // Finds the row by its exact title, which is in column 1, column 0 being the reference.
    // Exactly one row must match. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    void Choisit(QTreeWidget *liste, const QString &titre)
    {
        const QList<QTreeWidgetItem *> trouves = liste->findItems(titre, Qt::MatchExactly, 1);
        ASSERT_EQ(trouves.size(), 1) << titre.toStdString();
        // The row may be current already: chosen again as a click would.
        liste->setCurrentItem(nullptr);
        // Qt emits no change signal when the current item is set to itself, so without the null
        // step before it this call could leave the form's fields as they were.
        liste->setCurrentItem(trouves.front());
    }
    // Replaces the whole text at once and then sends a real Return key, so the form reacts as it
    // would to a user ending the entry. Setting the text alone would not send that key.
    void Entree(QLineEdit *edit, const QString &texte)
    {
        edit->setText(texte);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Declared before main because members are destroyed in reverse order: the data module must
    // outlast the windows that work on it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    TFrmBibliotheque *f = nullptr;
};

TEST_F(FenetreBibliotheque, ANewBookWithThreeCopiesDrawsOneReferenceAndIsSelectedInItsSortedList)
{
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pgLivres->currentWidget(), f->lstManuels);
    EXPECT_EQ(BibtColonne(f->lstManuels, 1), (QStringList{"Algèbre", "Zoologie"}));
    // Locked until a book is chosen; the for-sale box is left alone.
    EXPECT_TRUE(f->edTitre->isReadOnly());
    EXPECT_TRUE(f->chkEnVente->isEnabled());

    // A single Yes is scripted, for the question about the unknown author.
    ScriptedMessageResponder boites{MessageAnswer::Yes};
    f->btnAjout->click();
    EXPECT_FALSE(f->edTitre->isReadOnly());
    EXPECT_TRUE(f->rbManuel->isChecked());
    f->edTitre->setText(QStringLiteral("Histoire"));
    f->edExemplaire->setText(QStringLiteral("3"));
    // The combo box receives free text that matches no saved author, which is what makes the save
    // ask whether to create one.
    f->cmbAuteur->setEditText(QStringLiteral("Hergé"));
    f->edPrix->setText(QStringLiteral("12,50"));
    f->btnValider->click();

    EXPECT_EQ(BibtTextes(boites.Shown()), (QStringList{"Voulez-vous ajouter Hergé comme nouvel auteur ?"}));
    // The reference is empty on a new book and drawn by the save. Its value can't be known in
    // advance, so the test checks its length and then reuses it: for a reference R the copies must
    // be R-001, R-002 and R-003.
    const QString reference = f->edNumeroIdentifiant->text();
    EXPECT_EQ(reference.size(), 6);
    EXPECT_EQ(BibtColonne(f->lstManuels, 1), (QStringList{"Algèbre", "Histoire", "Zoologie"}));
    ASSERT_NE(f->lstManuels->currentItem(), nullptr);
    EXPECT_EQ(f->lstManuels->currentItem()->text(0), reference);
    EXPECT_EQ(f->lstManuels->currentItem()->text(2), QStringLiteral("Hergé"));
    EXPECT_EQ(BibtColonne(f->lstExemplaire, 0),
              (QStringList{reference + "-001", reference + "-002", reference + "-003"}));

    // The id is read from the database and not from the window, so the checks that follow bear on
    // what was really written.
    const int id = FirstValue(QStringLiteral("SELECT LIVRE_ID FROM BIBLIOTHEQUE WHERE TITRE = 'Histoire'")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NUM_REFERENCE FROM BIBLIOTHEQUE WHERE LIVRE_ID = %1").arg(id)).toString(),
              reference);
    EXPECT_DOUBLE_EQ(FirstValue(QStringLiteral("SELECT PRIX FROM BIBLIOTHEQUE WHERE LIVRE_ID = %1").arg(id)).toDouble(),
                     12.5);
    // The two arg calls fill %1 and %2 only. The last percent sign has no digit after it, so it
    // stays in the text as the SQL wildcard and matches any copy number after the dash.
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1 AND NUMERO_SERIE LIKE '%2-%'")
                             .arg(id)
                             .arg(reference)),
              3);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT a.NOM FROM AUTEURS a JOIN BIBLIOTHEQUE b ON b.AUTEUR_ID = a.AUTEUR_ID "
                                        "WHERE b.LIVRE_ID = %1")
                             .arg(id))
                  .toString(),
              QStringLiteral("Hergé"));

#ifdef QUIO_SCREENSHOT_DIR
    // Built only when QUIO_SCREENSHOT_DIR is defined. It has to be a string literal, since it is
    // joined to the file name at compile time.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/bibliotheque_livres.png")));
#endif
    // Saving again draws no other reference and adds no copy.
    f->btnValider->click();
    EXPECT_EQ(f->edNumeroIdentifiant->text(), reference);
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1").arg(id)), 3);
}

TEST_F(FenetreBibliotheque, CopyCountsThatAreRefusedChangeNothing)
{
    ASSERT_NE(f, nullptr);
    Choisit(f->lstManuels, QStringLiteral("Algèbre"));
    ASSERT_EQ(f->edExemplaire->text(), QStringLiteral("2"));
    const int id = Livre(QStringLiteral("Algèbre"))->Id;
    // One refused entry: what is typed, the message expected, and the text left in the edit
    // afterwards.
    struct Cas
    {
        const char *saisie;
        const char *message;
        const char *apres;
    };
    // The book has two copies. 1000 is over the limit and the edit goes back to 2, while "abc" and
    // 1, which is below the existing two, stay as typed. The order matters, because the 1 left by
    // the last case is the refused count that the save below runs into.
    const Cas cas[] = {
        {"1000", "Vous ne pouvez pas introduire un nombre d'exemplaire supérieur à 999.", "2"},
        {"abc", "Le nombre entré est incorrect", "abc"},
        {"1",
         "Le nombre total d'exemplaire attribué est inférieur à l'existant. Veuillez supprimer manuellement les "
         "exemplaires obsolètes.",
         "1"},
    };
    for (const Cas &c : cas) {
        // A new responder for each case, so Shown holds only the messages of that case.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        Entree(f->edExemplaire, QString::fromUtf8(c.saisie));
        EXPECT_EQ(BibtTextes(boites.Shown()), QStringList{QString::fromUtf8(c.message)}) << c.saisie;
        EXPECT_EQ(f->edExemplaire->text(), QString::fromUtf8(c.apres)) << c.saisie;
        EXPECT_EQ(f->lstExemplaire->topLevelItemCount(), 2) << c.saisie;
    }
    // Saving with a refused count writes nothing.
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The title is changed together with the bad count to show that the whole save is refused,
        // not just the copies.
        f->edTitre->setText(QStringLiteral("Algèbre II"));
        f->btnValider->click();
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TITRE FROM BIBLIOTHEQUE WHERE LIVRE_ID = %1").arg(id)).toString(),
              QStringLiteral("Algèbre"));
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1").arg(id)), 2);

    // 999 is the last count allowed: Enter numbers the copies, the save writes them.
    ScriptedMessageResponder aucune;
    // The refused save left "Algèbre II" in the edit, so the title is put back before the save
    // that must succeed.
    f->edTitre->setText(QStringLiteral("Algèbre"));
    Entree(f->edExemplaire, QStringLiteral("999"));
    EXPECT_EQ(f->lstExemplaire->topLevelItemCount(), 999);
    // Going from 2 to 999 adds 997 copies that exist only in the window at this point. The
    // database still holds 2 until Valider runs.
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1").arg(id)), 2);
    EXPECT_TRUE(f->Valider());
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1").arg(id)), 999);
    EXPECT_TRUE(aucune.Shown().isEmpty());
}

TEST_F(FenetreBibliotheque, BadTitlesAndPricesAreRefusedWithNothingWritten)
{
    ASSERT_NE(f, nullptr);
    const int livres = BibtNombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE"));
    struct Cas
    {
        const char *titre;
        const char *prix;
        const char *message;
    };
    // Each case has one fault only: a title made of spaces with a valid price, then a valid title
    // with a price that is not a number, then with a negative one. The message quotes the price as
    // it was typed.
    const Cas cas[] = {
        {"  ", "3", "Un livre doit obligatoirement porter un titre."},
        {"Atlas", "douze",
         "Le prix « douze » n'est pas un montant valide : indiquez un nombre d'euros, par exemple 12,50."},
        {"Atlas", "-4", "Le prix « -4 » n'est pas un montant valide : indiquez un nombre d'euros, par exemple 12,50."},
    };
    for (const Cas &c : cas) {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Each round starts another new book, dropping the one refused before it. The counts after
        // the loop show that none of them reached the table or the collection.
        f->btnAjout->click();
        f->edTitre->setText(QString::fromUtf8(c.titre));
        f->edExemplaire->setText(QStringLiteral("1"));
        f->edPrix->setText(QString::fromUtf8(c.prix));
        EXPECT_FALSE(f->Valider()) << c.prix;
        EXPECT_EQ(BibtTextes(boites.Shown()), QStringList{QString::fromUtf8(c.message)}) << c.prix;
    }
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE")), livres);
    EXPECT_EQ(f->Bibliotheque()->Count(), livres);

    // The decimal comma, or an empty price for none.
    for (const auto &[prix, attendu] : {std::pair{"7,25", 7.25}, std::pair{"", 0.0}}) {
        ScriptedMessageResponder boites;
        f->btnAjout->click();
        // The price is made part of the title so that each round's book can be looked up by its
        // own name.
        f->edTitre->setText(QStringLiteral("Atlas ") + QString::fromUtf8(prix));
        f->edPrix->setText(QString::fromUtf8(prix));
        EXPECT_TRUE(f->Valider());
        EXPECT_DOUBLE_EQ(FirstValue(QStringLiteral("SELECT PRIX FROM BIBLIOTHEQUE WHERE TITRE = 'Atlas %1'")
                                        .arg(QString::fromUtf8(prix)))
                             .toDouble(),
                         attendu);
        // After the save the edit shows the stored price again: 7,25 keeps its comma, and an empty
        // entry comes back as 0.
        EXPECT_EQ(f->edPrix->text(), attendu == 0 ? QStringLiteral("0") : QStringLiteral("7,25"));
    }
}

TEST_F(FenetreBibliotheque, ForSaleTicksNotReturnedAndSeriesEntryKeepsTheBoxForTheNextBook)
{
    ASSERT_NE(f, nullptr);
    ScriptedMessageResponder boites;
    // The page in front decides the kind of a new book, so it has to be chosen before btnAjout is
    // clicked. On this page the new book starts with rbAutre checked.
    f->pgLivres->setCurrentWidget(f->lstAutres);
    f->btnSerie->setChecked(true);
    f->btnAjout->click();
    EXPECT_TRUE(f->rbAutre->isChecked());
    // Only the for-sale box is ticked here. The test never touches chkNonRepris, so the NON_REPRIS
    // value checked further down must come from the form.
    f->chkEnVente->setChecked(true);
    f->edTitre->setText(QStringLiteral("Calculatrice"));
    f->edPrix->setText(QStringLiteral("15"));
    EXPECT_TRUE(f->Valider());

    // A new book of the same page is ready, the for-sale box as it was.
    EXPECT_TRUE(f->edTitre->text().isEmpty());
    EXPECT_TRUE(f->edNumeroIdentifiant->text().isEmpty());
    EXPECT_TRUE(f->rbAutre->isChecked());
    EXPECT_TRUE(f->chkEnVente->isChecked());
    EXPECT_FALSE(f->chkNonRepris->isChecked());
    ASSERT_NE(f->LivreCourant(), nullptr);
    // An Id of zero or less marks a book that has no row in the database yet.
    EXPECT_LE(f->LivreCourant()->Id, 0);
    EXPECT_EQ(BibtColonne(f->lstAutres, 1), QStringList{"Calculatrice"});

    // Enter in the title saves, as the default button did.
    f->edTitre->setText(QStringLiteral("Compas"));
    f->chkEnVente->setChecked(false);
    QTest::keyClick(f->edTitre, Qt::Key_Return);
    EXPECT_EQ(BibtColonne(f->lstAutres, 1), (QStringList{"Calculatrice", "Compas"}));
    EXPECT_TRUE(boites.Shown().isEmpty());

    struct Attendu
    {
        const char *titre;
        int achat;
        // Kept as text to tell a set flag, "1", from a column left empty. Qt treats a null and an
        // empty QString as equal, so either one satisfies the second case.
        QString nonRepris;
        int type;
    };
    for (const Attendu &a : {Attendu{"Calculatrice", 1, "1", 3}, Attendu{"Compas", 0, QString(), 3}}) {
        const QString where = QStringLiteral(" FROM BIBLIOTHEQUE WHERE TITRE = '%1'").arg(QString::fromUtf8(a.titre));
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_ACHAT") + where).toInt(), a.achat) << a.titre;
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT NON_REPRIS") + where).toString(), a.nonRepris) << a.titre;
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT TYPE_LIVRE") + where).toInt(), a.type) << a.titre;
    }
    // Chosen again, the sold book shows both boxes ticked.
    Choisit(f->lstAutres, QStringLiteral("Calculatrice"));
    EXPECT_TRUE(f->chkEnVente->isChecked());
    EXPECT_TRUE(f->chkNonRepris->isChecked());
    EXPECT_EQ(f->edPrix->text(), QStringLiteral("15"));
}

TEST_F(FenetreBibliotheque, AWithdrawnCopyLeavesTheListButStillCounts)
{
    ASSERT_NE(f, nullptr);
    Choisit(f->lstManuels, QStringLiteral("Zoologie"));
    const QString reference = f->edNumeroIdentifiant->text();
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // With no current row the action must stop at this message and not ask for a confirmation.
        f->lstExemplaire->setCurrentItem(nullptr);
        f->actSupprimerExemplaire->trigger();
        EXPECT_EQ(BibtTextes(boites.Shown()), QStringList{"Veuillez sélectionner un exemplaire dans la liste."});
    }
    // Answers are used in order: the first trigger gets the No and leaves both rows, the second
    // gets the Yes and removes one.
    ScriptedMessageResponder boites{MessageAnswer::No, MessageAnswer::Yes};
    f->lstExemplaire->setCurrentItem(f->lstExemplaire->topLevelItem(1));
    f->actSupprimerExemplaire->trigger();
    EXPECT_EQ(f->lstExemplaire->topLevelItemCount(), 2);
    // The row is not chosen again, so this also checks that a No leaves the copy selected.
    f->actSupprimerExemplaire->trigger();
    EXPECT_EQ(BibtTextes(boites.Shown()),
              QStringList(2, QStringLiteral("Confirmez-vous la suppression de l'exemplaire n°%1-002 ?").arg(reference)));
    EXPECT_EQ(BibtColonne(f->lstExemplaire, 0), QStringList{reference + "-001"});
    // One row is left in the list, but the count stays at 2 because the withdrawn copy is still
    // part of the total.
    EXPECT_EQ(f->edExemplaire->text(), QStringLiteral("2"));
    // The copy keeps its row and is only flagged, and this is already in the database without a
    // call to Valider.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_OBSOLETE FROM EXEMPLAIRES WHERE NUMERO_SERIE = '%1-002'")
                             .arg(reference))
                  .toInt(),
              1);

    // Numbering goes on after the withdrawn copy.
    ScriptedMessageResponder suite;
    // The total of 3 includes the withdrawn copy, so just one copy is added. It becomes 003, and
    // the number 002 is not given out again.
    Entree(f->edExemplaire, QStringLiteral("3"));
    EXPECT_TRUE(f->Valider());
    EXPECT_EQ(BibtColonne(f->lstExemplaire, 0), (QStringList{reference + "-001", reference + "-003"}));
    EXPECT_EQ(f->edExemplaire->text(), QStringLiteral("3"));
    EXPECT_TRUE(suite.Shown().isEmpty());
}

TEST_F(FenetreBibliotheque, DeletingABookRemovesItOrWithdrawsItOnceLent)
{
    ASSERT_NE(f, nullptr);
    const int eleve = school.studentIds.at(0);
    TLivre *lent = Livre(QStringLiteral("Zoologie"));
    ASSERT_NE(lent, nullptr);
    // The ids are copied now because the checks after the deletions need them when the book
    // objects may be gone.
    const int lentId = lent->Id;
    const int neverLentId = Livre(QStringLiteral("Algèbre"))->Id;
    const QString numero = lent->GetExemplaires()->GetItem(0)->NumeroSerie;
    // A loan refers to a copy by its serial number, not by an id. This one already has a return
    // date, so the test shows that a past loan is enough to keep the book's row.
    ExecSql(QStringLiteral("INSERT INTO EMPRUNT_LIVRE (EMPRUNT_LIVRE_ID, ELEVE_ID, EXEMPLAIRE_NUM, DATE_SORTIE, "
                           "DATE_ENTREE) VALUES (900001, %1, '%2', '2024-09-10', '2024-09-20')")
                .arg(eleve)
                .arg(numero));

    // A no keeps the book.
    {
        ScriptedMessageResponder boites{MessageAnswer::No};
        Choisit(f->lstManuels, QStringLiteral("Algèbre"));
        f->btnSupprimer->click();
        EXPECT_EQ(BibtTextes(boites.Shown()),
                  QStringList{"Confirmez vous la suppression définitive de ce livre et de ses éventuels exemplaires ?"});
        EXPECT_EQ(f->lstManuels->topLevelItemCount(), 2);
    }
    // One Yes for each of the two deletions below. The first acts on "Algèbre", still selected
    // after the No.
    ScriptedMessageResponder boites{MessageAnswer::Yes, MessageAnswer::Yes};
    f->btnSupprimer->click();
    EXPECT_EQ(BibtColonne(f->lstManuels, 1), QStringList{"Zoologie"});
    EXPECT_EQ(f->LivreCourant(), nullptr);
    EXPECT_TRUE(f->edTitre->isReadOnly());
    EXPECT_EQ(f->lstExemplaire->topLevelItemCount(), 0);
    // Never lent, so the book and its copies are really erased from both tables.
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE WHERE LIVRE_ID = %1").arg(neverLentId)), 0);
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1").arg(neverLentId)), 0);

    Choisit(f->lstManuels, QStringLiteral("Zoologie"));
    f->btnSupprimer->click();
    EXPECT_EQ(f->lstManuels->topLevelItemCount(), 0);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_OBSOLETE FROM BIBLIOTHEQUE WHERE LIVRE_ID = %1").arg(lentId)).toInt(),
              1);
    // Both copies are flagged, although only the first was ever lent.
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM EXEMPLAIRES WHERE LIVRE_ID = %1 AND FLG_OBSOLETE = 1")
                             .arg(lentId)),
              2);
}

TEST_F(FenetreBibliotheque, ThePrintButtonOpensTheLabelWizardOnTheCurrentBook)
{
    ASSERT_NE(f, nullptr);
    QList<QPair<TLivre *, TBibliotheque *>> appels;
    // Replaces the opening of the wizard with a recorder, so no modal dialog blocks the test and
    // the arguments can be compared.
    f->OuvreEtiquettes = [&](QWidget *, TLivre *livre, TBibliotheque *bibliotheque) {
        appels.append({livre, bibliotheque});
    };
    TWindowMessage impression(MSG_IMPRESSION);
    // sendEvent delivers at once and does not take ownership, so the same event on the stack can
    // be sent three times. Nothing is selected yet at this first call, hence the null book
    // expected in appels[0].
    QCoreApplication::sendEvent(f, &impression);
    Choisit(f->lstManuels, QStringLiteral("Zoologie"));
    QCoreApplication::sendEvent(f, &impression);
    // A book not saved yet has no copies to label.
    f->btnAjout->click();
    QCoreApplication::sendEvent(f, &impression);
    // An ASSERT, because the lines below index the list and must not run when a call is missing.
    ASSERT_EQ(appels.size(), 3);
    EXPECT_EQ(appels[0].first, nullptr);
    EXPECT_EQ(appels[1].first, Livre(QStringLiteral("Zoologie")));
    EXPECT_EQ(appels[2].first, nullptr);
    for (const auto &a : appels)
        EXPECT_EQ(a.second, f->Bibliotheque());
}

TEST_F(FenetreBibliotheque, AUserWithoutTheLibraryRightSavesNothing)
{
    // Ends the librarian's session before the second user's begins. The form behind f was docked
    // in that session, so the test works on a form of its own.
    main.reset();
    const int pretLivre = ModuleIndex(QStringLiteral("Prêt du livre"));
    // Clears only the bit of the lending module. If its index were 3, the mask would go from 32767
    // to 32759.
    main = OuvreSessionPrincipale(QStringLiteral("SECRET"), ((1 << 15) - 1) & ~(1 << pretLivre), 0);
    TFrmBibliotheque fenetre;
    fenetre.show();
    QCoreApplication::processEvents();
    const int livres = BibtNombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE"));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    fenetre.btnAjout->click();
    fenetre.edTitre->setText(QStringLiteral("Refusé"));
    fenetre.edExemplaire->setText(QStringLiteral("2"));
    EXPECT_FALSE(fenetre.Valider());
    EXPECT_EQ(BibtTextes(boites.Shown()), QStringList{"Vous n'êtes pas autorisé à faire cette action."});
    EXPECT_EQ(BibtNombre(QStringLiteral("SELECT COUNT(*) FROM BIBLIOTHEQUE")), livres);
    // The book stays the window's, out of the collection.
    EXPECT_EQ(fenetre.Bibliotheque()->Count(), livres);
    ASSERT_NE(fenetre.LivreCourant(), nullptr);
    EXPECT_LE(fenetre.LivreCourant()->Id, 0);
    EXPECT_EQ(BibtColonne(fenetre.lstManuels, 1), (QStringList{"Algèbre", "Zoologie"}));
}

TEST_F(FenetreBibliotheque, TextEditsHoldTheirColumns)
{
    ASSERT_NE(f, nullptr);
    // Starting a new book unlocks the edits, which are read-only while no book is chosen.
    f->btnAjout->click();
    // The copies' count and the price are numbers with their own messages.
    EXPECT_EQ(EcartsDeLargeur(f, {QStringLiteral("edExemplaire"), QStringLiteral("edPrix")}), QStringList());
    // 32767 is the default limit of a QLineEdit, so a smaller positive value proves that the title
    // was given a limit of its own.
    EXPECT_GT(f->edTitre->maxLength(), 0);
    EXPECT_LT(f->edTitre->maxLength(), 32767);
}

} // namespace
