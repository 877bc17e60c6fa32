// What is typed in the record is saved by the main window's "Enregistrer",
// kept across page changes, and asked about before the pupil goes.

#include "core/ui/LargeurColonne.h"
#include "students/ui/Etudiant_Divers.h"
#include "students/ui/tests/EtudiantFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace etudianttest::notes {

using M = MessageAnswer;

const QString kQuestion = QStringLiteral("Voulez-vous sauvegarder vos modifications ?");

class NotesFixture : public EtudiantFixture
{
protected:
    void SetUp() override
    {
        Exec(QStringLiteral("UPDATE ELEVES SET NOTES = NULL"));
        MakeMain();
    }

    int Premier() const { return school.studentIds.value(0); }
    int Second() const { return school.studentIds.value(1); }
    QVariant Notes(int eleveId) const
    {
        return Lit(QStringLiteral("SELECT NOTES FROM ELEVES WHERE ELEVE_ID = %1").arg(eleveId));
    }

    // The record docked again on the first pupil (after a case closed it),
    // its notes page shown with `texte` typed.
    void TapeNotes(const QString &texte)
    {
        if (!main->DockedForm()) {
            QAction *command = main->barModule->findChild<QAction *>(QStringLiteral("btnInfo"));
            ASSERT_NE(command, nullptr);
            command->trigger();
            form = qobject_cast<TFrmEtudiant *>(main->DockedForm());
            ASSERT_NE(form, nullptr);
        }
        ASSERT_TRUE(SelectInTree(Premier()));
        ShowPage(form->TabNotes);
        form->TabNotes->memNotes->moveCursor(QTextCursor::End);
        form->TabNotes->memNotes->insertPlainText(texte);
    }

    void Enregistrer()
    {
        QAction *bouton = main->barAdmin->findChild<QAction *>(QStringLiteral("btnEnregistrer"));
        ASSERT_NE(bouton, nullptr);
        bouton->trigger();
    }
};

TEST_F(NotesFixture, EnregistrerSavesTheNotesKeptAcrossPageChanges)
{
    TapeNotes(QStringLiteral("Asthme : "));
    // Another page and back: the typing is still there, not read again.
    ShowPage(form->TabDivers);
    ShowPage(form->TabNotes);
    form->TabNotes->memNotes->moveCursor(QTextCursor::End);
    form->TabNotes->memNotes->insertPlainText(QStringLiteral("inhalateur en classe"));
    EXPECT_TRUE(form->TabNotes->btnSaveMemo->isEnabled());
    EXPECT_FALSE(Notes(Premier()).isValid());

    Enregistrer();
    EXPECT_EQ(Notes(Premier()), QStringLiteral("Asthme : inhalateur en classe"));
    EXPECT_FALSE(form->TabNotes->btnSaveMemo->isEnabled());
    // Saved, nothing is asked when the pupil goes.
    ASSERT_TRUE(SelectInTree(Second()));
    EXPECT_EQ(form->TabNotes->memNotes->toPlainText(), QString());
}

// The memo holds what NOTES holds as it is typed: what is saved is what it shows.
TEST_F(NotesFixture, TheMemoHoldsTheColumnsWidthAsTyped)
{
    QPlainTextEdit *memo = form->TabNotes->memNotes;
    EXPECT_EQ(ColonneLiee(memo), QStringLiteral("ELEVES.NOTES"));
    const int largeur = LargeurColonne(QStringLiteral("ELEVES"), QStringLiteral("NOTES"));
    ASSERT_GT(largeur, 0);
    TapeNotes(QString(largeur + 20, QLatin1Char('n')));
    EXPECT_EQ(memo->toPlainText().size(), largeur);
    Enregistrer();
    EXPECT_EQ(Notes(Premier()).toString(), memo->toPlainText());
}

// "Enregistrer" leaves the control being typed in, so that its page writes
// it as leaving it does: the toolbar's button takes no focus.
TEST_F(NotesFixture, EnregistrerWritesTheEditBeingTypedIn)
{
    ShowPage(form->TabSortie);
    QLineEdit *personne = form->TabSortie->edReponsableAutoriseSortie;
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    personne->setFocus();
    ASSERT_TRUE(personne->hasFocus());
    QTest::keyClicks(personne, QStringLiteral("Mme Durand"));
    EXPECT_FALSE(Lit(QStringLiteral("SELECT PERSONNE_AUTORISEE FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(Premier()))
                     .isValid());
    Enregistrer();
    EXPECT_EQ(Lit(QStringLiteral("SELECT PERSONNE_AUTORISEE FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(Premier())),
              QStringLiteral("Mme Durand"));
}

// Each way of leaving the pupil asks; Oui saves the remark on the pupil it
// was typed for, Non drops it.
TEST_F(NotesFixture, LeavingThePupilWithUnsavedNotesAsks)
{
    const auto autreEleve = [this] { ASSERT_TRUE(SelectInTree(Second())); };
    const auto classe = [this] {
        TWindowMessage m(MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(form->Eleve()->Classe));
        QCoreApplication::sendEvent(form, &m);
    };
    const auto ferme = [this] { EXPECT_TRUE(main->UndockModuleForm()); };
    const auto annee = [this] { main->ChangeAnnee(school.year); };
    const auto programme = [this] { EXPECT_TRUE(main->close()); };
    struct Cas
    {
        const char *nom;
        std::function<void()> quitte;
        M reponse;
        bool stockee;
    } cas[] = {
        {"another pupil, Non", autreEleve, M::No, false},
        {"another pupil, Oui", autreEleve, M::Yes, true},
        {"a class, Oui", classe, M::Yes, true},
        {"the record closed, Non", ferme, M::No, false},
        {"the record closed, Oui", ferme, M::Yes, true},
        {"the year loaded again, Oui", annee, M::Yes, true},
        // Last: the program is gone after it.
        {"the program closed, Oui", programme, M::Yes, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Exec(QStringLiteral("UPDATE ELEVES SET NOTES = NULL"));
        const QString texte = QStringLiteral("Remarque : ") + QLatin1String(c.nom);
        TapeNotes(texte);
        ScriptedMessageResponder reponses{c.reponse};
        c.quitte();
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown()[0].text, kQuestion);
        EXPECT_EQ(Notes(Premier()), c.stockee ? QVariant(texte) : QVariant());
        if (main->DockedForm()) {
            // Nothing typed waits any more: the first pupil shows what is stored.
            ASSERT_TRUE(SelectInTree(Premier()));
            ShowPage(form->TabNotes);
            EXPECT_EQ(form->TabNotes->memNotes->toPlainText(), c.stockee ? texte : QString());
        }
    }
}

// A save refused on closing keeps the record open with what was typed.
TEST_F(NotesFixture, ARefusedSaveKeepsTheRecordOpen)
{
    TapeNotes(QStringLiteral("Lunettes"));
    {
        ScriptedMessageResponder reponses{M::Yes, M::Ok, M::Yes, M::Ok};
        Exec(QStringLiteral("ALTER TABLE ELEVES RENAME COLUMN NOTES TO NOTES_HS"));
        EXPECT_FALSE(main->UndockModuleForm());
        // Quitting the program is refused the same way.
        EXPECT_FALSE(main->close());
        Exec(QStringLiteral("ALTER TABLE ELEVES RENAME COLUMN NOTES_HS TO NOTES"));
        ASSERT_EQ(reponses.Shown().size(), 4);
        EXPECT_EQ(reponses.Shown()[1].kind, MessageKind::Error);
        EXPECT_EQ(reponses.Shown()[3].kind, MessageKind::Error);
    }
    ASSERT_EQ(main->DockedForm(), form);
    EXPECT_EQ(form->TabNotes->memNotes->toPlainText(), QStringLiteral("Lunettes"));
    EXPECT_TRUE(form->TabNotes->btnSaveMemo->isEnabled());
    Enregistrer();
    EXPECT_EQ(Notes(Premier()), QStringLiteral("Lunettes"));
}

} // namespace etudianttest::notes
