/*
 * Checks the documents built from childcare accounts: the ONE's quarterly form, the invoice, the
 * statement of presences and the top-up letter. The first tests call the date, calendar and layout
 * functions directly, without a database. The others fill the fixture's database, mostly with
 * `Comptes`, then build a document and read its tree of named values, its variables or its
 * message. The expected amounts follow from those rows, so a change to `Comptes` moves the figures
 * of the invoice, statement and letter tests together.
 */
#include "childcare/DocumentsGarderie.h"
#include "childcare/tests/DocumentsGarderieFixture.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportTemplate.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---------------------------------------------------------------------------
// The ONE's quarter, without a database

TEST(DocumentOne, QuarterOfADate)
{
    struct Case
    {
        TDateTime date;
        TDateTime premier;
        TDateTime dernier;
    };
    // Covers the first and last day of a quarter, dates inside one, and a late evening: 31
    // December plus 0.9 day is 21:36, yet the bounds must come back without a time part, because
    // they are compared exactly.
    const Case cases[] = {
        {DgJour(2025, 1, 1), DgJour(2025, 1, 1), DgJour(2025, 3, 31)},
        {DgJour(2025, 3, 31), DgJour(2025, 1, 1), DgJour(2025, 3, 31)},
        {DgJour(2024, 5, 20), DgJour(2024, 4, 1), DgJour(2024, 6, 30)},
        {DgJour(2024, 9, 1), DgJour(2024, 7, 1), DgJour(2024, 9, 30)},
        {DgJour(2024, 12, 31) + 0.9, DgJour(2024, 10, 1), DgJour(2024, 12, 31)},
    };
    for (const Case &c : cases) {
        TDateTime premier;
        TDateTime dernier;
        TrimestreOne(c.date, premier, dernier);
        EXPECT_EQ(premier, c.premier) << c.date.ToDate().toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dernier, c.dernier) << c.date.ToDate().toString(Qt::ISODate).toStdString();
    }
}

// Each month starts in the column of its first weekday and its weekdays
// follow one a column: a 31-day month from a Friday fills 5 to 25, one from
// a Saturday or a Sunday starts in 1 on its first Monday.
TEST(DocumentOne, EachMonthStartsInTheColumnOfItsFirstWeekday)
{
    struct Case
    {
        TDateTime trimestre;
        int mois; // 1 to 3
        const char *nom;
        int premiereColonne; // its first weekday
        int premierJour;     // that day of the month
        int derniereColonne;
        int dernierJour;
    };
    // The 25 columns are five weeks of five weekdays. In March 2024 the 1st is a Friday, column 5;
    // Monday the 4th opens the next week in column 6 and Friday the 29th ends in 25. June starts
    // on a Saturday, so Monday the 3rd takes column 1 and Friday the 28th column 20.
    const Case cases[] = {
        {DgJour(2024, 1, 1), 1, "Janvier", 1, 1, 23, 31},   // from a Monday
        {DgJour(2024, 1, 1), 2, "Février", 4, 1, 24, 29},   // from a Thursday, leap year
        {DgJour(2024, 1, 1), 3, "Mars", 5, 1, 25, 29},      // 31 days from a Friday
        {DgJour(2024, 4, 1), 3, "Juin", 1, 3, 20, 28},      // from a Saturday
        {DgJour(2024, 7, 1), 3, "Septembre", 1, 2, 21, 30}, // from a Sunday
        {DgJour(2024, 10, 1), 1, "Octobre", 2, 1, 24, 31},  // from a Tuesday
    };
    for (const Case &c : cases) {
        TNoeudDocumentCompte n;
        // No presences are passed, so the dates and the zeros must come from the calendar alone.
        RemplitCalendrierOne(n, c.trimestre, {});
        const auto date = [&](int j) { return n.Valeur(QStringLiteral("DATM%1J%2").arg(c.mois).arg(j)); };
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(n.Valeur(QStringLiteral("Mois%1").arg(c.mois)), QString::fromUtf8(c.nom));
        // The columns on either side of the month must be absent, not blank. For a month starting
        // in 1 this asks for column 0; for March the check on the other side asks for column 26.
        EXPECT_FALSE(n.Possede(QStringLiteral("DATM%1J%2").arg(c.mois).arg(c.premiereColonne - 1)));
        EXPECT_EQ(date(c.premiereColonne), QString::number(c.premierJour));
        EXPECT_EQ(date(c.derniereColonne), QString::number(c.dernierJour));
        EXPECT_FALSE(n.Possede(QStringLiteral("DATM%1J%2").arg(c.mois).arg(c.derniereColonne + 1)));
        // A day without presences is written 0, a column without a day not at all.
        EXPECT_EQ(n.Valeur(QStringLiteral("TOTM%1J%2").arg(c.mois).arg(c.premiereColonne)),
                  QStringLiteral("0"));
    }
}

// The counts of the days go to their cells, to their month, to their column
// over the three months, to the quarter, and the Wednesdays' apart.
TEST(DocumentOne, TotalsOfMonthsColumnsAndWednesdays)
{
    // October 2024 starts on a Tuesday (column 2), November on a Friday (5),
    // December on a Sunday (1, Monday 2).
    const QMap<QDate, int> presents{
        {QDate(2024, 10, 1), 4},  // Tue, column 2
        {QDate(2024, 10, 2), 3},  // Wed, column 3
        {QDate(2024, 10, 5), 9},  // Saturday: never written, never counted
        {QDate(2024, 11, 1), 2},  // Fri, column 5
        {QDate(2024, 11, 6), 1},  // Wed, column 8
        {QDate(2024, 12, 2), 5},  // Mon, column 1
        {QDate(2024, 12, 4), 6},  // Wed, column 3
        {QDate(2024, 12, 31), 7}, // Tue, column 22
    };
    TNoeudDocumentCompte n;
    RemplitCalendrierOne(n, DgJour(2024, 10, 1), presents);
    // October gives 4 + 3 = 7, November 2 + 1 = 3 and December 5 + 6 + 7 = 18, together 28. Column
    // 3 adds October's 3 to December's 6, and the Wednesdays make 3 + 1 + 6 = 10. Counting the
    // Saturday would raise the quarter to 37. Column 25 holds 29 November, a day without
    // presences, hence 0.
    const QList<std::pair<QString, QString>> attendu{
        {"TOTM1J2", "4"},     {"TOTM1J3", "3"},      {"TOTM2J5", "2"},         {"TOTM2J8", "1"},
        {"TOTM3J1", "5"},     {"TOTM3J3", "6"},      {"TOTM3J22", "7"},        {"DATM3J22", "31"},
        {"TOTALM1", "7"},     {"TOTALM2", "3"},      {"TOTALM3", "18"},        {"TOTALJ1", "5"},
        {"TOTALJ2", "4"},     {"TOTALJ3", "9"},      {"TOTALJ5", "2"},         {"TOTALJ8", "1"},
        {"TOTALJ22", "7"},    {"TOTALJ25", "0"},     {"TOTALTRIMESTRE", "28"}, {"TOTALMERCREDI", "10"},
        {"Mois1", "Octobre"}, {"Mois2", "Novembre"}, {"Mois3", "Décembre"},
    };
    for (const auto &[nom, valeur] : attendu)
        EXPECT_EQ(n.Valeur(nom), valeur) << nom.toStdString();
}

// Every built-in layout reads as a template of the engine.
TEST(DocumentsGarderieModeles, BuiltInLayoutsRead)
{
    // The first two are the names that the letter and the statement return in `Modele`, so
    // renaming a layout has to be done on both sides.
    for (const char *nom : {"DocRepasApprovisionement", "DetailGarderie", "ONE"}) {
        const QByteArray json = ModeleDocumentGarderie(QString::fromLatin1(nom));
        ASSERT_FALSE(json.isEmpty()) << nom;
        TReportTemplate modele;
        QString erreur;
        EXPECT_TRUE(ReadReportTemplate(json, QString::fromLatin1(nom), modele, &erreur))
            << erreur.toStdString();
    }
    // The ONE's grid reaches its last column of its last month.
    EXPECT_TRUE(ModeleDocumentGarderie(QStringLiteral("ONE")).contains("[TOTM3J25]"));
    // The invoice returns this name in `Modele`, but the childcare function has no layout under it
    // and answers with empty bytes.
    EXPECT_TRUE(ModeleDocumentGarderie(QStringLiteral("FactureVirement2")).isEmpty());
}

// The invoice of October: the kinds of the period, then the account from
// the year's first day; the pupils with neither presences in the period nor
// payments in the year are left out.
TEST_F(DocumentsGarderieDb, InvoiceOfAPeriod)
{
    Comptes();
    auto ecole = Annee();
    // The last date is the one printed on the invoice. It does not widen the period: the presences
    // of 4 and 5 November stay out although they come before the 12th.
    const TDocumentCompte f =
        ConstruitFactureGarderie(*ecole, Eleves(*ecole, {a, b, c, d}), DgJour(2024, 10, 1),
                                 DgJour(2024, 10, 31), DgJour(2024, 11, 12));
    ASSERT_TRUE(f.Imprimable()) << f.Message.toStdString();
    EXPECT_EQ(f.Modele, QStringLiteral("FactureVirement2"));
    EXPECT_EQ(f.NomRapport, QStringLiteral("Facture des garderies du 1 octobre 2024 au 31 octobre 2024"));
    ASSERT_EQ(f.Eleves.size(), 3u);
    // B has a presence in November and a payment booked on the previous school year, so nothing
    // keeps it here, while C stays for its payment alone.
    EXPECT_EQ(Noeud(f, ecole->GetEleveById(b)), nullptr);

    const QString periode = QStringLiteral("du 1 octobre 2024 au 31 octobre 2024");
    struct Case
    {
        int eleve;
        QStringList garderies;
        QStringList compte;
        const char *negatif;
        // The balance in cents, right-aligned over ten boxes and without its sign: 25,00 gives six
        // blanks, then 2500. That a balance is negative shows in `IsNegatif`, not here.
        QString cases; // EURO1..10
    };
    // A's two evenings at 2,00 make 4,00 and are listed before the Wednesday, although the
    // Wednesday came first. Its account takes 50,00 - 5,00 - 10,00, less 1,50 for 16 September and
    // 8,50 for October, which leaves 25,00. C has one placeholder line, whose zero is formatted by
    // `FormatAmount` and not by `M2`, and no childcare line in its account. D keeps the payments
    // line even at zero.
    const Case cases[] = {
        {a,
         {QStringLiteral("garderie du matin=") + M2(150), QStringLiteral("garderie du soir=") + M2(400),
          QStringLiteral("garderie du mercredi=") + M2(300)},
         {QStringLiteral("Paiements reçus depuis la rentrée=") + M2(5000),
          QStringLiteral("Remboursement depuis la rentrée=") + M2(-500),
          QStringLiteral("Transfert vers le compte repas=") + M2(-1000),
          QStringLiteral("Garderies précédement facturées=") + M2(-150),
          QStringLiteral("Garderies ") + periode + u'=' + M2(-850),
          QStringLiteral("Le compte garderie de votre enfant présente un solde positif=") + M2(2500)},
         "0",
         QStringLiteral("      2500")},
        {c,
         {QStringLiteral("<Néant>=") + FormatAmount(Currency())},
         {QStringLiteral("Paiements reçus depuis la rentrée=") + M2(2000),
          QStringLiteral("Le compte garderie de votre enfant présente un solde positif=") + M2(2000)},
         "0",
         QStringLiteral("      2000")},
        {d,
         {QStringLiteral("garderie du matin=") + M2(150), QStringLiteral("garderie du soir=") + M2(200)},
         {QStringLiteral("Paiements reçus depuis la rentrée=") + M2(0),
          QStringLiteral("Garderies ") + periode + u'=' + M2(-350),
          QStringLiteral("Le compte garderie de votre enfant présente un solde négatif=") + M2(-350)},
         "1",
         QStringLiteral("       350")},
    };
    for (const Case &k : cases) {
        TEleve *eleve = ecole->GetEleveById(k.eleve);
        SCOPED_TRACE(eleve->GetNomPrenom().toStdString());
        const TNoeudDocumentCompte *n = Noeud(f, eleve);
        // Fatal, because the checks that follow dereference `n`.
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(Lignes(*n, QStringLiteral("Garderies")), k.garderies);
        EXPECT_EQ(Lignes(*n, QStringLiteral("Compte")), k.compte);
        EXPECT_EQ(n->Valeur(QStringLiteral("IsNegatif")), QLatin1String(k.negatif));
        QString boites;
        // An unused box must hold a space: if it were empty or missing, the joined text would fall
        // short of ten characters.
        for (int i = 1; i <= 10; ++i)
            boites += n->Valeur(QStringLiteral("EURO%1").arg(i));
        EXPECT_EQ(boites, k.cases);
        EXPECT_EQ(n->Valeur(QStringLiteral("Nom")), eleve->GetNomMajuscule());
        EXPECT_EQ(n->Valeur(QStringLiteral("CommunicationStructuree")),
                  GetCommunicationStructuree(kCodeCommunicationGarderie, k.eleve));
        // Only the last line of the account is the total.
        const TNoeudDocumentCompte *compte = n->Enfant(QStringLiteral("Compte"));
        ASSERT_NE(compte, nullptr);
        EXPECT_EQ(compte->Enfants.back().Valeur(QStringLiteral("IsTotal")), QStringLiteral("1"));
        // The first line must lack the flag altogether; a value of 0 would fail too.
        EXPECT_FALSE(compte->Enfants.front().Possede(QStringLiteral("IsTotal")));
    }
    // The kinds' quantities, the section titles, the boxes of the form.
    const TNoeudDocumentCompte *na = Noeud(f, ecole->GetEleveById(a));
    // A kind is a child node named by its label, so it is found in the same way as the section
    // that holds it.
    const TNoeudDocumentCompte *soir =
        na->Enfant(QStringLiteral("Garderies"))->Enfant(QStringLiteral("garderie du soir"));
    ASSERT_NE(soir, nullptr);
    // The evenings of 3 and 31 October; the second one counts although its date carries a time.
    EXPECT_EQ(soir->Valeur(QStringLiteral("Qte")), QStringLiteral("2"));
    EXPECT_EQ(na->Enfant(QStringLiteral("Garderies"))->Valeur(QStringLiteral("TitreRubrique")),
              QStringLiteral("Récapitulatif des garderies ") + periode);
    // A variable belongs to the whole document, not to a pupil. This box holds the first character
    // of the account number in `REPA_COMPT`.
    EXPECT_EQ(f.Variable(QStringLiteral("CB1")), QStringLiteral("B"));
    EXPECT_EQ(f.Variable(QStringLiteral("DateJour")), QStringLiteral("mardi 12 novembre 2024"));
    // The amounts print to the cent.
    EXPECT_TRUE(M2(2500).startsWith(QStringLiteral("25,00")));
}

// A period with nothing to bill says so and prints nothing.
TEST_F(DocumentsGarderieDb, InvoiceOfNothingIsAMessage)
{
    Comptes();
    auto ecole = Annee();
    // B is the one pupil asked for, and the previous test shows that this period leaves it out, so
    // no node remains.
    const TDocumentCompte f = ConstruitFactureGarderie(*ecole, Eleves(*ecole, {b}), DgJour(2024, 10, 1),
                                                       DgJour(2024, 10, 31), DgJour(2024, 11, 12));
    EXPECT_FALSE(f.Imprimable());
    EXPECT_EQ(f.Message, kAucuneInformationGarderie);
    EXPECT_TRUE(f.MessageSimple);
}

// The statement lists each presence of the period, the last day whole; a
// pupil without presences in it has no page.
TEST_F(DocumentsGarderieDb, StatementOfPresences)
{
    Comptes();
    auto ecole = Annee();
    struct Case
    {
        TDateTime debut;
        TDateTime fin;
        QList<int> eleves;
        QString mois;
        QList<int> presences; // per pupil kept, in order
    };
    // October gives A the 1st, 2nd, 3rd and 31st, and D the 7th and 8th; 16 September and 4
    // November stay out. When the period starts and ends on the same day, the title shrinks to one
    // date, and A's Wednesday is the single presence found.
    const Case cases[] = {
        {DgJour(2024, 10, 1),
         DgJour(2024, 10, 31),
         {a, d},
         QStringLiteral("du 1 octobre au 31 octobre 2024"),
         {4, 2}},
        {DgJour(2024, 10, 2), DgJour(2024, 10, 2), {a}, QStringLiteral("du 2 octobre 2024"), {1}},
    };
    for (const Case &k : cases) {
        const TDocumentCompte r = ConstruitReleveGarderie(*ecole, Eleves(*ecole, {a, b, c, d}), k.debut,
                                                          k.fin, DgJour(2024, 11, 12));
        SCOPED_TRACE(k.mois.toStdString());
        // Fatal, because the loop below indexes `r.Eleves` by position. The pupils kept must come
        // in the order in which they were passed.
        ASSERT_EQ(int(r.Eleves.size()), k.eleves.size());
        EXPECT_EQ(r.Modele, QStringLiteral("DetailGarderie"));
        EXPECT_EQ(r.Variable(QStringLiteral("MoisReleve")), k.mois);
        EXPECT_EQ(r.Variable(QStringLiteral("DateDebut")), FormatDateFull(k.debut));
        for (int i = 0; i < k.eleves.size(); ++i) {
            TEleve *eleve = ecole->GetEleveById(k.eleves[i]);
            EXPECT_EQ(r.Eleves[i].Texte, eleve->GetNomPrenom());
            EXPECT_EQ(r.Eleves[i].Valeur(QStringLiteral("nomeleve")), eleve->GetNomMajuscule());
            EXPECT_EQ(int(r.Eleves[i].Enfants.size()), k.presences[i]);
        }
    }
    // The same month again for A alone, this time to read the text of its lines.
    const TDocumentCompte r = ConstruitReleveGarderie(*ecole, Eleves(*ecole, {a}), DgJour(2024, 10, 1),
                                                      DgJour(2024, 10, 31), DgJour(2024, 11, 12));
    ASSERT_EQ(r.Eleves.size(), 1u);
    QStringList lignes;
    for (const TNoeudDocumentCompte &p : r.Eleves[0].Enfants)
        lignes << QStringList{p.Valeur(QStringLiteral("LibelleGarderie")),
                              p.Valeur(QStringLiteral("DateGarderie")),
                              p.Valeur(QStringLiteral("HeureDebut")), p.Valeur(QStringLiteral("HeureFin")),
                              p.Valeur(QStringLiteral("Montant"))}
                      .join(u'|');
    // The lines follow the dates. The last presence prints its stored entry time, 15:30, and not
    // the 14:24 that its date carries.
    EXPECT_EQ(
        lignes,
        (QStringList{
            QStringLiteral("garderie du matin|mardi 1 octobre|07:10|08:30|") + FormatAmount(DgCents(150)),
            QStringLiteral("garderie du mercredi|mercredi 2 octobre|12:00|17:00|") +
                FormatAmount(DgCents(300)),
            QStringLiteral("garderie du soir|jeudi 3 octobre|15:30|17:00|") + FormatAmount(DgCents(200)),
            QStringLiteral("garderie du soir|jeudi 31 octobre|15:30|17:00|") + FormatAmount(DgCents(200)),
        }));
    // A presence node is named by its identifier.
    bool nombre = false;
    // `toInt` leaves the flag false unless the whole text is a number, which makes it the check
    // here; the number itself does not matter.
    r.Eleves[0].Enfants.front().Texte.toInt(&nombre);
    EXPECT_TRUE(nombre);

    // The payments of A and C in the year do not help: the statement looks at presences, and July
    // 2025 has none.
    const TDocumentCompte vide = ConstruitReleveGarderie(
        *ecole, Eleves(*ecole, {a, b, c, d}), DgJour(2025, 7, 1), DgJour(2025, 7, 31), DgJour(2024, 11, 12));
    EXPECT_EQ(vide.Message, kAucuneInformationGarderie);
    EXPECT_TRUE(vide.MessageSimple);
}

// The top-up letter: the balance of the whole year, the childcare
// reference, the address switch of document 110, and its text only when
// the school uses its documents.
TEST_F(DocumentsGarderieDb, TopUpLetter)
{
    Comptes();
    struct Case
    {
        bool docuse;
        int adresse; // FLG_ADRESSE of document 110; -1 when it is missing
        const char *coordonnee;
        int textes;
        QString message;
    };
    // The order counts, since after a deletion the update of FLG_ADRESSE would find no row. When
    // document 110 is missing, the letter behaves as if the address were switched on, unless the
    // school uses its documents: then it is refused with a message.
    const Case cases[] = {
        {false, 1, "1", 0, QString()},
        {false, 0, "0", 0, QString()},
        {true, 0, "0", 1, QString()},
        // The last ones remove the document.
        {false, -1, "1", 0, QString()},
        {true, -1, "", 0, QStringLiteral("Le modèle de document 110 est introuvable.")},
    };
    // Plain ASCII, so going through a `QString` and the database must give back the same bytes for
    // the comparison with `l.Rtf[0]`.
    const QByteArray texte = QByteArrayLiteral("{\\rtf1 Merci d'approvisionner le compte garderie.}");
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE DOCUMENT_USER SET CONTENU = :t WHERE DOCUMENT_USER_ID = 110"));
        q.ParamByName(QStringLiteral("t")).SetAsString(QString::fromLatin1(texte));
        q.ExecSQL();
        // Proves that document 110 exists at the start; otherwise the updates in the loop would
        // change nothing and raise no error.
        ASSERT_EQ(q.RowsAffected(), 1);
    }
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.docuse) + " " + std::to_string(k.adresse));
        GlobalParams.PRJ_DOCUSE = k.docuse;
        if (k.adresse < 0)
            Exec(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 110"));
        else
            Exec(QStringLiteral("UPDATE DOCUMENT_USER SET FLG_ADRESSE = %1 WHERE DOCUMENT_USER_ID = 110")
                     .arg(k.adresse));
        // Created after the row has been changed, and anew in each round, so nothing it may have
        // read in an earlier round carries over.
        TDocUsers docs;
        auto ecole = Annee();
        const TDocumentCompte l =
            ConstruitApprovisionnementGarderie(*ecole, Eleves(*ecole, {a, d}), docs, DgJour(2024, 11, 12));
        EXPECT_EQ(l.Message, k.message);
        // For a refused letter the message is the result; the address and the text are not
        // compared.
        if (!k.message.isEmpty()) {
            EXPECT_FALSE(l.Imprimable());
            continue;
        }
        ASSERT_EQ(l.Eleves.size(), 2u);
        // Fatal, because `l.Rtf[0]` is read next when a text is expected.
        ASSERT_EQ(l.Rtf.size(), k.textes);
        if (k.textes)
            EXPECT_EQ(l.Rtf[0], texte);
        for (const TNoeudDocumentCompte &n : l.Eleves)
            EXPECT_EQ(n.Valeur(QStringLiteral("COORDONNEE")), QLatin1String(k.coordonnee));
    }

    // The loop ends with the setting true and document 110 deleted. Without this reset the next
    // letter would be refused for its missing template.
    GlobalParams.PRJ_DOCUSE = false;
    TDocUsers docs;
    auto ecole = Annee();
    const TDocumentCompte l =
        ConstruitApprovisionnementGarderie(*ecole, Eleves(*ecole, {a, d}), docs, DgJour(2024, 11, 12));
    ASSERT_EQ(l.Eleves.size(), 2u);
    EXPECT_EQ(l.Modele, QStringLiteral("DocRepasApprovisionement"));
    EXPECT_EQ(l.NomRapport, QStringLiteral("Document de réapprovisionnement de compte"));
    // A: 50 - 5 - 10 paid, 1,50 + 8,50 + 1,50 of presences. D owes 3,50.
    EXPECT_EQ(l.Eleves[0].Valeur(QStringLiteral("SoldeRepas")), QStringLiteral("23,50"));
    // A's balance is 1,50 lower than on the October invoice, because the presence of 4 November
    // counts here: 35,00 - 11,50 = 23,50. D paid nothing, and its sign is printed in the amount
    // itself, unlike in the invoice's boxes.
    EXPECT_EQ(l.Eleves[1].Valeur(QStringLiteral("SoldeRepas")), QStringLiteral("-3,50"));
    const QString communication = GetCommunicationStructuree(kCodeCommunicationGarderie, a);
    // The expected reference comes from a call to the function itself, so this literal prefix is
    // what pins its format. The end is left open because it varies with the pupil.
    EXPECT_TRUE(communication.startsWith(QStringLiteral("+++050/00")));
    EXPECT_EQ(l.Eleves[0].Valeur(QStringLiteral("CommunicationStructuree")), communication);
    QString boites;
    // Walks the boxes up to the first missing number, so a box too few or too many changes the
    // joined text and fails the comparison.
    for (int i = 1; l.Eleves[0].Possede(QStringLiteral("COMMUNICATION%1").arg(i)); ++i)
        boites += l.Eleves[0].Valeur(QStringLiteral("COMMUNICATION%1").arg(i));
    EXPECT_EQ(boites, communication);
    EXPECT_EQ(l.Eleves[0].Valeur(QStringLiteral("DecouvertAutorise")), FormatMonnaie(DgCents(1000)));
    EXPECT_EQ(l.Eleves[0].Valeur(QStringLiteral("CompteBancaireEcole")), GlobalParams.REPA_COMPT);
    EXPECT_EQ(l.Eleves[0].Valeur(QStringLiteral("DateJour")), QStringLiteral("12/11/2024"));
    // The first character of the school's name in `REPA_ECOLE`; the box after it holds the first
    // character of the second address line, which starts with the postcode 5000.
    EXPECT_EQ(l.Variable(QStringLiteral("NOM1")), QStringLiteral("G"));
    EXPECT_EQ(l.Variable(QStringLiteral("2ADRESSE1")), QStringLiteral("5"));

    // An empty selection has a message constant of its own, apart from the one for pupils who have
    // nothing to show.
    const TDocumentCompte aucun = ConstruitApprovisionnementGarderie(*ecole, {}, docs, DgJour(2024, 11, 12));
    EXPECT_EQ(aucun.Message, kAucunEleveGarderie);
}

// The ONE's document of a quarter: one a fundamental site, or one for the
// whole school; the days' distinct pupils, the levels, the hours.
TEST_F(DocumentsGarderieDb, OneDocumentOfAQuarter)
{
    // 0 means the fixture found no pupil of that level, and presences stored for pupil 0 would
    // make the counts below meaningless.
    ASSERT_NE(m_maternel, 0);
    ASSERT_NE(m_primaire, 0);
    // Two pupils on Tuesday the 1st, column 2, then one of them on Wednesday the 2nd, column 3:
    // three afternoon attendances by two children.
    Soir(m_maternel, DgJour(2024, 10, 1));
    Soir(m_primaire, DgJour(2024, 10, 1));
    Mercredi(m_maternel, DgJour(2024, 10, 2));
    Matin(m_primaire, DgJour(2024, 10, 3)); // leaves in the morning: no afternoon presence
    Soir(m_primaire, DgJour(2025, 1, 6));   // the next quarter
    struct Case
    {
        bool filtre;
        QString nom;
    };
    // Without a filter the form carries the name of the site, with one the official name from the
    // document header. The first name stays empty because that case reads its expected value from
    // the database.
    const Case cases[] = {
        {false, QString()},
        {true, LitEnteteDocuments().NomOfficiel},
    };
    for (const Case &k : cases) {
        // A new school object for each case, so the filter set for one does not reach the other.
        auto ecole = Annee();
        if (k.filtre)
            ecole->CodeImplantationFiltre = m_school.fundamentalSite;
        // 20 November stands for the whole quarter, October to December; the call after the loop
        // names the same quarter by its first day.
        const std::vector<TDocumentCompte> documents = ConstruitDocumentsOne(*ecole, DgJour(2024, 11, 20));
        // One document in both cases: the filter selects the same fundamental site that the
        // unfiltered run reports on.
        ASSERT_EQ(documents.size(), 1u) << k.filtre;
        const TDocumentCompte &one = documents.front();
        EXPECT_EQ(one.NomRapport, QStringLiteral("Document O.N.E."));
        ASSERT_EQ(one.Eleves.size(), 1u);
        const TNoeudDocumentCompte &n = one.Eleves.front();
        // Where the other documents have a node for each pupil, this one has a single node that
        // holds all the boxes.
        EXPECT_EQ(n.Texte, QStringLiteral("ONE"));
        if (k.filtre) {
            EXPECT_EQ(n.Valeur(QStringLiteral("NomEcole")), k.nom);
        } else {
            // The fundamental site's own name, not the secondary's.
            EXPECT_EQ(
                n.Valeur(QStringLiteral("NomEcole")),
                Valeur(QStringLiteral("SELECT LIBELLE_LONG FROM IMPLANTATION WHERE CODE_IMPLANTATION = '%1'")
                           .arg(m_school.fundamentalSite)));
        }
        // October adds its daily counts, 2 + 1 + 0 = 3, while the level boxes count a child once:
        // `m_maternel` came on two days and gives 1, so the children total 2. Column 4 is the 3rd,
        // with its morning presence only, hence 0. The weekday hours end at 18:00, leaving out the
        // slice of tariff 3 that runs to 19:00.
        const QList<std::pair<QString, QString>> attendu{
            {"Trimestre", "4e"},
            {"Annee", "2024"},
            {"Mois1", "Octobre"},
            {"DATM1J2", "1"},
            {"TOTM1J2", "2"},
            {"TOTM1J3", "1"},
            {"TOTM1J4", "0"},
            {"TOTALM1", "3"},
            {"TOTALTRIMESTRE", "3"},
            {"TOTALMERCREDI", "1"},
            {"TOTMATERNEL", "1"},
            {"TOTPRIMAIRE", "1"},
            {"TOTALELEVE", "2"},
            {"HeureDebutGarderieLMJV", "15:30"},
            {"HeureFinGarderieLMJV", "18:00"},
            {"HeureDebutGarderieMercredi", "12:00"},
            {"HeureFinGarderieMercredi", "18:00"},
        };
        for (const auto &[nom, valeur] : attendu)
            EXPECT_EQ(n.Valeur(nom), valeur) << nom.toStdString() << " " << k.filtre;
    }
    // Without Wednesday tariffs, no Wednesday hours.
    Exec(QStringLiteral("DELETE FROM TARIF_GARDERIE WHERE TYPE_FAMILLE = 3"));
    auto ecole = Annee();
    const std::vector<TDocumentCompte> documents = ConstruitDocumentsOne(*ecole, DgJour(2024, 10, 1));
    ASSERT_EQ(documents.size(), 1u);
    // The box must be absent from the node, not present with a blank value.
    EXPECT_FALSE(documents.front().Eleves.front().Possede(QStringLiteral("HeureDebutGarderieMercredi")));
}

} // namespace
