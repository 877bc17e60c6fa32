/*
 * Checks the data behind a list report, from the filter text to the exported file. Plain tests
 * cover the functions that write filter expressions, insert group rows and produce the CSV and
 * XLSX files, while the ListData fixture loads six records and checks which ones a filter keeps
 * and in what order. Several tests run a table of cases through one loop. Cases within a ListData
 * test share one object, so some expectations rest on the filter or order left by the step before.
 */
#include "core/base/Exception.h"
#include "core/base/tests/TestCases.h"
#include "documents/DonneesRapport.h"
#include "documents/tests/XlsxLecture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Six pupils with a text, a date, an integer and an amount; one without
// class, one whose name holds a quote.
class ListData : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so a filter or order set in one does not
    // reach the next.
    ListData()
    {
        TMemTable &t = donnees.Table();
        t.AddField(QStringLiteral("Nom"), TFieldType::ftString);
        t.AddField(QStringLiteral("Classe"), TFieldType::ftString);
        t.AddField(QStringLiteral("Date de naissance"), TFieldType::ftDateTime);
        t.AddField(QStringLiteral("Année"), TFieldType::ftInteger);
        t.AddField(QStringLiteral("Solde repas"), TFieldType::ftCurrency);
        // An empty text or a day of 0 means no value: Martin has no class, eddy no birth date and
        // Élise no amount.
        const struct
        {
            const char *nom, *classe;
            int jour;
            int annee;
            const char *solde;
        } rows[] = {
            {"Dupont", "1A", 3, 2, "12.5"},  {"O'Brien", "1B", 20, 10, "-3"}, {"Élise", "1A", 11, 1, ""},
            {"Martin", "", 5, 2, "0"},       {"eddy", "2C", 0, 6, "100"},     {"Fabre", "1B", 28, 2, "7.25"},
        };
        for (const auto &r : rows) {
            t.Append();
            t.SetValue(QStringLiteral("Nom"), QString::fromUtf8(r.nom));
            // The field is left unset instead of receiving an empty string.
            if (*r.classe)
                t.SetValue(QStringLiteral("Classe"), QString::fromUtf8(r.classe));
            if (r.jour)
                t.SetValue(QStringLiteral("Date de naissance"), D(2012, 2, r.jour).ToDateTime());
            t.SetValue(QStringLiteral("Année"), r.annee);
            if (*r.solde)
                t.SetValue(QStringLiteral("Solde repas"), QString::fromLatin1(r.solde).toDouble());
        }
        donnees.Applique();
    }
    // Ligne turns a position in the filtered and sorted list into a record number for Texte, so
    // the result shows the effect of both the filter and the order.
    QStringList Noms() const
    {
        QStringList noms;
        for (int p = 0; p < donnees.Count(); ++p)
            noms << donnees.Texte(donnees.Ligne(p), QStringLiteral("Nom"));
        return noms;
    }
    TDonneesRapport donnees;
};

} // namespace

// The list operators split the values at commas, trim them and drop the empty ones, so " 1A , "
// gives 1A alone, still in parentheses. A comparison trims its value too and doubles each quote:
// the two in l''a become four. Without an operator or a value the expression is empty.
TEST(ListFilterText, EachOperatorWritesItsExpression)
{
    const struct
    {
        const char *champ, *op, *valeurs, *texte;
    } cases[] = {
        {"Classe", "in", "1A,1B", "([Classe] = '1A' OR [Classe] = '1B')"},
        {"Classe", "in", " 1A , ", "([Classe] = '1A')"},
        {"Classe", "not in", "1A,1B", "([Classe] <> '1A' AND [Classe] <> '1B')"},
        {"Nom", "=", " O'Brien ", "[Nom] = 'O''Brien'"},
        {"Nom", "<>", "l''a", "[Nom] <> 'l''''a'"},
        {"Année", ">=", "2", "[Année] >= '2'"},
        {"Année", "<", "2", "[Année] < '2'"},
        // A comparison keeps the stored text whole, commas included.
        {"Nom", "=", "Dupont, Jean", "[Nom] = 'Dupont, Jean'"},
        {"Nom", "", "Dupont", ""},
        {"Nom", "=", "  ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpressionFiltre(QString::fromUtf8(c.champ), QString::fromLatin1(c.op), QString::fromUtf8(c.valeurs)),
                  QString::fromUtf8(c.texte))
            << c.op << " " << c.valeurs;
    EXPECT_TRUE(EstOperateurComparaison(QStringLiteral("<=")));
    EXPECT_FALSE(EstOperateurComparaison(QStringLiteral("in")));
    EXPECT_FALSE(EstOperateurComparaison(QStringLiteral("not in")));
}

TEST(ListFilterText, TwoConditionsAndTheirRebuild)
{
    auto reglage = [](int code, const QString &nom) {
        TReglageChamp r;
        r.code = code;
        r.nom = nom;
        return r;
    };
    TReglageChamp classe = reglage(92, QStringLiteral("Classe"));
    classe.operateur1 = QStringLiteral("not in");
    classe.valeurs1 = QStringLiteral("1A");
    classe.operateur2 = QStringLiteral("=");
    classe.valeurs2 = QStringLiteral("1B");
    TReglageChamp nom = reglage(17, QStringLiteral("Nom"));
    nom.operateur1 = QStringLiteral("in");
    nom.valeurs1 = QStringLiteral("O'Brien,Fabre");
    TReglageChamp vide = reglage(18, QStringLiteral("Prénom"));
    // RecalculeFiltre writes the expressions back through these pointers; the check on
    // classe.expression2 and the later ReconstruitFiltre calls depend on that.
    std::vector<TReglageChamp *> champs = {&nom, &classe, &vide};
    // Conditions are joined by AND. The parentheses keep the OR list together as one condition,
    // and vide, which has no operators, adds nothing.
    EXPECT_EQ(RecalculeFiltre(champs),
              "([Nom] = 'O''Brien' OR [Nom] = 'Fabre') AND ([Classe] <> '1A') AND [Classe] = '1B'");
    EXPECT_EQ(classe.expression2, "[Classe] = '1B'");
    // The second condition cleared: the first stays.
    classe.operateur2.clear();
    classe.valeurs2.clear();
    classe.expression2.clear();
    EXPECT_EQ(ReconstruitFiltre(champs), "([Nom] = 'O''Brien' OR [Nom] = 'Fabre') AND ([Classe] <> '1A')");
    // A field without first expression brings nothing, even with a second.
    nom.expression1.clear();
    nom.expression2 = QStringLiteral("[Nom] = 'X'");
    // nom still has operateur1 and valeurs1 here, so its absence shows that ReconstruitFiltre
    // joins the stored expressions and does not compute them again.
    EXPECT_EQ(ReconstruitFiltre(champs), "([Classe] <> '1A')");
    EXPECT_EQ(SplitValeurs(QStringLiteral(" a, b ,,c ")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(JoinValeurs({"a", "b"}), "a,b");
}

TEST_F(ListData, TheFilterKeepsTheRecordsItNames)
{
    // O'Brien's year 10 is above 2, though as text it would come before. Likewise É and the small
    // e of eddy have character codes beyond F, so a raw comparison would drop both names from
    // those below F. An unset class equals '', while eddy, without a date, is in neither date
    // result.
    const struct
    {
        const char *filtre;
        QStringList noms;
    } cases[] = {
        {"", {"Dupont", "O'Brien", "Élise", "Martin", "eddy", "Fabre"}},
        {"[Nom] = 'O''Brien'", {"O'Brien"}},
        {"([Classe] = '1A' OR [Classe] = '1B')", {"Dupont", "O'Brien", "Élise", "Fabre"}},
        // A pupil without class is not in 1A.
        {"([Classe] <> '1A' AND [Classe] <> '1B')", {"Martin", "eddy"}},
        {"([Classe] <> '1A') AND [Classe] = '1B'", {"O'Brien", "Fabre"}},
        // Dates as dates, integers and amounts as numbers; no value, no order.
        {"[Date de naissance] < '11/02/2012'", {"Dupont", "Martin"}},
        {"[Date de naissance] >= '11/02/2012'", {"O'Brien", "Élise", "Fabre"}},
        {"[Année] > '2'", {"O'Brien", "eddy"}},
        {"[Année] <= '2'", {"Dupont", "Élise", "Martin", "Fabre"}},
        {"[Solde repas] < '7,25'", {"O'Brien", "Martin"}},
        {"[Solde repas] = '12,50'", {"Dupont"}},
        // Texts in the French order.
        {"[Nom] < 'F'", {"Dupont", "Élise", "eddy"}},
        {"[Année] = '2' AND ([Classe] = '1A' OR [Classe] = '')", {"Dupont", "Martin"}},
    };
    // The last case is still in force after the loop, and the checks on unreadable filters expect
    // its text, so a new case must go before it.
    for (const auto &c : cases) {
        donnees.SetFiltre(QString::fromUtf8(c.filtre));
        EXPECT_EQ(Noms(), c.noms) << c.filtre;
    }
    // What cannot be read leaves the filter as it was.
    for (const char *faux : {"[Inconnu] = 'x'", "[Nom] = 'x", "[Nom] 'x'", "([Nom] = 'x'", "[Nom] = 'x' OU"}) {
        // In turn: an unknown field, an unclosed quote, a missing operator, an unclosed
        // parenthesis and a stray word at the end.
        EXPECT_THROW(donnees.SetFiltre(QString::fromUtf8(faux)), Exception) << faux;
        EXPECT_EQ(donnees.Filtre(), "[Année] = '2' AND ([Classe] = '1A' OR [Classe] = '')");
    }
}

TEST_F(ListData, OrderAndDistinctValues)
{
    // Année sorts as a number, 10 after 6. Classe alone leaves O'Brien before Fabre, as loaded;
    // Nom as a second key swaps them. An unknown field is no error here, unlike in a filter: the
    // records return to their loading order.
    const struct
    {
        const char *ordre;
        QStringList noms;
    } cases[] = {
        {"Nom", {"Dupont", "eddy", "Élise", "Fabre", "Martin", "O'Brien"}},
        // An empty value first; ties keep the records' order.
        {"Classe", {"Martin", "Dupont", "Élise", "O'Brien", "Fabre", "eddy"}},
        {"Classe;Nom", {"Martin", "Dupont", "Élise", "Fabre", "O'Brien", "eddy"}},
        {"Année", {"Élise", "Dupont", "Martin", "Fabre", "eddy", "O'Brien"}},
        {"Date de naissance;Nom", {"eddy", "Dupont", "Martin", "Élise", "O'Brien", "Fabre"}},
        {"Solde repas", {"Élise", "O'Brien", "Martin", "Fabre", "Dupont", "eddy"}},
        {"Inconnu", {"Dupont", "O'Brien", "Élise", "Martin", "eddy", "Fabre"}},
    };
    for (const auto &c : cases) {
        donnees.SetOrdre(QString::fromUtf8(c.ordre));
        EXPECT_EQ(Noms(), c.noms) << c.ordre;
    }
    EXPECT_EQ(donnees.ValeursDistinctes(QStringLiteral("Classe")), (QStringList{"1A", "1B", "2C"}));
    // Only eddy passes this filter, yet the next check lists the amounts of the other records too,
    // in loading order and with two decimals. Élise's missing amount is left out.
    donnees.SetFiltre(QStringLiteral("[Classe] = '2C'"));
    // All records, whatever the filter.
    EXPECT_EQ(donnees.ValeursDistinctes(QStringLiteral("Solde repas")),
              (QStringList{"12,50", "-3,00", "0,00", "100,00", "7,25"}));
    // Texte takes a record number, not a position: 0 is Dupont, whom the filter hides.
    EXPECT_EQ(donnees.Texte(0, QStringLiteral("Date de naissance")), "03/02/2012");

    // The cells of the list: the position for "N°", the text otherwise.
    donnees.SetFiltre(QStringLiteral("[Classe] = '1B'"));
    donnees.SetOrdre(QStringLiteral("Nom"));
    // Each pair is a field and a title. The title N° wins over its field and gives the position,
    // counted from 1; a field that does not exist gives an empty cell.
    EXPECT_EQ(CellulesRapport(donnees, {{"Nom", "N°"}, {"Nom", "Elève"}, {"Solde repas", "Solde"}, {"Absent", "X"}}),
              (QList<QStringList>{{"1", "Fabre", "7,25", ""}, {"2", "O'Brien", "-3,00", ""}}));
}

TEST(ListGroups, GroupRowsCarryTheirMarkerAndCount)
{
    const QList<QStringList> lignes = {{"1", "Dupont", "1A"}, {"2", "Élise", "1A"}, {"3", "Fabre", "1B"},
                                       {"4", "Martin", "2C"}, {"5", "Noël", "2C"},  {"6", "Zoé", "2C"}};
    // The cells of an added row hold a single space, not an empty string.
    const QStringList blancs = {" ", " ", " "};
    auto avec = [&](const QString &dernier) {
        QStringList l = blancs;
        l.last() = dernier;
        return l;
    };
    const struct
    {
        // page puts a backtick in the row added after a group. Alone, it leaves the last group's
        // row blank, but together with totaux that row has its backtick too, before "Total : 3".
        bool totaux, page;
        QList<QStringList> attendu;
    } cases[] = {
        {false, false, lignes},
        {true, false,
         {lignes[0], lignes[1], avec("Total : 2"), lignes[2], avec("Total : 1"), lignes[3], lignes[4], lignes[5],
          avec("Total : 3")}},
        {false, true, {lignes[0], lignes[1], avec("`"), lignes[2], avec("`"), lignes[3], lignes[4], lignes[5], blancs}},
        {true, true,
         {lignes[0], lignes[1], avec("`Total : 2"), lignes[2], avec("`Total : 1"), lignes[3], lignes[4], lignes[5],
          avec("`Total : 3")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InsereLignesGroupes(lignes, 2, c.totaux, c.page), c.attendu) << c.totaux << c.page;
    // No rows means no group, so not even a total of 0 appears.
    EXPECT_TRUE(InsereLignesGroupes({}, 0, true, true).isEmpty());
}

TEST(ListExports, SemicolonFileKeepsItsColumns)
{
    const QStringList titres = {"N°", "Nom", "Remarque"};
    const QList<QStringList> lignes = {{"1", "O'Brien", ""},
                                       {"2", "Dupont; Jean", "dit \"Jeannot\""},
                                       {"3", "", "ligne 1\r\nligne 2"},
                                       {"4", "Élise", "a\nb"}};
    // A UTF-8 byte order mark comes first and each record ends in CRLF. Fields holding a
    // semicolon, a quote or a line break are quoted, with inner quotes doubled; the apostrophe in
    // O'Brien needs no quoting, and line breaks inside a field are kept as they are.
    const QByteArray attendu = QByteArray("\xEF\xBB\xBF") +
                               QStringLiteral("N°;Nom;Remarque\r\n"
                                              "1;O'Brien;\r\n"
                                              "2;\"Dupont; Jean\";\"dit \"\"Jeannot\"\"\"\r\n"
                                              "3;;\"ligne 1\r\nligne 2\"\r\n"
                                              "4;Élise;\"a\nb\"\r\n")
                                   .toUtf8();
    EXPECT_EQ(ContenuCsv(titres, lignes), attendu);

    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("liste.csv"));
    QString erreur;
    ASSERT_TRUE(EcritFichierCsv(chemin, titres, lignes, erreur)) << erreur.toStdString();
    // Opened below without the Text flag, so CRLF reaches the comparison unchanged on Windows too.
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), attendu);
    // A folder that does not exist: said, nothing written.
    EXPECT_FALSE(EcritFichierCsv(dir.filePath(QStringLiteral("absent/liste.csv")), titres, lignes, erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("absent/liste.csv")));
}

TEST(ListExports, SpreadsheetCellsAreTextWithTitlesFirst)
{
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("liste.xlsx"));
    QString erreur;
    // As numbers, 0470 and 007 would lose their leading zeros.
    ASSERT_TRUE(EcritClasseurXlsx(chemin, {"N°", "Nom", "Code postal"},
                                  {{"1", "Élise", "0470"}, {"2", "", "1000"}, {"3", "O'Brien; fils", "007"}}, erreur))
        << erreur.toStdString();
    const xlsxlecture::Feuille feuille = xlsxlecture::LitPremiereFeuille(chemin);
    ASSERT_TRUE(feuille.lue);
    // Titles fill row 1, so the first record is in row 2. B3 is absent because the second record's
    // empty name gives no cell; the comparison of whole maps would fail on an extra one.
    const QMap<QString, QString> attendu = {{"A1", "N°"},   {"B1", "Nom"}, {"C1", "Code postal"},
                                            {"A2", "1"},    {"B2", "Élise"}, {"C2", "0470"},
                                            {"A3", "2"},    {"C3", "1000"}, {"A4", "3"},
                                            {"B4", "O'Brien; fils"}, {"C4", "007"}};
    QMap<QString, QString> lu;
    for (auto it = feuille.cellules.cbegin(); it != feuille.cellules.cend(); ++it) {
        lu[it.key()] = it->texte;
        // Text, the format "@" (built-in number format 49), never a number.
        ASSERT_GE(it->style, 0);
        // ASSERT stops the test before the style is used as an index; EXPECT would go on and read
        // out of range.
        ASSERT_LT(it->style, feuille.formatsStyles.size());
        EXPECT_EQ(feuille.formatsStyles[it->style], 49) << it.key().toStdString();
    }
    EXPECT_EQ(lu, attendu);
    // The columns themselves are text, for what the user types later.
    EXPECT_FALSE(feuille.colonnesStyle.isEmpty());
    EXPECT_FALSE(EcritClasseurXlsx(dir.filePath(QStringLiteral("absent/liste.xlsx")), {"A"}, {}, erreur));
    EXPECT_FALSE(erreur.isEmpty());
}
