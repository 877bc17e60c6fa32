/*
 * Checks the meal invoice and the list of unpaid meals against pupils whose debts are known to the
 * cent. Each test first adds meals, which come out at 4,25 € apiece, monthly payments or old fees,
 * and only then builds a document. The Construit functions are read through the rows of a tree and
 * through "name=value" strings; the Imprime functions through a preview handler that receives the
 * laid-out report, or through the message box shown in its place. The fixture fixes the clock,
 * because the due date and the edition date are printed from it. The progress window of the unpaid
 * list is tested apart, without a database.
 */
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "documents/tests/PrintableArea.h"
#include "documents/ui/ReportTreeItems.h"
#include "fees/Class_Paiements.h"
#include "meals/tests/ComptesRepasFixture.h"
#include "meals/ui/ImpressionRepas.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_State.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Pupils of the small school who are present, in a class and minors; today
// 20 March 2025.
class ImpressionRepas : public ComptesRepasDb
{
protected:
    ImpressionRepas() : ComptesRepasDb(20, TDateTime::EncodeDateTime(2025, 3, 20, 10, 0, 0))
    {
        // A global setting, given its value before a document is built; the invoice test expects
        // it back in the NumeroCompte variable.
        GlobalParams.NUM_CPT = QStringLiteral("BE68 5390 0754 7034");
        ecole = LoadYear();
        // The tests rely on each condition of this filter: they call Classe->GetLibelle() without
        // a null check and expect IsMajeur to be "0". The order of school.studentIds is kept.
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie && e->Classe && !e->IsMajeur())
                eleves << e;
    }
    // The handlers set by the tests capture local variables by reference. Replacing them with an
    // empty one keeps a later test from calling into variables that are gone.
    ~ImpressionRepas() override { SetReportPreviewHandler({}); }

    static void Repas(const TEleve *e, TDateTime jour) { AjouteRepas(e->ELEVE_ID, jour); }
    // A negative amount due is a credit: Cents(-300) appears on the invoice as 3,00 € received.
    // The last amount passed on is left at zero.
    static void Frais(const TEleve *e, int id, const QString &remarque, Currency du)
    {
        AjouteFraisAncien(id, e->ELEVE_ID, remarque, du, Currency());
    }
    // Adds 8,50 € for one month to the payments of the loaded year. The payment settles its month
    // whatever was eaten: a pupil with a single November meal of 4,25 € gets no invoice, and the
    // surplus does not reduce an October arrear.
    void Paye(const TEleve *e, int mois)
    {
        auto *p = new TPaiement;
        p->ELEVE_ID = e->ELEVE_ID;
        p->MOIS = mois;
        p->MONTANT_VERSE = Cents(850);
        ecole->GetPaiements()->Add(p);
    }
    // Returns what follows "nom=" in the first field that matches. The equals sign belongs to the
    // prefix, so asking for TotalGeneral cannot pick up TotalGeneral2. A missing field gives
    // "<absent>", which a test can tell from a field that is present but empty.
    static QString Champ(const QTreeWidgetItem *n, const QString &nom)
    {
        for (const QString &f : ReportItemFields(n))
            if (f.startsWith(nom + QLatin1Char('=')))
                return f.mid(nom.size() + 1);
        return QStringLiteral("<absent>");
    }
    // Gives the labels of the direct children only; the lines below a section are not included.
    static QStringList Textes(const QTreeWidgetItem *n)
    {
        QStringList t;
        for (int i = 0; i < n->childCount(); ++i)
            t << n->child(i)->text(0);
        return t;
    }
    // Same lookup as Champ, on the variables of the whole document instead of the fields of one
    // row.
    static QString Variable(const QStringList &variables, const QString &nom)
    {
        for (const QString &v : variables)
            if (v.startsWith(nom + QLatin1Char('=')))
                return v.mid(nom.size() + 1);
        return QStringLiteral("<absent>");
    }

    // Owns the pupils that eleves points to.
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
};

// Four pupils invoiced for November: meals of the month with a September
// arrear and a credit; a paid month and nothing else (no invoice); a paid
// month with an October arrear (only the reminder section stays); no meal
// at all (no invoice).
TEST_F(ImpressionRepas, InvoiceTreeKeepsWhatIsOwed)
{
    // Stops the test before the list is indexed beyond its end.
    ASSERT_GE(eleves.size(), 4);
    TEleve *complet = eleves[0], *paye = eleves[1], *rappel = eleves[2], *rien = eleves[3];
    Repas(complet, Day(2024, 11, 5));
    Repas(complet, Day(2024, 11, 6));
    // A meal of an earlier month with no payment for September, which makes it the arrear of the
    // reminder section.
    Repas(complet, Day(2024, 9, 10));
    Frais(complet, 901, QStringLiteral("Remboursement"), Cents(-300));
    Repas(paye, Day(2024, 11, 5));
    Paye(paye, 11);
    Repas(rappel, Day(2024, 11, 5));
    Repas(rappel, Day(2024, 10, 8));
    Paye(rappel, 11);

    QTreeWidget arbre;
    // The day inside the month does not matter: the 15th here and the 1st in the printing tests
    // both give the November invoice.
    const TDocumentRepas d =
        ConstruitFactureRepas(&arbre, *ecole, {complet, paye, rappel, rien}, Day(2024, 11, 15), Clock::Today());
    EXPECT_EQ(d.NomModele, QStringLiteral("Facture"));
    EXPECT_EQ(d.Titre, QStringLiteral("Facture des repas"));
    EXPECT_TRUE(d.Information.isEmpty());

    struct Attendu
    {
        TEleve *eleve;
        QStringList sections;
        QString total;
    };
    // For the first pupil, two November meals make 8,50 €, the September one adds 4,25 € and the
    // credit takes off 3,00 €, which leaves 9,75 €. The third pupil paid November, so only the
    // October meal of 4,25 € remains.
    const Attendu attendus[] = {
        {complet,
         {QStringLiteral("Repas de ce mois"), QStringLiteral("Rappel"), QStringLiteral("Paiements reçus")},
         QStringLiteral("9,75 €")},
        {rappel, {QStringLiteral("Rappel")}, QStringLiteral("4,25 €")},
    };
    // Four pupils were passed and two have something to pay. The rows keep the order of the call,
    // which lets the loop match them with the table by index.
    ASSERT_EQ(arbre.topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const Attendu &a = attendus[i];
        const QTreeWidgetItem *n = arbre.topLevelItem(i);
        SCOPED_TRACE(a.eleve->GetNomPrenom().toStdString());
        EXPECT_EQ(n->text(0), a.eleve->GetNomPrenom());
        EXPECT_EQ(Champ(n, QStringLiteral("NomEleve")), a.eleve->NOM.toUpper());
        EXPECT_EQ(Champ(n, QStringLiteral("PrenomEleve")), a.eleve->PRENOM);
        EXPECT_EQ(Champ(n, QStringLiteral("Classe")), a.eleve->Classe->GetLibelle());
        EXPECT_EQ(Champ(n, QStringLiteral("IsMajeur")), QStringLiteral("0"));
        EXPECT_EQ(Champ(n, QStringLiteral("CPResponsable")), a.eleve->GetAdresse().CODE_POSTAL);
        EXPECT_EQ(Textes(n), a.sections);
        EXPECT_EQ(Champ(n, QStringLiteral("TotalGeneral")), a.total);
        // The second total differs from the first only when the balance is negative, so here both
        // are the same.
        EXPECT_EQ(Champ(n, QStringLiteral("TotalGeneral2")), a.total);
    }

    // The sections of the first pupil: titles, lines and totals.
    const QTreeWidgetItem *n = arbre.topLevelItem(0);
    struct Section
    {
        QString titre, total;
        QStringList details, montants;
    };
    // Meals of the invoiced month have one line per day, while an earlier month is summed up in
    // one line. The credit is shown without its minus sign. The TitreRubrique field is checked
    // apart from the row label, and the two differ in the capital of "Reçus".
    const Section sections[] = {
        {QStringLiteral("Repas de ce mois"),
         QStringLiteral("8,50 €"),
         {QStringLiteral("mardi 5 novembre"), QStringLiteral("mercredi 6 novembre")},
         {QStringLiteral("4,25 €"), QStringLiteral("4,25 €")}},
        {QStringLiteral("Rappel"),
         QStringLiteral("4,25 €"),
         {QStringLiteral("Repas de septembre")},
         {QStringLiteral("4,25 €")}},
        {QStringLiteral("Paiements Reçus"),
         QStringLiteral("3,00 €"),
         {QStringLiteral("Remboursement")},
         {QStringLiteral("3,00 €")}},
    };
    for (int s = 0; s < 3; ++s) {
        const QTreeWidgetItem *section = n->child(s);
        EXPECT_EQ(Champ(section, QStringLiteral("TitreRubrique")), sections[s].titre);
        EXPECT_EQ(Champ(section, QStringLiteral("TotalRubrique")), sections[s].total);
        QStringList details, montants;
        for (int l = 0; l < section->childCount(); ++l) {
            // Pupil, section, line: a line is two levels below the pupil.
            EXPECT_EQ(ReportItemLevel(section->child(l)), 2);
            details << Champ(section->child(l), QStringLiteral("DetailRubrique"));
            montants << Champ(section->child(l), QStringLiteral("MontantRubrique"));
        }
        EXPECT_EQ(details, sections[s].details) << s;
        EXPECT_EQ(montants, sections[s].montants) << s;
    }

    // The expected name is read from the database instead of being written here. It must not be
    // empty, or a blank variable would pass the comparison.
    const QString nomOfficiel = FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'NOM_OFFIC'"))
                                    .toString();
    ASSERT_FALSE(nomOfficiel.isEmpty());
    // The payment date is 15 days after the fixed today: 20 March 2025 gives 4 April 2025. It does
    // not depend on the invoiced month, November 2024.
    const std::pair<const char *, QString> variables[] = {
        {"NomEcole", nomOfficiel},
        {"NumeroCompte", QStringLiteral("BE68 5390 0754 7034")},
        {"DatePaiement", QStringLiteral("4 avril 2025")},
        {"MoisReleve", QStringLiteral("Novembre 2024")},
    };
    for (const auto &[nom, valeur] : variables)
        EXPECT_EQ(Variable(d.Variables, QString::fromLatin1(nom)), valeur) << nom;
}

// A credit larger than what is owed leaves a negative total: the second
// total shows it without its sign; the statement's year follows the month.
TEST_F(ImpressionRepas, InvoiceOfACreditAndOfASpringMonth)
{
    ASSERT_GE(eleves.size(), 1);
    // The credit of 10,00 € exceeds the one meal of 4,25 €, so the balance is 4,25 - 10,00 = -5,75
    // €. An invoice is still made for it.
    Frais(eleves[0], 902, QStringLiteral("Trop perçu"), Cents(-1000));
    Repas(eleves[0], Day(2025, 2, 4));
    QTreeWidget arbre;
    const TDocumentRepas d = ConstruitFactureRepas(&arbre, *ecole, {eleves[0]}, Day(2025, 2, 1), Clock::Today());
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    EXPECT_EQ(Champ(arbre.topLevelItem(0), QStringLiteral("TotalGeneral")), QStringLiteral("-5,75 €"));
    EXPECT_EQ(Champ(arbre.topLevelItem(0), QStringLiteral("TotalGeneral2")), QStringLiteral("5,75 €"));
    EXPECT_EQ(Variable(d.Variables, QStringLiteral("MoisReleve")), QStringLiteral("Février 2025"));
}

// Printing: the preview gets the prepared report, or the information box
// tells why nothing is printed.
TEST_F(ImpressionRepas, PrintShowsThePreviewOrTheInformation)
{
    ASSERT_GE(eleves.size(), 2);
    TEleve *debiteur = eleves[0], *enOrdre = eleves[1];
    Repas(debiteur, Day(2024, 11, 5));
    Repas(enOrdre, Day(2024, 11, 5));
    // The only difference between the two pupils: same meal, but this one's November is paid and
    // leaves nothing to print.
    Paye(enOrdre, 11);

    QStringList titres, textes;
    // Called while the print function runs. The title and the texts are copied out here, so the
    // checks can be made once that call has returned.
    SetReportPreviewHandler([&](TReportDocument &document) {
        titres << document.Title();
        EXPECT_TRUE(document.IsPrepared()) << document.ErrorText().toStdString();
        for (const TReportPage &page : document.Pages())
            textes << page.Texts();
        return true;
    });
    // Each case fills either titre or info. An empty titre means the preview must not open, an
    // empty info that no box may appear.
    struct Cas
    {
        const char *nom;
        std::function<void()> imprime;
        QString titre;   // the preview's, or none
        QString info;    // the box's, or none
        QString attendu; // a text of the pages
    };
    // The unpaid list takes the end of the period before its start, so 30 November comes first in
    // the call.
    const Cas cas[] = {
        {"invoice of a pupil in debt",
         [&] { ImprimeFactureRepas(*ecole, {debiteur, enOrdre}, Day(2024, 11, 1)); },
         QStringLiteral("Facture des repas"),
         {},
         QStringLiteral("mardi 5 novembre 4,25 €")},
        {"invoice of a pupil who paid",
         [&] { ImprimeFactureRepas(*ecole, {enOrdre}, Day(2024, 11, 1)); },
         {},
         QStringLiteral("Aucune facture n'est à établir pour la période choisie."),
         {}},
        {"unpaid list with a debt",
         [&] { ImprimeRepasImpayes(*ecole, {debiteur, enOrdre}, Day(2024, 11, 30), Day(2024, 11, 1)); },
         QStringLiteral("Liste des repas impayés"),
         {},
         debiteur->NOM + QLatin1Char(' ') + debiteur->PRENOM},
        {"unpaid list without one",
         [&] { ImprimeRepasImpayes(*ecole, {enOrdre}, Day(2024, 11, 30), Day(2024, 11, 1)); },
         {},
         QStringLiteral("Tous les élèves sont en ordre de paiement."),
         {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Both lists are shared with the handler and would otherwise still hold the texts of the
        // previous case.
        titres.clear();
        textes.clear();
        // Made anew for each case, so that the boxes it has shown are counted from zero.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        c.imprime();
        // Comparing whole lists also proves that the preview was opened exactly once, or not at
        // all.
        EXPECT_EQ(titres, c.titre.isEmpty() ? QStringList() : QStringList{c.titre});
        if (c.info.isEmpty()) {
            EXPECT_TRUE(boxes.Shown().isEmpty());
            // The page texts are joined with spaces because an expected text may run over several
            // of them, such as a date and its amount.
            EXPECT_TRUE(textes.join(QLatin1Char(' ')).contains(c.attendu)) << textes.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].text, c.info);
        }
    }
}

// The two documents as printed for the demo school: the title, every value
// the code sets, the letterhead and the family's address on the invoice,
// the totals, all inside the printable area (margins of 10 mm).
TEST_F(ImpressionRepas, DocumentsAreLaidOutWholeOnThePage)
{
    ASSERT_GE(eleves.size(), 2);
    // The debtor ends at 9,75 € and the creditor at 4,25 - 10,00 = -5,75 €. The pair covers both
    // closing sentences of the invoice: the request to pay and the balance in the family's favour.
    TEleve *debiteur = eleves[0], *crediteur = eleves[1];
    Repas(debiteur, Day(2024, 11, 5));
    Repas(debiteur, Day(2024, 11, 6));
    Repas(debiteur, Day(2024, 9, 10));
    Frais(debiteur, 904, QStringLiteral("Remboursement"), Cents(-300));
    Frais(crediteur, 905, QStringLiteral("Trop perçu"), Cents(-1000));
    Repas(crediteur, Day(2024, 11, 5));

    std::vector<TReportPage> pages;
    QString pdf;
    SetReportPreviewHandler([&](TReportDocument &document) {
        EXPECT_TRUE(document.IsPrepared()) << document.ErrorText().toStdString();
        // The pages are copied, as the checks on them run after the print function has returned.
        pages = document.Pages();
        // Only a case that names a file exports one; it is written next to the test program.
        if (!pdf.isEmpty())
            EXPECT_TRUE(document.ExportPdf(QDir(QCoreApplication::applicationDirPath()).filePath(pdf)));
        return true;
    });
    const QString ecoleNom = QStringLiteral("Institut des Deux Rives (école de démonstration)");
    // Builds the two address lines expected on an invoice: the full address, then postal code and
    // locality.
    auto adresse = [](TEleve *e) {
        const tAdresseEleve a = e->GetAdresse();
        return QStringList{e->GetAdresseComplete(), a.CODE_POSTAL + QLatin1Char(' ') + a.LOCALITE};
    };
    // The number of inner lists in parPage is also the number of pages expected.
    struct Cas
    {
        const char *nom;
        std::function<void()> imprime;
        QString pdf;
        QList<QStringList> parPage; // the texts of each page, in that order
    };
    // The invoice makes one page per pupil. The unpaid list starts on 1 September to take in the
    // meal of the 10th, so it reaches the invoice's total: three meals make 12,75 €, less 3,00 €,
    // which is 9,75 €. The creditor was passed as well but is not listed, hence "1 élèves".
    const Cas cas[] = {
        {"invoice",
         [&] { ImprimeFactureRepas(*ecole, {debiteur, crediteur}, Day(2024, 11, 1)); },
         QStringLiteral("facture-repas.pdf"),
         {QStringList{ecoleNom, "Rue des Deux Rives 12", "5000 Namur", "Tél. : 081/12.34.56", "Facture des repas",
                      debiteur->NOM.toUpper() + QLatin1Char(' ') + debiteur->PRENOM,
                      "Relevé des repas de Novembre 2024.", "Détail Montant", "Repas de ce mois",
                      "mardi 5 novembre 4,25 €", "mercredi 6 novembre 4,25 €", "Sous-total 8,50 €", "Rappel",
                      "Repas de septembre 4,25 €", "Sous-total 4,25 €", "Paiements Reçus", "Remboursement 3,00 €",
                      "Sous-total 3,00 €", "Total 9,75 €",
                      "Nous vous remercions de verser 9,75 € au compte BE68 5390 0754 7034 pour le 4 avril 2025"} +
              adresse(debiteur),
          QStringList{ecoleNom, "Facture des repas", crediteur->NOM.toUpper() + QLatin1Char(' ') + crediteur->PRENOM,
                      "Total -5,75 €", "Le solde de 5,75 € est en votre faveur."} +
              adresse(crediteur)}},
        {"unpaid list",
         [&] { ImprimeRepasImpayes(*ecole, {debiteur, crediteur}, Day(2024, 11, 30), Day(2024, 9, 1)); },
         QString(),
         {QStringList{ecoleNom, "Année scolaire 2024", "Liste des repas impayés",
                      "Récapitulatif du 1 septembre 2024 au 30 novembre 2024 – Situation au jeudi 20 mars 2025",
                      "N° Nom Prénom Classe Montant dû",
                      "1 " + debiteur->NOM + QLatin1Char(' ') + debiteur->PRENOM + QLatin1Char(' ') +
                          debiteur->Classe->GetLibelle() + " 9,75 €",
                      "Total (1 élèves) 9,75 €", "Page 1 / 1"}}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        pages.clear();
        pdf = c.pdf;
        c.imprime();
        // Must hold before the loop, which uses the page number as an index into parPage.
        ASSERT_EQ(pages.size(), size_t(c.parPage.size()));
        for (size_t p = 0; p < pages.size(); ++p) {
            // Both sides are simplified, so line breaks and repeated spaces do not count. Each
            // expected text is searched for on its own, wherever it stands on the page.
            const QString texte = pages[p].Texts().join(QLatin1Char(' ')).simplified();
            for (const QString &attendu : c.parPage[int(p)])
                EXPECT_TRUE(texte.contains(attendu.simplified()))
                    << "page " << p + 1 << ": " << attendu.toStdString() << "\n" << texte.toStdString();
            EXPECT_FALSE(texte.contains(QLatin1Char('['))) << texte.toStdString();
        }
        // The allowed area is worked out from the size of each page: 36 units off every side, so
        // 72 off the width and off the height.
        const QStringList dehors = TextsOutside(pages, [](const TReportPage &page) {
            return QRectF(36, 36, page.size.width() - 72, page.size.height() - 72);
        });
        EXPECT_TRUE(dehors.isEmpty()) << dehors.join(QLatin1Char('\n')).toStdString();
    }
}

// The unpaid list: debtors only, the debt as a positive amount, the period
// and the edition date in the variables; the progress window is gone after.
TEST_F(ImpressionRepas, UnpaidTreeAndVariables)
{
    ASSERT_GE(eleves.size(), 3);
    TEleve *dette = eleves[0], *solde = eleves[1], *credit = eleves[2];
    // Both pupils eat the same two meals; only the payment below sets them apart.
    for (TEleve *e : {dette, solde}) {
        Repas(e, Day(2024, 10, 7));
        Repas(e, Day(2024, 10, 8));
    }
    // 8,50 €, exactly the price of the two October meals.
    Paye(solde, 10);
    // No meals and a balance in the pupil's favour, so this pupil must not appear for either
    // period.
    Frais(credit, 903, QStringLiteral("Avance"), Cents(-500));

    // A single day counts no monthly payment: the paid pupil owes that day too.
    struct Cas
    {
        TDateTime debut, fin;
        QString sousRapport;
        QList<std::pair<TEleve *, QString>> debiteurs;
    };
    // Over the whole month the first pupil owes 2 x 4,25 = 8,50 € and the second, who paid
    // October, is left out. For the 7th alone one meal counts, so both owe 4,25 €.
    const Cas cas[] = {
        {Day(2024, 10, 1),
         Day(2024, 10, 31),
         QStringLiteral("Récapitulatif du 1 octobre 2024 au 31 octobre 2024"),
         {{dette, QStringLiteral("8,50 €")}}},
        {Day(2024, 10, 7),
         Day(2024, 10, 7),
         QStringLiteral("Récapitulatif pour le 7 octobre 2024"),
         {{dette, QStringLiteral("4,25 €")}, {solde, QStringLiteral("4,25 €")}}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.sousRapport.toStdString());
        QTreeWidget arbre;
        const TDocumentRepas d =
            ConstruitRepasImpayes(&arbre, *ecole, {dette, solde, credit}, c.fin, c.debut, Clock::Today());
        // The window must already be gone when the function returns, not at some later event.
        EXPECT_EQ(FenetreEtatImpayes(), nullptr);
        EXPECT_EQ(d.NomModele, QStringLiteral("ListeImpaye"));
        EXPECT_EQ(d.Titre, QStringLiteral("Liste des repas impayés"));
        EXPECT_TRUE(d.Information.isEmpty());
        // Also protects the loop, which indexes debiteurs by row number.
        ASSERT_EQ(arbre.topLevelItemCount(), c.debiteurs.size());
        for (int i = 0; i < arbre.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *n = arbre.topLevelItem(i);
            const TEleve *e = c.debiteurs[i].first;
            // The row label has the surname in capitals, while the NomEleve field below keeps it
            // as recorded.
            EXPECT_EQ(n->text(0), e->NOM.toUpper() + QLatin1Char(' ') + e->PRENOM);
            EXPECT_EQ(Champ(n, QStringLiteral("NomEleve")), e->NOM);
            EXPECT_EQ(Champ(n, QStringLiteral("Classe")), e->Classe->GetLibelle());
            EXPECT_EQ(Champ(n, QStringLiteral("MontantDu")), c.debiteurs[i].second);
        }
        EXPECT_EQ(Variable(d.Variables, QStringLiteral("NomSousRapport")), c.sousRapport);
        EXPECT_EQ(Variable(d.Variables, QStringLiteral("DateEdition")), QStringLiteral("Situation au jeudi 20 mars 2025"));
        EXPECT_EQ(Variable(d.Variables, QStringLiteral("AnneeScolaire")), QStringLiteral("2024"));
    }
}

// The progress window: made at the first step, the same one moved on,
// freed at the last; a step of nothing does nothing.
TEST(ProgressionImpayes, MadeAtTheFirstStepFreedAtTheLast)
{
    // Position equals total here just as it does at the last step, yet no window may be made or
    // looked for.
    ProgressionImpayes(0, 0, QString());
    EXPECT_EQ(FenetreEtatImpayes(), nullptr);

    ProgressionImpayes(1, 3, QStringLiteral("Dupont Jean"));
    // A QPointer turns null when its object is deleted. The test can therefore tell a window that
    // was freed from one that was merely no longer returned.
    QPointer<TFrmState> fenetre = FenetreEtatImpayes();
    ASSERT_TRUE(fenetre);
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_EQ(fenetre->lblCaption->text(), QStringLiteral("Liste des repas impayés"));
    EXPECT_EQ(fenetre->lblExplication->text(), QStringLiteral("Recherche les élèves en défaut de paiement..."));
    struct Pas
    {
        int position;
        QString texte;
    };
    // The first step was already taken above, so the loop only checks it. The second step makes
    // the call itself and must find the same window with a new value and text.
    for (const Pas &p : {Pas{1, QStringLiteral("Dupont Jean")}, Pas{2, QStringLiteral("Martin Léa")}}) {
        if (p.position > 1)
            ProgressionImpayes(p.position, 3, p.texte);
        EXPECT_EQ(FenetreEtatImpayes(), fenetre.data());
        EXPECT_EQ(fenetre->pbProgress->value(), p.position);
        EXPECT_EQ(fenetre->pbProgress->maximum(), 3);
        EXPECT_EQ(fenetre->pbProgress->format(), p.texte);
    }
    // Position 3 of 3 is the last. No event loop runs before the checks, so the window has to be
    // deleted within this call.
    ProgressionImpayes(3, 3, QStringLiteral("Zénon Paul"));
    EXPECT_EQ(FenetreEtatImpayes(), nullptr);
    EXPECT_TRUE(fenetre.isNull());
}

} // namespace
