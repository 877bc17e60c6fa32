// The legacy fee list window driven by the administration toolbar: an
// amount that cannot be read charges nobody, a saved entry shows its target,
// and deleting the only entry leaves one empty row and an empty panel.

#include "fees/Class_ListeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ui/Frm_ListeFrais.h"
#include "model/school/tests/year/YearFixture.h"
#include "shell/WindowMessages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace {

// Drives one TFrmListeFrais through a refused save, a good save and a deletion, sending it the
// toolbar's messages and then checking its widgets and the row counts of the fee tables. YearDb
// receives this function as its schema callback, and the fixture then loads the school that the
// window works on. The steps depend on each other: the refused amounts leave the form in entry
// mode, the valid amount completes that same entry, and the deletion acts on the row just saved.
void SchemaListeFraisFenetre()
{
    RegisterFeesSchema();
}

class ListeFraisFenetre : public YearDb
{
protected:
    ListeFraisFenetre() : YearDb({60, 0, kYear}, &SchemaListeFraisFenetre) { ecole = Load(); }

    // sendEvent delivers the message before it returns, so a test can check the window on the next
    // line. It does not take ownership of the event, which is why a local one will do.
    void Message(TFrmListeFrais &w, TMessageFenetre numero)
    {
        TWindowMessage m(numero);
        QCoreApplication::sendEvent(&w, &m);
    }
    static int Lignes(const char *table)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    }
    // A cell without an item reads as an empty string, so a blank row can be compared with a list
    // of empty texts.
    static QStringList Ligne(const QTableWidget *grille, int ligne)
    {
        QStringList textes;
        for (int c = 0; c < grille->columnCount(); ++c)
            textes << (grille->item(ligne, c) ? grille->item(ligne, c)->text() : QString());
        return textes;
    }

    std::unique_ptr<TEcole> ecole;
};

} // namespace

TEST_F(ListeFraisFenetre, UnreadableAmountRefusedThenSavedAndDeleted)
{
    TFrmListeFrais w;
    w.Init(ecole.get());
    w.show();
    EXPECT_EQ(w.grdListeFrais->rowCount(), 1);
    EXPECT_TRUE(w.edLibelle->isReadOnly());

    Message(w, MSG_NOUVEAU);
    EXPECT_FALSE(w.edLibelle->isReadOnly());
    w.edLibelle->setText(QStringLiteral("Piscine"));
    w.cmbConcerne->setCurrentIndex(kListeFraisAnnee);
    EXPECT_TRUE(w.lstAnnees->isVisibleTo(&w));
    w.lstAnnees->item(0)->setCheckState(Qt::Checked);
    w.lstAnnees->item(1)->setCheckState(Qt::Checked);
    // In turn: a currency sign after the number, three decimals, a word and an empty field. Each
    // refusal keeps the form in Nouveau with its other fields, so the next amount can be tried
    // without a new MSG_NOUVEAU.
    for (const char *montant : {"12,5 €", "12,345", "douze", ""}) {
        w.edMontant->setText(QString::fromUtf8(montant));
        boxes.Script(MessageAnswer::Ok);
        Message(w, MSG_ENREGISTRER);
        ASSERT_FALSE(boxes.Shown().isEmpty()) << montant;
        EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez indiquer un montant valide")) << montant;
        EXPECT_EQ(w.Mode(), TFrmListeFrais::TMode::Nouveau) << montant;
        EXPECT_EQ(Lignes("LISTE_FRAIS") + Lignes("FRAIS_ELEVE_OLD"), 0) << montant;
    }

    w.edMontant->setText(QStringLiteral("12,50"));
    Message(w, MSG_ENREGISTRER);
    EXPECT_EQ(w.Mode(), TFrmListeFrais::TMode::Consultation);
    EXPECT_EQ(Ligne(w.grdListeFrais, 0),
              QStringList({QStringLiteral("Piscine"), QStringLiteral("12,50"), QStringLiteral("2 années")}));
    EXPECT_GT(Lignes("FRAIS_ELEVE_OLD"), 0);
    // One attribution row is written for each of the two years ticked above, while the list sums
    // them up as "2 années".
    EXPECT_EQ(Lignes("LISTE_FRAIS_ATTRIBUTION"), 2);

    boxes.Script(MessageAnswer::Yes);
    Message(w, MSG_SUPPRIMER);
    EXPECT_TRUE(boxes.Shown().last().text.startsWith(QStringLiteral("Voulez-vous supprimer ce frais ?")));
    // The grid has one row both when it is empty and when it holds one fee, so the row count alone
    // proves nothing and the cell texts are checked too.
    EXPECT_EQ(w.grdListeFrais->rowCount(), 1);
    EXPECT_EQ(Ligne(w.grdListeFrais, 0), QStringList({QString(), QString(), QString()}));
    EXPECT_TRUE(w.edLibelle->text().isEmpty());
    EXPECT_TRUE(w.edMontant->text().isEmpty());
    EXPECT_FALSE(w.lstAnnees->isVisibleTo(&w));
    EXPECT_EQ(Lignes("LISTE_FRAIS") + Lignes("LISTE_FRAIS_ATTRIBUTION") + Lignes("FRAIS_ELEVE_OLD"), 0);
}
