/*
 * Checks the printing of letters from the stored template to the text items on the composed page.
 * Each printing test writes a template as a row, prints it into a TPagePrinter and compares the
 * texts, fonts or pages that result. There are two ways in: SelectLetterPupils followed by
 * PrintLetter for a pupil, and PrintUserDocument, called inside an open job, for a table of
 * document rows. The letter field values and the report table outlive a single print, so the
 * fixture and the tests empty them, or fill them on purpose to show that old values do not leak.
 * The clock is fixed because ages, dates in letters and log dates depend on today.
 */
#include "documents/LetterPrinting.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "documents/DocumentsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TMemTable.h"
#include "platform/TQuery.h"
#include "platform/report/PagePrinter.h"
#include "platform/report/ReportFonts.h"
#include "documents/tests/PrintableArea.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// One text run of a composed page, as the letters print it.
struct PrintedLine
{
    int page = 0;
    QString text;
    QString family;
    int size = 0;
    bool bold = false;
    bool underline = false;
    bool right = false;

    // The defaulted comparison covers every member, so one EXPECT_EQ on two lists checks page,
    // text, font, style and side together.
    bool operator==(const PrintedLine &) const = default;
};

// GoogleTest finds this function through the namespace of PrintedLine, so the two must stay in the
// same one. A failed comparison then shows a run as p1 "Remarque" Arial 8 bold left instead of raw
// bytes.
void PrintTo(const PrintedLine &l, std::ostream *out)
{
    *out << "p" << l.page << " \"" << l.text.toStdString() << "\" " << l.family.toStdString() << ' ' << l.size
         << (l.bold ? " bold" : "") << (l.underline ? " underline" : "") << (l.right ? " right" : " left");
}

// Keeps the items in the order they were composed and counts pages from 1. The side is reduced to
// right or not right, so a centred text would be reported as left.
QList<PrintedLine> PrintedLines(const TPagePrinter &printer)
{
    QList<PrintedLine> lines;
    for (size_t p = 0; p < printer.Pages().size(); ++p)
        for (const TPageItem &item : printer.Pages()[p].items)
            if (item.kind == TPageItemKind::Text)
                lines.append({int(p) + 1, item.text, item.font.family(), item.font.pointSize(),
                              item.font.bold(), item.font.underline(),
                              bool(item.alignment & Qt::AlignRight)});
    return lines;
}

// The first text of each page: the letters' templates begin with their code.
QStringList FirstTexts(const TPagePrinter &printer)
{
    // A page without text adds an empty string, so the list has one entry a page and a stray blank
    // page shows up in the comparison.
    QStringList firsts;
    for (const TReportPage &page : printer.Pages())
        firsts << (page.Texts().isEmpty() ? QString() : page.Texts().first());
    return firsts;
}

// A box that is not a warning gets a prefix, so the right text shown in the wrong kind of box
// still fails the comparison.
QStringList WarningTexts(const ScriptedMessageResponder &boxes)
{
    QStringList texts;
    for (const MessageRequest &box : boxes.Shown())
        texts << (box.kind == MessageKind::Warning ? box.text : QStringLiteral("(autre) ") + box.text);
    return texts;
}

// Pupils, their addresses and study rows, and letters written as rows; the
// school of the settings; today 2 March 2026.
class LetterPrinting : public ::testing::Test
{
protected:
    LetterPrinting()
    {
        // The schema is registered before the data module is created, and the module must exist
        // before the settings below are written through DataModule1.
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
        Clock::SetFixed(TDateTime::EncodeDateTime(2026, 3, 2, 10, 0, 0));
        // The codes are plain ASCII, but the values carry accents, as in "Athénée", and so have to
        // be read as UTF-8.
        for (const auto &[code, value] :
             {std::pair{"NOM_ECOLE", "Athénée des Saules"}, std::pair{"ADRS_ECOLE", "Rue du Moulin"},
              std::pair{"NUM_ECOLE", "7"}, std::pair{"CP_ECOLE", "5100"}, std::pair{"LOCA_ECOLE", "Jambes"}})
            DataModule1->SetParameter(QLatin1String(code), QString::fromUtf8(value));
        // These values are shared by all prints, so each test starts from empty ones, and the
        // destructor clears them again for whatever runs next.
        LetterFieldValues().Clear();
    }
    ~LetterPrinting() override
    {
        LetterFieldValues().Clear();
        Clock::Reset();
    }

    // The values are bound as parameters, so a name such as D'Hondt needs no escaping of its
    // apostrophe.
    static void AddPupil(int id, const QString &nom, const QString &prenom, const QString &sexe,
                         TDateTime birth)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, SEXE_TYPE, NAISSANCE_DATE) "
                                   "VALUES (:iId, :sNom, :sPrenom, :sSexe, :dNaissance)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
        q.ParamByName(QStringLiteral("sPrenom")).SetAsString(prenom);
        q.ParamByName(QStringLiteral("sSexe")).SetAsString(sexe);
        q.ParamByName(QStringLiteral("dNaissance")).SetAsDateTime(birth);
        q.ExecSQL();
    }

    // Only the street, the postcode and the box vary. House number 4, Namur, Anne Lambert, the
    // telephone number and the country FR are the same for every address, and several tests expect
    // exactly these values.
    static void AddAddress(int id, const QString &rue, const QString &codePostal,
                           const QString &boite = QString())
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, NUM_BOITE, CODE_POSTAL2, LOCALITE, NOM_RESP, "
            "PRENOM_RESP, TEL_DOMICILE, CODE_PAYS) VALUES (:iId, :sRue, '4', :sBoite, :sCp, 'Namur', "
            "'Lambert', "
            "'Anne', '081 11 22 33', 'FR')"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sRue")).SetAsString(rue);
        q.ParamByName(QStringLiteral("sBoite")).SetAsString(boite);
        q.ParamByName(QStringLiteral("sCp")).SetAsString(codePostal);
        q.ExecSQL();
    }

    // The grid code is derived from the class, 2C giving G-2C, so a result shows whether both
    // columns came from the same study row.
    static void AddStudy(int etudeId, int id, int annee, const QString &classe, bool closed)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, "
                                   "GRILLE_CODE, DATE_SORTIE) VALUES (:iEtude, :iId, :iAnnee, :sClasse, "
                                   ":sGrille, :dSortie)"));
        q.ParamByName(QStringLiteral("iEtude")).SetAsInteger(etudeId);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classe);
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(QStringLiteral("G-") + classe);
        // A closed row gets a leaving date within its school year: for 2024 that is 15 January
        // 2025. An open row must carry a null date, not an empty or zero one, since this is what
        // tells the two apart.
        if (closed)
            q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(D(annee + 1, 1, 15));
        else
            q.ParamByName(QStringLiteral("dSortie")).Clear();
        q.ExecSQL();
    }

    // The lines become one text joined by CR LF, which the print has to split again. The
    // description is not printed; it is the name under which a printed letter is expected in the
    // log.
    static void AddLetter(const QString &code, const QString &description, const QStringList &lines)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE) "
                                   "VALUES (:sCode, :sDescription, :sContenu, 1)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ParamByName(QStringLiteral("sDescription")).SetAsString(description);
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(lines.join(QStringLiteral("\r\n")));
        q.ExecSQL();
    }

    // A template that names itself on its first line.
    static void AddNamedLetter(const QString &code)
    {
        AddLetter(code, QStringLiteral("Lettre ") + code,
                  {code, QStringLiteral("#PRENOM_ELEVE# #NOM_ELEVE#")});
    }

    // A pupil of the letters, in a class without site.
    std::unique_ptr<TEleve> Pupil(int id)
    {
        // The fixture owns the class and the pupil only points to it. A second call replaces the
        // class, so a pupil from an earlier call must no longer be used by then; the loops below
        // keep to this by letting each pupil end with its pass.
        classe = std::make_unique<TClasse>(nullptr);
        classe->ClasseCode = QStringLiteral("3");
        classe->SousClasse = QStringLiteral("B");
        classe->GrilleCode = QStringLiteral("3GT");
        classe->Niveau = 3;
        // The log entries of a print are expected to carry this year, 2025. Name and birth date
        // are not set here, so the callers first run SelectLetterPupils with the same identifier.
        auto eleve = std::make_unique<TEleve>(2025);
        eleve->ELEVE_ID = id;
        eleve->Classe = classe.get();
        return eleve;
    }

    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TClasse> classe;
};

// One row a pupil whatever its study rows, the latest year's open row first;
// the address's postcode under both names; a pupil without address or study
// row still has its row.
TEST_F(LetterPrinting, RecapElevesHasOneRowAPupil)
{
    // Adam has an open row and a closed one in 2025, and the closed one has the higher identifier.
    // Expecting 2C proves that being open counts for more than being entered last.
    AddPupil(1, QStringLiteral("Adam"), QStringLiteral("Léa"), QStringLiteral("F"), D(2010, 5, 4));
    AddAddress(1, QStringLiteral("Rue Haute"), QStringLiteral("5000"));
    AddStudy(11, 1, 2024, QStringLiteral("1A"), true);
    AddStudy(12, 1, 2025, QStringLiteral("2C"), false);
    AddStudy(13, 1, 2025, QStringLiteral("2B"), true);
    AddPupil(2, QStringLiteral("Bodart"), QStringLiteral("Tom"), QStringLiteral("M"), D(2009, 1, 2));
    AddPupil(3, QStringLiteral("Collin"), QStringLiteral("Zoé"), QStringLiteral("F"), D(2011, 7, 8));
    AddAddress(3, QStringLiteral("Place Verte"), QStringLiteral("4000"));
    // Both of Collin's rows are closed, so the year alone decides and 2A of 2025 wins over 1B of
    // 2024.
    AddStudy(31, 3, 2024, QStringLiteral("1B"), true);
    AddStudy(32, 3, 2025, QStringLiteral("2A"), true);

    TQuery q(DataModule1->DBItm);
    // The select is wrapped as a derived table, so it has to remain valid as a subquery, without a
    // closing semicolon, and to keep these column names.
    q.SQL().Add(QStringLiteral(
                    "SELECT ELEVE_ID, NOM, CLASSE, GRILLE_CODE, ADRESSE, CODE_POSTAL, CODE_POSTAL2 FROM (") +
                RecapElevesSelect() + QStringLiteral(") R ORDER BY ELEVE_ID"));
    q.Open();
    const QStringList expected = {
        "1|Adam|2C|G-2C|Rue Haute|5000|5000",
        "2|Bodart|||||",
        "3|Collin|2A|G-2A|Place Verte|4000|4000",
    };
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList values;
        // Null fields read as empty strings, so a pupil with neither address nor study row ends in
        // five bare separators.
        for (int f = 0; f < q.FieldCount(); ++f)
            values << q.Fields(f).AsString();
        rows << values.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows, expected);
}

// The pupil of the identifier, or everyone in the French order of names.
TEST_F(LetterPrinting, SelectionTakesThePupilOrEveryoneInFrenchOrder)
{
    // The pupils are entered out of name order. Étienne is the telling case: by plain character
    // codes the accented capital would come after Zeller, while French order puts it between
    // Dupont and Zeller.
    AddPupil(1, QStringLiteral("Zeller"), QStringLiteral("Anne"), QStringLiteral("F"), D(2010, 5, 4));
    AddPupil(2, QStringLiteral("Étienne"), QStringLiteral("Marc"), QStringLiteral("M"), D(2010, 5, 4));
    AddPupil(3, QStringLiteral("Dupont"), QStringLiteral("Luc"), QStringLiteral("M"), D(2010, 5, 4));
    AddPupil(4, QStringLiteral("D'Hondt"), QStringLiteral("Ève"), QStringLiteral("F"), D(2008, 2, 29));
    AddAddress(4, QStringLiteral("Rue d'Arlon"), QStringLiteral("6700"), QStringLiteral("2"));
    const struct
    {
        int id;
        QStringList names;
    } cases[] = {
        {0, {"D'Hondt", "Dupont", "Étienne", "Zeller"}},
        {4, {"D'Hondt"}},
        {2, {"Étienne"}},
        {99, {}},
    };
    // Identifier 0 asks for everyone and the unknown 99 gives an empty list. Each call replaces
    // the selection before it, which shows when the four names of the first case shrink to one in
    // the second.
    for (const auto &c : cases) {
        SelectLetterPupils(c.id);
        QStringList names;
        for (const TLetterPupilRow &row : LetterPupils())
            names << row.NOM;
        EXPECT_EQ(names, c.names) << c.id;
    }
    SelectLetterPupils(4);
    // The size is asserted, not just expected, because front() on an empty list is undefined
    // behaviour.
    ASSERT_EQ(LetterPupils().size(), 1u);
    const TLetterPupilRow &row = LetterPupils().front();
    EXPECT_EQ(Shown(row.NAISSANCE_DATE), Shown(D(2008, 2, 29)));
    EXPECT_EQ(
        QStringList({row.PRENOM, row.SEXE_TYPE, row.ADRESSE, row.NUMERO, row.NUM_BOITE, row.CODE_POSTAL2,
                     row.LOCALITE, row.NOM_RESP, row.PRENOM_RESP, row.TEL_DOMICILE, row.CODE_PAYS}),
        QStringList(
            {"Ève", "F", "Rue d'Arlon", "4", "2", "6700", "Namur", "Lambert", "Anne", "081 11 22 33", "FR"}));
}

// The stored lines as they land on the page: text, font, style, size and
// side, in the body font of each print (Times New Roman 12 for a pupil,
// Arial 10 for a document row); markers never change the family.
TEST_F(LetterPrinting, StoredLinesLandOnThePageInTheirFont)
{
    // The markers do not simply add up. %T% gives 14 points bold and %R% gives 8 points, where a
    // following %B% adds bold. After %S% the %B% is taken away but the text is only underlined. In
    // the last line the first %D% sets the line to the right and the second stays as text, so
    // "%D%fin" is printed.
    const QStringList stored = {
        "%T%Convocation",
        "%D%#LOCALITE_ECOLE#, le #DATE_LONG#",
        "%R%%B%Remarque",
        "%S%%B%Souligné",
        "",
        "%G%#PRENOM_ELEVE# #NOM_ELEVE#",
        "%D%%D%fin",
    };
    AddLetter(QStringLiteral("LTRABS10MI"), QStringLiteral("Absences"), stored);
    AddPupil(1, QStringLiteral("Adam"), QStringLiteral("Léa"), QStringLiteral("F"), D(2010, 5, 4));
    const struct
    {
        const char *print;
        QString family;
        int body;
    } prints[] = {{"élève", ReportFontFamily("Times New Roman"), 12},
                  {"ligne de document", ReportFontFamily("Arial"), 10}};
    for (const auto &print : prints) {
        SCOPED_TRACE(print.print);
        TPagePrinter prn;
        // The body size also selects the way in: 12 goes through the pupil letter, 10 through a
        // document row.
        if (print.body == 12) {
            SelectLetterPupils(1);
            auto eleve = Pupil(1);
            // The code is passed without its ending. Léa, born 4 May 2010, is 15 on the fixed day,
            // so LTRABS10 becomes LTRABS10MI, the template stored above.
            PrintLetter(prn, {QStringLiteral("LTRABS10"), "", "", "", ""}, 4, QString(), *eleve, false);
        } else {
            // The table holds just the four fields that the template's placeholders use, with the
            // date already written out as text. The row print takes its values from here, not from
            // the selected pupil or the settings.
            TMemTable rows;
            rows.AddField(QStringLiteral("PrenomEleve"), TFieldType::ftString);
            rows.AddField(QStringLiteral("NomEleve"), TFieldType::ftString);
            rows.AddField(QStringLiteral("LocaliteEcole"), TFieldType::ftString);
            rows.AddField(QStringLiteral("DateLongJour"), TFieldType::ftString);
            rows.Append();
            rows.SetValue(QStringLiteral("PrenomEleve"), QStringLiteral("Léa"));
            rows.SetValue(QStringLiteral("NomEleve"), QStringLiteral("Adam"));
            rows.SetValue(QStringLiteral("LocaliteEcole"), QStringLiteral("Jambes"));
            rows.SetValue(QStringLiteral("DateLongJour"), QStringLiteral("2 mars 2026"));
            rows.Post();
            // PrintUserDocument writes into a job that its caller opens and closes, whereas
            // PrintLetter above is handed a printer with no job begun.
            prn.BeginDoc();
            PrintUserDocument(prn, QStringLiteral("LTRABS10MI"), rows, false, false);
            prn.EndDoc();
        }
        const int b = print.body;
        const QList<PrintedLine> expected = {
            {1, "Convocation", print.family, 14, true, false, false},
            {1, "Jambes, le 2 mars 2026", print.family, b, false, false, true},
            {1, "Remarque", print.family, 8, true, false, false},
            {1, "Souligné", print.family, b, false, true, false},
            {1, "Léa Adam", print.family, b, false, false, false},
            {1, "%D%fin", print.family, b, false, false, true},
        };
        EXPECT_EQ(PrintedLines(prn), expected);
        // The empty line still took its place: the name is lower than two lines below the remark.
        const auto &items = prn.Pages().front().items;
        // Seven lines were stored but only six items exist, because an empty line makes no text
        // item and shows only as a gap. The assertion also protects the indexes 3, "Souligné", and
        // 4, the name.
        ASSERT_EQ(items.size(), 6u);
        EXPECT_GT(items[4].rect.top() - items[3].rect.bottom(), items[3].rect.height());
    }
}

// A long letter, its titles, a right-aligned line and a word longer than a
// line included, stays inside the printable area of its margins (0.8 inch at
// the sides while it composes) and loses no word.
TEST_F(LetterPrinting, ALongLetterStaysInsideThePrintableArea)
{
    const QString sentence = QStringLiteral("Nous vous informons que votre enfant a été absent sans justification "
                                            "pendant plusieurs demi-journées ce mois-ci ; ");
    QStringList lines = {QStringLiteral("%T%Convocation des parents à un entretien avec la direction de l'école"),
                         QStringLiteral("%D%#LOCALITE_ECOLE#, le #DATE_LONG#")};
    // The paragraphs repeat the sentence once, twice, three times, then once again, so lines wrap
    // at varying places. Together they hold 79 sentences, which has to fill at least three pages.
    for (int i = 0; i < 40; ++i)
        lines << sentence.repeated(1 + i % 3).trimmed();
    // One word of more than 200 characters offers no space to wrap at, so it has to be broken
    // inside to stay within the margins.
    lines << QStringLiteral("https://www.ecole.example/") + QStringLiteral("documents/").repeated(20);
    lines << QStringLiteral("%R%") + sentence.repeated(4).trimmed();
    AddLetter(QStringLiteral("LTRABS10MI"), QStringLiteral("Longue"), lines);
    AddPupil(1, QStringLiteral("Adam"), QStringLiteral("Léa"), QStringLiteral("F"), D(2010, 5, 4));
    TPagePrinter prn;
    SelectLetterPupils(1);
    auto eleve = Pupil(1);
    PrintLetter(prn, {QStringLiteral("LTRABS10"), "", "", "", ""}, 4, QString(), *eleve, false);
    EXPECT_GE(prn.PageCount(), 3);
    // Comparing with an empty list makes a failure name the texts that stick out. The side margins
    // are given as numbers, because after the print the printer is back at 0.2.
    EXPECT_EQ(TextsOutside(prn.Pages(), PrintableArea(0.8, prn.MarginTop(), 0.8, prn.MarginBottom())), QStringList());
    QString printed;
    for (const TReportPage &page : prn.Pages())
        printed += page.Texts().join(QString());
    // Wrapping drops the spaces at line ends, so spaces are removed from both texts before they
    // are compared.
    printed.remove(QLatin1Char(' '));
    // The first two lines are left out, as their markers and placeholders print as something else,
    // and the one remaining marker is removed. The rest must be found as one unbroken run, so a
    // word out of order or lost at a page break fails too.
    QString stored = QStringList(lines.mid(2)).join(QString());
    stored.remove(QStringLiteral("%R%"));
    stored.remove(QLatin1Char(' '));
    EXPECT_TRUE(printed.contains(stored));
}

// A letter longer than a page goes on in its own font on the next page, and
// a job's own page handler still runs there.
TEST_F(LetterPrinting, ALetterRunningOverAPageKeepsItsFont)
{
    // Every line has its own bold marker, so a line that loses its style after the page break is
    // caught.
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("%B%Ligne %1").arg(i);
    AddLetter(QStringLiteral("LTRABS10MI"), QStringLiteral("Longue"), lines);
    AddPupil(1, QStringLiteral("Adam"), QStringLiteral("Léa"), QStringLiteral("F"), D(2010, 5, 4));

    TPagePrinter pupilPrinter;
    SelectLetterPupils(1);
    auto eleve = Pupil(1);
    PrintLetter(pupilPrinter, {QStringLiteral("LTRABS10"), "", "", "", ""}, 4, QString(), *eleve, false);

    TPagePrinter rowPrinter;
    int headers = 0;
    // The handler deliberately leaves another font on the canvas. If the letter did not set its
    // own again after a page break, its next lines would come out in Courier New 9.
    rowPrinter.OnNewPage = [&headers](TPagePrinter &p, int page) {
        ++headers;
        p.Canvas().SetFont(QFont(QStringLiteral("Courier New"), 9));
        p.WriteLine(QStringLiteral("En-tête %1").arg(page));
    };
    // The handler is set before the job begins because the first page calls it as well; set later,
    // the header count would be one short of the page count.
    rowPrinter.BeginDoc();
    TMemTable rows;
    rows.AddField(QStringLiteral("ParamUser"), TFieldType::ftString);
    rows.Append();
    rows.Post();
    PrintUserDocument(rowPrinter, QStringLiteral("LTRABS10MI"), rows, false, false);
    // This page is started after the document has been printed, so it gets its header only if the
    // job's own handler has been put back.
    rowPrinter.NewPage();
    rowPrinter.EndDoc();

    const struct
    {
        const char *print;
        TPagePrinter &printer;
        QString family;
        int size;
    } cases[] = {{"élève", pupilPrinter, ReportFontFamily("Times New Roman"), 12},
                 {"document", rowPrinter, ReportFontFamily("Arial"), 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.print);
        ASSERT_GE(c.printer.PageCount(), 2);
        for (const PrintedLine &line : PrintedLines(c.printer)) {
            // The headers keep the handler's font on purpose and are left out of the check on the
            // letter's font.
            if (line.text.startsWith(QStringLiteral("En-tête")))
                continue;
            EXPECT_EQ(line.family, c.family) << line.page << " " << line.text.toStdString();
            EXPECT_EQ(line.size, c.size) << line.page << " " << line.text.toStdString();
            EXPECT_TRUE(line.bold) << line.page << " " << line.text.toStdString();
        }
    }
    // The job's handler ran for every page, and is the job's again afterwards.
    EXPECT_EQ(headers, rowPrinter.PageCount());
    QStringList headerTexts;
    // The header has to be the first text of its page, so the handler must run before the letter
    // goes on.
    for (const TReportPage &page : rowPrinter.Pages())
        headerTexts << page.Texts().first();
    QStringList expectedHeaders;
    for (int p = 1; p <= rowPrinter.PageCount(); ++p)
        expectedHeaders << QStringLiteral("En-tête %1").arg(p);
    EXPECT_EQ(headerTexts, expectedHeaders);
}

// A pupil of age gets the adult letters and, unless asked, no youth
// counsellor's letter; each letter after the first starts a page; empty
// codes and missing templates print nothing, take no page and are not logged.
TEST_F(LetterPrinting, PupilLettersByAgeOnePageEach)
{
    // Only the counsellor's letter is stored without an MA or MI ending, since it is looked up
    // under its code as it stands.
    for (const char *code : {"LTRABS20MA", "LTRABS20MI", "LTR_PMS_MA", "LTR_PMS_MI", "LTRABS_CAJ"})
        AddNamedLetter(QLatin1String(code));
    // The two births lie on either side of the limit. On 2 March 2026 the pupil born 2 March 2008
    // turns 18 and counts as of age, while the one born a day later is still 17. The identifiers
    // repeat the ages.
    AddPupil(18, QStringLiteral("Majeur"), QStringLiteral("Paul"), QStringLiteral("M"), D(2008, 3, 2));
    AddPupil(17, QStringLiteral("Mineur"), QStringLiteral("Lise"), QStringLiteral("F"), D(2008, 3, 3));
    const QStringList three = {"LTRABS20", "LTR_PMS_", "LTRABS_CAJ", "", ""};
    const struct
    {
        const char *what;
        int pupil;
        QStringList codes;
        // The last index is included: 1 prints the codes at 0 and 1 and leaves out the third, and
        // 4 allows all five.
        int lastIndex;
        bool adultCaj;
        QStringList pages;
        QStringList warnings;
    } cases[] = {
        {"18 ans", 18, three, 4, false, {"LTRABS20MA", "LTR_PMS_MA"}, {}},
        {"18 ans, CAJ demandée", 18, three, 4, true, {"LTRABS20MA", "LTR_PMS_MA", "LTRABS_CAJ"}, {}},
        {"17 ans", 17, three, 4, false, {"LTRABS20MI", "LTR_PMS_MI", "LTRABS_CAJ"}, {}},
        {"jusqu'au deuxième", 17, three, 1, false, {"LTRABS20MI", "LTR_PMS_MI"}, {}},
        {"cinq codes vides", 17, {"", "", "", "", ""}, 4, false, {""}, {}},
        {"modèle absent",
         17,
         {"LTRABS20", "ABSENT", "LTR_PMS_", "", ""},
         4,
         false,
         {"LTRABS20MI", "LTR_PMS_MI"},
         {"Le modèle de lettre ABSENTMI est introuvable."}},
        {"modèle absent en premier",
         18,
         {"ABSENT", "LTRABS20", "", "", ""},
         4,
         false,
         {"LTRABS20MA"},
         {"Le modèle de lettre ABSENTMA est introuvable."}},
    };
    // With five empty codes the job still has its one page, blank and without a log entry. When
    // the first template is missing, the next letter takes page 1, so no blank page comes before
    // it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TPagePrinter prn;
        SelectLetterPupils(c.pupil);
        auto eleve = Pupil(c.pupil);
        // The responder has to exist before the print, as it answers the warning box that a
        // missing template raises. One answer is enough because no case has more than one missing
        // template.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        const std::vector<TLetterLogEntry> logged =
            PrintLetter(prn, c.codes, c.lastIndex, QString(), *eleve, c.adultCaj);
        EXPECT_EQ(FirstTexts(prn), c.pages);
        EXPECT_EQ(WarningTexts(boxes), c.warnings);
        std::vector<TLetterLogEntry> expected;
        // The log names a letter by its template's description, "Lettre " and the code, and a page
        // without a letter must give no entry.
        for (const QString &page : c.pages)
            if (!page.isEmpty())
                expected.push_back({c.pupil, 2025, QStringLiteral("Lettre ") + page});
        EXPECT_EQ(logged, expected);
        // The print's frame: ended on page 1, side margins back to 0.2.
        EXPECT_FALSE(prn.IsComposing());
        EXPECT_EQ(prn.CurrentPage(), 1);
        EXPECT_DOUBLE_EQ(prn.MarginLeft(), 0.2);
        EXPECT_DOUBLE_EQ(prn.MarginRight(), 0.2);
        EXPECT_EQ(prn.Title(), "Lettre élèves irréguliers");
    }
}

// The pupil letter's fields: the pupil's row, the caller's text, the school
// of the settings, the class; what an earlier print left (a sanction, a
// site) is gone.
TEST_F(LetterPrinting, PupilLetterFieldsComeFromThisPrintOnly)
{
    // The bars between the fields keep empty ones visible, so a value left from an earlier print
    // could not hide in the line.
    AddLetter(
        QStringLiteral("LTRABS10MI"), QStringLiteral("Absences"),
        {"#TITRE# #PRENOM_ELEVE# #NOM_ELEVE#, #NUM_RESP# #RUE_RESP#, #CODE_RESP# #LOCAL_RESP# #PAYS_RESP#",
         "#CLASSE#|#PARAM#|#LIB_SANCTION#|#LIBELLE_IMPLANTATION#",
         "#LIBELLE_ECOLE#|#ADRESSE_ECOLE#|#NUMERO_ECOLE#|#CP_ECOLE#|#LOCALITE_ECOLE#"});
    AddPupil(1, QStringLiteral("Adam"), QStringLiteral("Léa"), QStringLiteral("F"), D(2010, 5, 4));
    AddAddress(1, QStringLiteral("Rue Haute"), QStringLiteral("5000"), QStringLiteral("3"));
    // These two values play the part of an earlier print. This pupil has no sanction and a class
    // without site, so both have to come out empty.
    LetterFieldValues().Set(TLetterField::LibSanction, QStringLiteral("Retenue"));
    LetterFieldValues().Set(TLetterField::LibelleImplantation, QStringLiteral("Site d'avant"));

    TPagePrinter prn;
    SelectLetterPupils(1);
    auto eleve = Pupil(1);
    // Without this check an empty class label would match an empty placeholder, and the comparison
    // below would prove nothing about the class.
    ASSERT_FALSE(classe->GetLibelle().isEmpty());
    PrintLetter(prn, {QStringLiteral("LTRABS10"), "", "", "", ""}, 4, QStringLiteral("10"), *eleve, false);
    ASSERT_EQ(prn.PageCount(), 1);
    // Several values are composed: sex F gives "Mademoiselle", number 4 with box 3 gives "4 bte
    // 3", and FR is written out as FRANCE. The school's address joins street and number, "Rue du
    // Moulin, 7", while its number also has a placeholder of its own. The two bars after 10
    // enclose the emptied sanction and site.
    EXPECT_EQ(
        prn.Pages().front().Texts(),
        QStringList({"Mademoiselle Léa Adam, 4 bte 3 Rue Haute, 5000 Namur FRANCE",
                     classe->GetLibelle() + "|10||", "Athénée des Saules|Rue du Moulin, 7|7|5100|Jambes"}));
}

// The entries hold only pupil, year and document name. The sending date comes from the fixed
// clock, and the communication type is 1 for both. The two years differ, which shows that the year
// is taken from the entry and not from today's date.
TEST_F(LetterPrinting, TheLogGetsALetterOfTodayForEachEntry)
{
    WriteLetterLog(
        {{41, 2025, QStringLiteral("Lettre d'absence")}, {42, 2024, QStringLiteral("Lettre PMS")}});
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT ELEVEID, ANNEE_SCOLAIRE, NOM_DOCUMENT, TYPE_COMMUNIC, DATE_ENVOI "
                               "FROM DOCUMENT_ELEVE ORDER BY ELEVEID"));
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(q.Fields(0).AsInteger())
                    .arg(q.Fields(1).AsInteger())
                    .arg(q.Fields(2).AsString())
                    .arg(q.Fields(3).AsInteger())
                    .arg(Shown(q.Fields(4).AsDateTime()));
    EXPECT_EQ(rows, QStringList({"41|2025|Lettre d'absence|1|" + Shown(D(2026, 3, 2)),
                                 "42|2024|Lettre PMS|1|" + Shown(D(2026, 3, 2))}));
}

// The document rows: FILLER and the 29 fields of placeholders 1 to 29, in
// that order and of their widths.
TEST_F(LetterPrinting, DocumentRowsHaveTheFieldsOfThePlaceholders)
{
    // The order matters as much as the names, because a field's position is tied to the number of
    // its placeholder. Adding or moving a field means changing the table, the placeholders and
    // this list together.
    const struct
    {
        const char *name;
        int size;
    } expected[] = {
        {"FILLER", 20},
        {"DateLongJour", 20},
        {"PrenomEleve", 50},
        {"NomEleve", 50},
        {"Titre", 20},
        {"PrenomResponsable", 50},
        {"NomResponsable", 50},
        {"RueResponsable", 50},
        {"NumeroResponsable", 20},
        {"CodeResponsable", 20},
        {"LocaliteResponsable", 50},
        {"PaysResponsable", 30},
        {"Classe", 30},
        {"DateNaissance", 20},
        {"Telephone", 20},
        {"ParamUser", 20},
        {"LibelleSanction", 50},
        {"HoraireSanction", 250},
        {"DateSanction", 20},
        {"HeureSanction", 20},
        {"LieuSanction", 50},
        {"ResumeFait", 10000},
        {"SanctionReportee", 50},
        {"NomProf", 80},
        {"Travail", 250},
        {"LibelleEcole", 20},
        {"AdresseEcole", 20},
        {"NumeroEcole", 20},
        {"CP_Ecole", 20},
        {"LocaliteEcole", 20},
    };
    const TMemTable &rows = ComposantModule().cdsRapport();
    // Asserted because the loop reads all three lists by index up to 29.
    ASSERT_EQ(rows.FieldCount(), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(rows.FieldNames().at(i), QLatin1String(expected[i].name));
        EXPECT_STREQ(ChampsRapport()[size_t(i)].name, expected[i].name);
        EXPECT_EQ(ChampsRapport()[size_t(i)].size, expected[i].size) << expected[i].name;
        // ResumeFait, at index 21 and 10000 characters wide, is the one memo field.
        EXPECT_EQ(ChampsRapport()[size_t(i)].memo, i == 21) << expected[i].name;
        // Fields 1 to 29 fill the placeholders of the same numbers.
        if (i > 0)
            EXPECT_STREQ(LetterPlaceholders()[size_t(i - 1)].rowField, expected[i].name);
    }
}

// Each field of the row fills its placeholder; the site's fields, which rows
// do not carry, are empty whatever an earlier print left.
TEST_F(LetterPrinting, ADocumentRowFillsPlaceholdersOneToTwentyNine)
{
    // The brackets make an empty value print as "[]". Without them the line would be empty, leave
    // no text item, and shift the comparison.
    QStringList lines;
    for (const TLetterPlaceholder &p : LetterPlaceholders())
        lines << QStringLiteral("[%1]").arg(QLatin1String(p.name));
    AddLetter(QStringLiteral("BILLETRETE"), QStringLiteral("Billet"), lines);
    // This is the module's shared table, taken by reference, so rows left in it would be printed
    // here. It is emptied before use and again at the end of the test.
    TMemTable &rows = ComposantModule().cdsRapport();
    rows.EmptyDataSet();
    rows.Append();
    QStringList expected;
    // Each field gets a value carrying its own number, so two swapped fields would show up. The
    // loop begins at 1 because field 0, FILLER, has no placeholder.
    for (int f = 1; f < rows.FieldCount(); ++f) {
        rows.SetValue(rows.FieldNames().at(f), QStringLiteral("v%1").arg(f));
        expected << QStringLiteral("[v%1]").arg(f);
    }
    // This value must not appear anywhere in the print; the exact comparison of all texts would
    // reveal it.
    rows.SetValue(QStringLiteral("FILLER"), QStringLiteral("jamais"));
    rows.Post();
    // Placeholders 30 to 35 have no field in the row, so they have to print empty, the site name
    // set just below included.
    for (int f = 30; f <= 35; ++f)
        expected << QStringLiteral("[]");
    LetterFieldValues().Set(TLetterField::LibelleImplantation, QStringLiteral("Site d'avant"));
    TPagePrinter prn;
    prn.BeginDoc();
    PrintUserDocument(prn, QStringLiteral("BILLETRETE"), rows, false, false);
    prn.EndDoc();
    ASSERT_EQ(prn.PageCount(), 1);
    EXPECT_EQ(prn.Pages().front().Texts(), expected);
    EXPECT_EQ(prn.Title(), "Lettres disciplinaire");
    rows.EmptyDataSet();
}

// Consecutive rows of one ParamUser make one letter from the first of them;
// every row does with printEveryRow; the first rows print whatever their
// group; a continued job starts on a new page.
TEST_F(LetterPrinting, DocumentRowsPrintOneLetterAGroup)
{
    // The first line names the row that was used, so the expected pages show which row of a group
    // made the letter.
    AddLetter(QStringLiteral("LETRETPAR"), QStringLiteral("Retenue"), {"#NOM_ELEVE#", "#PARAM#"});
    const struct
    {
        const char *what;
        QStringList groups;
        bool everyRow;
        bool continueJob;
        QStringList pages;
    } cases[] = {
        {"12 12 15 12", {"12", "12", "15", "12"}, false, false, {"R1", "R3", "R4"}},
        {"chaque ligne", {"12", "12", "15", "12"}, true, false, {"R1", "R2", "R3", "R4"}},
        {"premier groupe 0", {"0", "0", "7"}, false, false, {"R1", "R3"}},
        {"vide et texte valent 0", {"", "x", " 7", "7"}, false, false, {"R1", "R3"}},
        {"suite d'un travail", {"12", "15"}, false, true, {"Début", "R1", "R2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMemTable rows;
        rows.AddField(QStringLiteral("NomEleve"), TFieldType::ftString);
        rows.AddField(QStringLiteral("ParamUser"), TFieldType::ftString);
        for (int r = 0; r < c.groups.size(); ++r) {
            // Append completes the row before it, so a single Post after the loop is enough to
            // store the last one.
            rows.Append();
            rows.SetValue(QStringLiteral("NomEleve"), QStringLiteral("R%1").arg(r + 1));
            rows.SetValue(QStringLiteral("ParamUser"), c.groups[r]);
        }
        rows.Post();
        TPagePrinter prn;
        prn.BeginDoc();
        // This text occupies page 1, so a letter that failed to start a new page would not be the
        // first text of its own page.
        if (c.continueJob)
            prn.WriteLine(QStringLiteral("Début"));
        PrintUserDocument(prn, QStringLiteral("LETRETPAR"), rows, c.continueJob, c.everyRow);
        prn.EndDoc();
        EXPECT_EQ(FirstTexts(prn), c.pages);
    }
}

// A missing template: one warning, nothing on the page.
TEST_F(LetterPrinting, ADocumentWithoutTemplatePrintsNothing)
{
    TMemTable rows;
    rows.AddField(QStringLiteral("ParamUser"), TFieldType::ftString);
    // Two different groups would make two letters, so a single warning shows that the missing
    // template is reported once for the print and not once for each group.
    for (const char *group : {"1", "2"}) {
        rows.Append();
        rows.SetValue(QStringLiteral("ParamUser"), QLatin1String(group));
    }
    rows.Post();
    TPagePrinter prn;
    prn.BeginDoc();
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    PrintUserDocument(prn, QStringLiteral("LETRENPAR"), rows, false, false);
    prn.EndDoc();
    EXPECT_EQ(WarningTexts(boxes), QStringList{"Le modèle de lettre LETRENPAR est introuvable."});
    // The one page is the page the job itself opened; the missing template neither adds a page nor
    // writes on this one.
    EXPECT_EQ(prn.PageCount(), 1);
    EXPECT_TRUE(prn.Pages().front().items.empty());
}

} // namespace
