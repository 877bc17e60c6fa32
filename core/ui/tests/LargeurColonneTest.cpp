/*
 * Checks how edits are tied to the columns of a declared table, on real Qt widgets. LieAColonne
 * and LieColonnesGrille make the binding, and ColonneLiee and LargeurLiee read it back from the
 * widget. EcartsDeLargeur then uses those two readers to compare a whole window with its bindings.
 * The fixture registers the table before a test body runs, since a binding looks its width up in
 * the schema.
 */
#include "core/ui/LargeurColonne.h"
#include "core/ui/tests/ParcoursLargeurs.h"
#include "platform/Schema.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

namespace {

// A table of this test only: the registry is the program's, the database none.
struct TableEssai
{
    TableEssai()
    {
        // LOCAL holds 10 characters and CODE holds 1, while DETAILS is a memo and NOMBRE a number,
        // so both a limit and its absence can be tested. gtest builds a fresh fixture for each
        // test, so this registration is repeated under the same name within one run.
        Schema::Register({QStringLiteral("largeurs_essai"),
                          QStringLiteral("dbitm"),
                          1,
                          {{QStringLiteral("LARGEUR_ESSAI"),
                            {Int(QStringLiteral("ID"), true), Text(QStringLiteral("LOCAL"), 10),
                             Text(QStringLiteral("CODE"), 1), Memo(QStringLiteral("DETAILS")),
                             Int(QStringLiteral("NOMBRE"))},
                            {QStringLiteral("ID")},
                            {}}},
                          {},
                          {},
                          {}});
    }
};

// TableEssai comes first among the bases, so its constructor has declared the table before the
// test object is complete.
class LiaisonColonne : private TableEssai, public ::testing::Test
{
};

TEST_F(LiaisonColonne, TheEditHoldsWhatItsColumnHolds)
{
    struct Cas
    {
        const char *colonne;
        int auPlus;
        int maxLength; // of the edit after the binding
        int largeurLiee;
    };
    // 32767 is the maxLength a QLineEdit has by default, so it stands here for an edit that got no
    // limit. The last figure tells the two such cases apart: 0 for a column without a text width,
    // -1 for a column the schema does not know.
    const Cas cas[] = {
        {"LOCAL", 0, 10, 10},      {"local", 0, 10, 10},    // names as the schema's, whatever their case
        {"CODE", 0, 1, 1},         {"LOCAL", 4, 4, 4},      // a narrower width of the window
        {"LOCAL", 40, 10, 10},                              // never wider than the column
        {"DETAILS", 0, 32767, 0},                           // a memo: no limit
        {"DETAILS", 16, 16, 16},   {"NOMBRE", 0, 32767, 0}, // not a text column
        {"ABSENTE", 0, 32767, -1},                          // never declared: left alone, named by the walk
    };
    for (const Cas &c : cas) {
        QLineEdit edit;
        LieAColonne(&edit, QStringLiteral("largeur_essai"), QLatin1String(c.colonne), c.auPlus);
        EXPECT_EQ(edit.maxLength(), c.maxLength) << c.colonne << " " << c.auPlus;
        EXPECT_EQ(LargeurLiee(&edit), c.largeurLiee) << c.colonne << " " << c.auPlus;
        // The name reads back in capitals, table included, although the binding was given
        // largeur_essai. An undeclared column keeps its name too, which lets the walk report it.
        EXPECT_EQ(ColonneLiee(&edit),
                  QStringLiteral("LARGEUR_ESSAI.") + QString::fromLatin1(c.colonne).toUpper());
    }
    EXPECT_EQ(LargeurColonne(QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("LOCAL")), 10);
    EXPECT_EQ(LargeurColonne(QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("DETAILS")), 0);
    // Asked directly, an unknown table gives 0, the same answer as a memo. Only LargeurLiee, with
    // its -1, separates undeclared from unlimited.
    EXPECT_EQ(LargeurColonne(QStringLiteral("AUCUNE_TABLE"), QStringLiteral("LOCAL")), 0);
    QLineEdit libre;
    EXPECT_TRUE(ColonneLiee(&libre).isEmpty());
    EXPECT_EQ(LargeurLiee(&libre), -1);
}

TEST_F(LiaisonColonne, TypingStopsAtTheWidthAndSaysSo)
{
    QWidget fenetre;
    auto *edit = new QLineEdit(&fenetre);
    LieAColonne(edit, QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("LOCAL"));
    fenetre.show();
    edit->setFocus();
    // The keys arrive one by one: "Cour de re" is already 10 characters, spaces included, so the
    // eleventh is the first to be refused and to bring up the message.
    QTest::keyClicks(edit, QStringLiteral("Cour de recreation"));
    EXPECT_EQ(edit->text(), QStringLiteral("Cour de re"));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Ce champ contient au plus 10 caractères."));

    // A validator refusing a key is not the width's to explain.
    QToolTip::showText(fenetre.mapToGlobal(QPoint()), QStringLiteral("Autre bulle"), &fenetre);
    // The bubble shown just before serves as a marker: it would be replaced if the width's message
    // came up for this second edit.
    auto *code = new QLineEdit(&fenetre);
    LieAColonne(code, QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("LOCAL"));
    code->setValidator(new QIntValidator(code));
    code->setFocus();
    // The x would be only the second character of 10, so it is the integer validator that refuses
    // it, not the width.
    QTest::keyClicks(code, QStringLiteral("1x"));
    EXPECT_EQ(code->text(), QStringLiteral("1"));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Autre bulle"));
}

TEST_F(LiaisonColonne, AnEditableComboIsBoundThroughItsLineEdit)
{
    QComboBox combo;
    combo.setEditable(true);
    LieAColonne(&combo, QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("LOCAL"));
    EXPECT_EQ(combo.lineEdit()->maxLength(), 10);
    EXPECT_EQ(ColonneLiee(combo.lineEdit()), QStringLiteral("LARGEUR_ESSAI.LOCAL"));
    // The text is set by code and not typed, and it is cut as well: "Réfectoire" is exactly 10
    // characters.
    combo.setEditText(QStringLiteral("Réfectoire du bas"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Réfectoire"));
}

TEST_F(LiaisonColonne, AMemoTakesOutWhatGoesBeyondAsTypedOrPasted)
{
    QWidget fenetre;
    auto *memo = new QPlainTextEdit(&fenetre);
    // QPlainTextEdit has no maxLength of its own, so the binding has to hold the width by removing
    // text after it was inserted.
    LieAColonne(memo, QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("LOCAL"));
    fenetre.show();
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Salle 12 B et C"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Salle 12 B"));

    // A paste in the middle keeps the text that was there, and what fits.
    memo->setPlainText(QStringLiteral("Sal 12"));
    QTextCursor curseur = memo->textCursor();
    curseur.setPosition(3);
    memo->setTextCursor(curseur);
    // "Sal 12" has 6 characters, which leaves room for 4 of the 10 inserted. "le d" stays, between
    // "Sal" and " 12", and the cursor ends behind it, at 3 + 4 = 7. Cutting the end of the whole
    // text instead would have lost the " 12".
    memo->insertPlainText(QStringLiteral("le du fond"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Salle d 12"));
    EXPECT_EQ(memo->textCursor().position(), 7);

    // A memo column has no limit.
    QPlainTextEdit libre;
    LieAColonne(&libre, QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("DETAILS"));
    libre.setPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(libre.toPlainText().size(), 300);
}

TEST_F(LiaisonColonne, TheWalkNamesWrongWidthsAndUnboundEdits)
{
    QWidget fenetre;
    auto *juste = new QLineEdit(&fenetre);
    juste->setObjectName(QStringLiteral("edJuste"));
    LieAColonne(juste, QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("LOCAL"));
    auto *elargie = new QLineEdit(&fenetre);
    elargie->setObjectName(QStringLiteral("edElargie"));
    LieAColonne(elargie, QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("LOCAL"));
    // Changed after the binding, so the edit now says 30 while LargeurLiee still says 10: the walk
    // reports that difference.
    elargie->setMaxLength(30);
    auto *recherche = new QLineEdit(&fenetre);
    recherche->setObjectName(QStringLiteral("edRecherche"));
    auto *oubliee = new QLineEdit(&fenetre);
    oubliee->setObjectName(QStringLiteral("edOubliee"));
    auto *affichage = new QLineEdit(&fenetre);
    affichage->setObjectName(QStringLiteral("edAffichage"));
    affichage->setReadOnly(true);
    // The walk meets the line edit inside the combo, not the combo itself, and reports it under
    // the name of its parent combo.
    auto *combo = new QComboBox(&fenetre);
    combo->setObjectName(QStringLiteral("cmbLieu"));
    combo->setEditable(true);
    auto *memo = new QPlainTextEdit(&fenetre);
    memo->setObjectName(QStringLiteral("memFantome"));
    LieAColonne(memo, QStringLiteral("LARGEUR_ESSAI"), QStringLiteral("ABSENTE"));

    QStringList ecarts = EcartsDeLargeur(&fenetre, {QStringLiteral("edRecherche")});
    // Sorted so that the comparison does not depend on the order in which the walk finds the
    // widgets. edJuste, edRecherche and edAffichage must be missing: correctly bound, listed as an
    // exception, and read-only.
    ecarts.sort();
    EXPECT_EQ(ecarts,
              QStringList({QStringLiteral("cmbLieu : liée à aucune colonne"),
                           QStringLiteral("edElargie (LARGEUR_ESSAI.LOCAL) : 30 caractères au lieu de 10"),
                           QStringLiteral("edOubliee : liée à aucune colonne"),
                           QStringLiteral("memFantome : LARGEUR_ESSAI.ABSENTE n'est pas déclarée")}));
}

} // namespace

namespace {

TEST_F(LiaisonColonne, GridCellEditorsHoldTheirColumnsWidth)
{
    QTableWidget grille(1, 3);
    // The names go by grid column, and an empty one leaves its column unbound: column 1 keeps the
    // default 32767.
    LieColonnesGrille(&grille, QStringLiteral("LARGEUR_ESSAI"),
                      {QStringLiteral("LOCAL"), QString(), QStringLiteral("CODE")});
    const struct
    {
        int colonne;
        int maxLength;
        const char *liee;
    } cas[] = {{0, 10, "LARGEUR_ESSAI.LOCAL"}, {1, 32767, ""}, {2, 1, "LARGEUR_ESSAI.CODE"}};
    for (const auto &c : cas) {
        // Asking the delegate directly gives the editor a cell would open, without showing the
        // grid. The pointer deletes it at the end of each pass, before its parent viewport goes.
        std::unique_ptr<QWidget> editeur(grille.itemDelegate()->createEditor(
            grille.viewport(), QStyleOptionViewItem(), grille.model()->index(0, c.colonne)));
        auto *edit = qobject_cast<QLineEdit *>(editeur.get());
        ASSERT_NE(edit, nullptr) << c.colonne;
        EXPECT_EQ(edit->maxLength(), c.maxLength) << c.colonne;
        EXPECT_EQ(ColonneLiee(edit), QString::fromLatin1(c.liee)) << c.colonne;
    }
}

} // namespace
