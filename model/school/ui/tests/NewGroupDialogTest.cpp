/*
 * Drives the new-group dialog as a user would and checks what it offers and what it answers. The
 * fixture loads a school year from the test database, and the tests reach the controls by object
 * name. One test reads the dialog right after Initialise, without showing it; the other runs a
 * table of cases through ShowModal, where a handler types, picks and clicks before the answers are
 * read from the dialog's fields.
 */
#include "core/base/ui/ModalRunner.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/school/ui/Frm_NouveauGroupe.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

struct Controls
{
    QLabel *Label1;
    QLineEdit *edNomGroupe;
    QLabel *Label3;
    QComboBox *cmbProfs;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // To be checked before the pointers are used: findChild gives null for a control that is
    // missing or renamed.
    bool Complete() const { return Label1 && edNomGroupe && Label3 && cmbProfs && BitBtn1 && BitBtn2; }
};

Controls Find(QDialog &d)
{
    // The values are matched to the fields by position, so this order must follow the struct;
    // swapping two of the same type, such as the labels, would still compile.
    return {d.findChild<QLabel *>(QStringLiteral("Label1")),
            d.findChild<QLineEdit *>(QStringLiteral("edNomGroupe")),
            d.findChild<QLabel *>(QStringLiteral("Label3")),
            d.findChild<QComboBox *>(QStringLiteral("cmbProfs")),
            d.findChild<QPushButton *>(QStringLiteral("BitBtn1")),
            d.findChild<QPushButton *>(QStringLiteral("BitBtn2"))};
}

class NewGroupDialog : public YearDb
{
protected:
    NewGroupDialog() { ecole = Load(); }

    TProfesseur *Prof(int id) const { return ecole->GetProfesseurs()->FindById(id); }
    // The combo's entry of a teacher; -1 when not listed.
    static int EntryOf(const QComboBox &combo, const TProfesseur *p)
    {
        // Entries carry their teacher as a void pointer and the empty entry carries null, so a
        // null teacher is found at 0, not -1.
        for (int i = 0; i < combo.count(); ++i)
            if (combo.itemData(i).value<void *>() == p)
                return i;
        return -1;
    }

    std::unique_ptr<TEcole> ecole;
};

TEST_F(NewGroupDialog, ListsTheActiveTeachersAfterAnEmptyEntry)
{
    TFrmNouveauGroupe dialog;
    dialog.Initialise(ecole.get(), nullptr, false);
    const Controls c = Find(dialog);
    ASSERT_TRUE(c.Complete());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Création d'un nouveau groupe"));
    EXPECT_EQ(c.Label1->text(), QStringLiteral("Nom du groupe:"));
    EXPECT_EQ(c.Label3->text(), QStringLiteral("Nom du professeur:"));
    EXPECT_EQ(c.BitBtn1->text(), QStringLiteral("Valider"));
    EXPECT_EQ(c.BitBtn2->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(c.cmbProfs->maxVisibleItems(), 10);
    EXPECT_FALSE(c.cmbProfs->isEditable());
    EXPECT_FALSE(c.edNomGroupe->isReadOnly());

    // The expected texts follow the order of the year's own teacher list, so the comparison also
    // fixes the order of the combo.
    QStringList attendus{QString()};
    const TProfesseurs &profs = *ecole->GetProfesseurs();
    for (int i = 0; i < profs.Count(); ++i)
        if (!profs.GetItem(i)->OBSOLETE)
            attendus << profs.GetItem(i)->NOM + QLatin1Char(' ') + profs.GetItem(i)->PRENOM;
    QStringList listes;
    for (int i = 0; i < c.cmbProfs->count(); ++i)
        listes << c.cmbProfs->itemText(i);
    EXPECT_EQ(listes, attendus);
    EXPECT_EQ(c.cmbProfs->itemData(0).value<void *>(), nullptr);
    EXPECT_EQ(EntryOf(*c.cmbProfs, Prof(school.obsoleteTeacherId)), -1);
    // Nothing is selected at first, not even the empty entry; the cases "G2" and "G3" below show
    // that both end in a null teacher.
    EXPECT_EQ(c.cmbProfs->currentIndex(), -1);
}

TEST_F(NewGroupDialog, TheAnswersAreTheTypedNameAndTheChosenTeacher)
{
    TProfesseur *prof = Prof(school.teacherIds.at(4));
    TProfesseur *retraite = Prof(school.obsoleteTeacherId);
    struct Case
    {
        const char *what;
        bool modification;
        TProfesseur *actuel;    // the group's teacher before
        const char *nomInitial; // set by the caller before showing
        const char *frappe;     // typed in the name edit
        // The two negative values differ: -2 leaves the combo as Initialise set it, while -1 looks
        // up the entry of prof when the case runs, because its index is not known in the table.
        int choix;              // entry picked: -2 none, else its index (-1 for the teacher's)
        bool valide;            // Valider, else Annuler
        int resultat;
        const char *nom;
        TProfesseur *professeur;
        QString titre;
    };
    const QString creation = QStringLiteral("Création d'un nouveau groupe");
    const QString modification = QStringLiteral("Modification du professeur");
    // Each row isolates one rule. Twelve typed letters come back as ten; "XYZ" typed over "G5"
    // changes nothing, since the name is read-only in a modification; after Annuler both answers
    // stay empty although a name was typed and a teacher picked.
    const Case cases[] = {
        {"new group with a teacher", false, nullptr, "", "G1", -1, true, QDialog::Accepted, "G1", prof,
         creation},
        {"new group with the empty entry", false, nullptr, "", "G2", 0, true, QDialog::Accepted, "G2",
         nullptr, creation},
        {"nothing picked", false, nullptr, "", "G3", -2, true, QDialog::Accepted, "G3", nullptr, creation},
        {"name cut at ten characters", false, nullptr, "", "ABCDEFGHIJKL", 0, true, QDialog::Accepted,
         "ABCDEFGHIJ", nullptr, creation},
        {"change of teacher keeps the name", true, prof, "G5", "XYZ", 0, true, QDialog::Accepted, "G5",
         nullptr, modification},
        {"current teacher preselected", true, prof, "G6", "", -2, true, QDialog::Accepted, "G6", prof,
         modification},
        {"an obsolete teacher is not offered", true, retraite, "G7", "", -2, true, QDialog::Accepted, "G7",
         nullptr, modification},
        {"cancelled", false, nullptr, "", "G8", -1, false, QDialog::Rejected, "", nullptr, creation},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFrmNouveauGroupe dialog;
        // Set before Initialise, so the modification cases also check that Initialise keeps the
        // name it finds.
        dialog.edNomGroupe->setText(QString::fromUtf8(c.nomInitial));
        dialog.Initialise(ecole.get(), c.actuel, c.modification);
        bool vu = false;
        // Has to be in place before ShowModal, which runs it while the dialog is open. It captures
        // the case and vu by reference, and both outlive the call.
        ScopedModalHandler user([&](QDialog &d) {
            vu = true;
            const Controls k = Find(d);
            // ASSERT_TRUE cannot be used here: it returns no value, and this lambda must return a
            // result.
            if (!k.Complete()) {
                ADD_FAILURE() << "a control is missing";
                return d.result();
            }
            EXPECT_EQ(d.windowTitle(), c.titre);
            EXPECT_EQ(k.edNomGroupe->isReadOnly(), c.modification);
            EXPECT_EQ(d.focusWidget(), c.modification ? static_cast<QWidget *>(k.cmbProfs) : k.edNomGroupe);
            if (c.modification) {
                // For an obsolete teacher EntryOf gives -1, so this also expects that nothing is
                // preselected.
                EXPECT_EQ(k.cmbProfs->currentIndex(), EntryOf(*k.cmbProfs, c.actuel));
            }
            // The keys go straight to the name edit whichever control has the focus, so the
            // read-only state alone must stop them.
            QTest::keyClicks(k.edNomGroupe, QString::fromUtf8(c.frappe));
            if (c.choix == -1)
                k.cmbProfs->setCurrentIndex(EntryOf(*k.cmbProfs, prof));
            else if (c.choix >= 0)
                k.cmbProfs->setCurrentIndex(c.choix);
            QTest::mouseClick(c.valide ? k.BitBtn1 : k.BitBtn2, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        EXPECT_EQ(ShowModal(dialog), c.resultat);
        // Proves that the handler ran; otherwise its expectations would have been skipped
        // unnoticed.
        EXPECT_TRUE(vu);
        EXPECT_EQ(dialog.NomGroupe, QString::fromUtf8(c.nom));
        EXPECT_EQ(dialog.Professeur, c.professeur);
    }
    // Without these teachers the cases would prove little: a null prof would be found at the empty
    // entry, and the null answer would equal the expected one.
    ASSERT_NE(prof, nullptr);
    ASSERT_TRUE(retraite && retraite->OBSOLETE);
}

} // namespace
