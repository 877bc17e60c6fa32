// The amount dialog's rule, the hidden fees page's grid and its deposit,
// which refills the meals page rather than its own grid.

#include "fees/Class_FraisEleve.h"
#include "fees/Class_ListeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ui/Frm_Paiement.h"
#include "fees/ui/Page_FraisScolaires.h"
#include "students/ui/tests/EtudiantFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace feesuitest {

using etudianttest::EtudiantFixture;

// Serves both for expected amounts and for the fixture's money columns. The texts passed here are
// plain ASCII such as "12,34" or "15", which fromLatin1 reads as they stand.
Currency Euros(const char *texte)
{
    return Currency::FromString(QString::fromLatin1(texte));
}

// Typed amounts: the decimal comma or point, a sign, at most two decimals.
TEST(LitMontantSaisi, AmountsTyped)
{
    // raw holds the amount in ten-thousandths, so "12,50" gives 125000 and "0,05" gives 500. It is
    // compared only when valide is true; the zeros in the refused cases are fillers.
    struct Cas
    {
        const char *texte;
        bool valide;
        std::int64_t raw;
    };
    const Cas cas[] = {
        {"12,50", true, 125000}, {"12.5", true, 125000}, {"-3", true, -30000},   {" 7 ", true, 70000},
        {"0,05", true, 500},     {"12,345", false, 0},   {"12,", false, 0},      {"abc", false, 0},
        {"", false, 0},          {"1.234,5", false, 0},  {"12,5 €", false, 0},   {"1,2,3", false, 0},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.texte);
        // Starts from -1, a value no accepted case expects, so a parser that cleared the amount
        // before refusing the text would be caught.
        Currency lu = Currency::FromRaw(-1);
        // The table is read as UTF-8 because one case contains the euro sign.
        EXPECT_EQ(LitMontantSaisi(QString::fromUtf8(c.texte), lu), c.valide);
        EXPECT_EQ(lu.Raw(), c.valide ? c.raw : -1) << "a refused text leaves the amount alone";
    }
}

// A malformed amount is refused with the message and the dialog stays open
// until it is corrected; the change form shows the row's values.
TEST(FrmPaiement, RefusesMalformedAmountAndStaysOpen)
{
    TFrmPaiement dialogue;
    EXPECT_EQ(dialogue.windowTitle(), QStringLiteral("Ajout d'un paiement ou d'un impayé"));
    EXPECT_EQ(dialogue.btnAjout->text(), QStringLiteral("&Ajouter"));
    // Neither Rejected (0) nor Accepted (1), so the check after the dialog passes only on a result
    // really returned by ShowModal.
    int resultat = -1;
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    {
        // Has to be in place before ShowModal, since it plays the user while the dialog is open.
        // It makes two attempts in one session: "12,345" with its three decimals is refused, then
        // "12,34" is accepted.
        ScopedModalHandler saisie([&](QDialog &d) {
            dialogue.edMontant->setText(QStringLiteral("12,345"));
            dialogue.btnAjout->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.result(), QDialog::Rejected);
            dialogue.edMontant->setText(QStringLiteral("12,34"));
            dialogue.btnAjout->click();
            return d.result();
        });
        resultat = ShowModal(dialogue);
    }
    EXPECT_EQ(resultat, QDialog::Accepted);
    // Two clicks but a single message: the corrected amount raises none.
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text, kMontantInvalide);
    EXPECT_EQ(dialogue.Montant(), Euros("12,34"));

    // This second dialog is not shown. PrepareModification alone has to set the title, the button
    // and both boxes, and a negative amount has to survive the trip through the text box.
    TFrmPaiement change;
    change.PrepareModification(QStringLiteral("Cotisation"), Euros("-7,5"));
    EXPECT_EQ(change.windowTitle(), QStringLiteral("Modification d'un paiement ou d'un impayé"));
    EXPECT_EQ(change.btnAjout->text(), QStringLiteral("Modifier"));
    EXPECT_EQ(change.edLibelle->text(), QStringLiteral("Cotisation"));
    EXPECT_EQ(change.Montant(), Euros("-7,5"));
}

// Stands for the meals page: counts its fillings.
class TPageRepasFactice : public TPageEtudiant
{
public:
    using TPageEtudiant::TPageEtudiant;
    // Counts the call instead of filling anything, so a refill of the meals page can be observed
    // without its real content.
    void Charge() override { ++Charges; }
    // Static because the page is created by the factory lambda and the tests hold no pointer to
    // it. The count therefore outlives each page and has to be reset between tests.
    static inline int Charges = 0;
};

// Exists for its place in the base list. Bases are constructed in order, so naming it before
// EtudiantFixture gets the schemas registered and the page factories installed before that
// fixture's constructor runs.
struct PagesFraisFirst
{
    PagesFraisFirst()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        InstallPageFraisScolaires();
        PagesComptesEtudiant().Repas = [](TFrmEtudiant &f) -> TPageEtudiant * { return new TPageRepasFactice(f); };
        // The previous test's count would otherwise carry over.
        TPageRepasFactice::Charges = 0;
    }
    // Runs after EtudiantFixture has been destroyed, as bases go in reverse order, and empties the
    // shared factories so the fake meals page does not leak into other tests.
    ~PagesFraisFirst() { PagesComptesEtudiant() = {}; }
};

// Two list fees (15 and 30), a third one the list lost, and a deposit.
class PageFraisFixture : private PagesFraisFirst, public EtudiantFixture
{
protected:
    // The order matters: the list fees are saved first because the pupil's rows refer to their
    // Ids, and the third fee is deleted last so that its row is left pointing at nothing.
    void SetUp() override
    {
        eleveId = school.studentIds.value(0);
        TListeFrais liste;
        // Piscine is added before Excursion, the reverse of the label order, so the grid test can
        // tell sorting from insertion order.
        for (const auto &[libelle, cout] : {std::pair{"Piscine", "15"}, std::pair{"Excursion", "30"},
                                            std::pair{"Perdu", "99"}}) {
            auto *f = new TFraisAncien;
            f->LIBELLE = QString::fromLatin1(libelle);
            f->COUT = Euros(cout);
            liste.Add(f);
        }
        ASSERT_TRUE(liste.Save());
        TAllFraisEleve frais(eleveId, school.year, &liste);
        // A row with listeFraisId 0 belongs to no list fee and is known by its remark, as the
        // deposit "Acompte" is. The four rows add up to 10 + 30 + 0 + 20 = 60 paid.
        auto ligne = [&](int listeFraisId, const char *remarque, const char *verse) {
            auto *f = new TFraisEleve;
            f->LISTEFRAIS_ID = listeFraisId;
            f->REMARQUE = QString::fromLatin1(remarque);
            f->MONTANT_VERSE = Euros(verse);
            frais.Add(f);
        };
        ligne(liste.GetItem(0)->Id, "", "10");
        ligne(liste.GetItem(1)->Id, "", "30");
        ligne(liste.GetItem(2)->Id, "", "0");
        ligne(0, "Acompte", "20");
        ASSERT_TRUE(frais.Save());
        perduId = liste.GetItem(2)->Id;
        // Deleted by SQL rather than through the list, which leaves the pupil's row in
        // FRAIS_ELEVE_OLD untouched.
        ExecSql(QStringLiteral("DELETE FROM LISTE_FRAIS WHERE LISTEFRAIS_ID = %1").arg(perduId));
    }

    // Returns void because the ASSERT macros leave the function with a bare return.
    void Ouvre()
    {
        MakeMain();
        ASSERT_NE(form, nullptr);
        page = dynamic_cast<TPageFraisScolaires *>(form->TabFraisScolaires);
        ASSERT_NE(page, nullptr);
        grille = page->grdListeFrais2;
    }

    // A cell without an item reads as an empty text, so a row can be compared whole.
    QStringList Ligne(int r) const
    {
        QStringList t;
        for (int c = 0; c < grille->columnCount(); ++c)
            t << (grille->item(r, c) ? grille->item(r, c)->text() : QString());
        return t;
    }

    int eleveId = 0;
    int perduId = 0;
    // Both pointers are borrowed from the form and stay null until Ouvre has run.
    TPageFraisScolaires *page = nullptr;
    QTableWidget *grille = nullptr;
};

// List fees sorted by label with their cost, a fee gone from the list left
// out, the deposits after them, then the total and balance in bare numbers;
// the balance is green from zero up, red below.
TEST_F(PageFraisFixture, GridRowsTotalsAndColours)
{
    // verse is 40 + acompte and solde is verse - 45: a deposit of 20 gives 60 and 15, while 0
    // gives 40 and -5. The middle case lands exactly on zero to pin the colour at the limit.
    struct Cas
    {
        const char *acompte;
        const char *verse;
        const char *solde;
        bool vert;
    };
    // Due 45 (the lost fee costs nothing); paid 40 + the deposit.
    const Cas cas[] = {{"20", "60", "15", true}, {"5", "45", "0", true}, {"0", "40", "-5", false}};
    Ouvre();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.acompte);
        ExecSql(QStringLiteral("UPDATE FRAIS_ELEVE_OLD SET MONTANT_VERSE = %1 WHERE REMARQUE = 'Acompte'")
                    .arg(QString::fromLatin1(c.acompte)));
        // The update above went straight to the table, so the rows already loaded for the pupil
        // are dropped first; otherwise the grid could show the former deposit.
        form->Eleve()->FreeFraisEleve();
        page->FraisScolaire(form->Eleve());
        // Two list fees, one deposit, the total and the balance. The row of the lost fee is not
        // among them.
        ASSERT_EQ(grille->rowCount(), 5);
        EXPECT_EQ(Ligne(0), (QStringList{"Excursion", "30", "30"}));
        EXPECT_EQ(Ligne(1), (QStringList{"Piscine", "15", "10"}));
        EXPECT_EQ(Ligne(2), (QStringList{"Acompte", "0", QString::fromLatin1(c.acompte)}));
        EXPECT_EQ(Ligne(3), (QStringList{"Total", "45", QString::fromLatin1(c.verse)}));
        EXPECT_EQ(Ligne(4), (QStringList{"Balance", "", QString::fromLatin1(c.solde)}));
        EXPECT_EQ(grille->item(4, 2)->foreground().color(), c.vert ? QColor(0, 0x80, 0) : QColor(0xFF, 0, 0));
    }
    for (int r : {3, 4}) {
        EXPECT_EQ(grille->item(r, 0)->background().color(), QColor(0xCC, 0xCC, 0xFF)) << r;
        EXPECT_TRUE(grille->item(r, 0)->font().bold()) << r;
        EXPECT_TRUE(grille->item(r, 1)->font().bold()) << r;
    }
    EXPECT_FALSE(grille->item(0, 1)->font().bold());
    EXPECT_NE(grille->item(0, 0)->background().color(), QColor(0xCC, 0xCC, 0xFF));
}

// "Ajout d'un accompte": the typed amount is a row of its own, stored at
// once, and the meals page is filled again; the fees grid is not. A
// cancelled dialog adds nothing.
TEST_F(PageFraisFixture, DepositRefillsMealsPage)
{
    // lignes is the running size of the table, starting from the fixture's four rows, the lost
    // fee's included. charges is what this one call adds.
    struct Cas
    {
        const char *nom;
        bool accepte;
        int lignes;
        int charges;
    };
    const Cas cas[] = {{"cancelled", false, 4, 0}, {"accepted", true, 5, 1}};
    Ouvre();
    page->FraisScolaire(form->Eleve());
    // Taken before any deposit, to show later that the grid was not refilled even though a row was
    // stored.
    const QStringList premiere = Ligne(0);
    const int rangs = grille->rowCount();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The counter is compared by difference, because opening the form may already have filled
        // the page.
        const int avant = TPageRepasFactice::Charges;
        ScopedModalHandler saisie([&](QDialog &d) {
            // The cast relies on AjouteMontant opening a TFrmPaiement.
            auto &dialogue = static_cast<TFrmPaiement &>(d);
            dialogue.edLibelle->setText(QStringLiteral("Acompte de mars"));
            dialogue.edMontant->setText(QStringLiteral("12,5"));
            (c.accepte ? dialogue.btnAjout : dialogue.btnCancel)->click();
            return d.result();
        });
        page->AjouteMontant();
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE_OLD")).toInt(), c.lignes);
        EXPECT_EQ(TPageRepasFactice::Charges - avant, c.charges);
        EXPECT_EQ(grille->rowCount(), rangs);
        EXPECT_EQ(Ligne(0), premiere);
    }
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE_OLD WHERE REMARQUE = 'Acompte de mars' "
                                        "AND LISTEFRAIS_ID IS NULL AND ELEVE_ID = %1")
                             .arg(eleveId))
                  .toInt(),
              1);
    // The typed amount is read back from MONTANT_DU, whereas the fixture's own deposit carries its
    // amount in MONTANT_VERSE.
    EXPECT_EQ(Currency::FromVariant(FirstValue(
                  QStringLiteral("SELECT MONTANT_DU FROM FRAIS_ELEVE_OLD WHERE REMARQUE = 'Acompte de mars'"))),
              Euros("12,5"));
    // The list held in memory has to follow the table: 4 rows + the accepted deposit.
    EXPECT_EQ(form->Eleve()->GetFraisEleve()->Count(), 5);
}

// A deposit that cannot be stored is shown; the pupil's rows and the meals
// page stay as they were.
TEST_F(PageFraisFixture, DepositSaveFailureShown)
{
    Ouvre();
    // The rows are loaded while the table still exists, so the failure below comes from the save
    // and not from the reading.
    TAllFraisEleve *frais = form->Eleve()->GetFraisEleve();
    const int lignes = frais->Count();
    const int charges = TPageRepasFactice::Charges;
    ExecSql(QStringLiteral("DROP TABLE FRAIS_ELEVE_OLD"));
    ScopedModalHandler saisie([](QDialog &d) {
        auto &dialogue = static_cast<TFrmPaiement &>(d);
        dialogue.edLibelle->setText(QStringLiteral("Acompte de mars"));
        dialogue.edMontant->setText(QStringLiteral("12,5"));
        dialogue.btnAjout->click();
        return d.result();
    });
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    page->AjouteMontant();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Error);
    // The refused row must not linger in the list, and IsModified must be false, or a later save
    // would try to write it again.
    EXPECT_EQ(frais->Count(), lignes);
    EXPECT_FALSE(frais->IsModified());
    EXPECT_EQ(TPageRepasFactice::Charges, charges);
}

} // namespace feesuitest
