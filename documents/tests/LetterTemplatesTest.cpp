/*
 * Checks the path of a letter from its stored template to the printed line. ReadLetterTemplate
 * fetches the text by code, SplitLetterContent cuts it into lines, SetPupilLetterFields fills the
 * placeholders' values, and SubstituteLetterLine and RenderLetterLine produce what prints.
 * RenderLetterLine takes no table of values and so reads the shared LetterFieldValues(), which a
 * fixture fills and empties around each test. SubstituteLetterLine is given its table, so those
 * tests use a local one. The last test needs a database, built by its own fixture.
 */
#include "documents/LetterTemplates.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "documents/DocumentsSchema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <memory>
#include <ostream>

// gtest finds this printer by argument-dependent lookup, so it must stay outside the unnamed
// namespace below. A failed comparison then shows for example "Titre" left bold 14pt instead of
// raw bytes.
inline void PrintTo(const TLetterLine &l, std::ostream *out)
{
    *out << '"' << l.text.toStdString() << '"'
         << (l.alignment == TLetterAlignment::Right ? " right" : " left") << (l.bold ? " bold" : "")
         << (l.underline ? " underline" : "") << ' ' << l.size << "pt";
}

namespace {

using F = TLetterField;
constexpr auto L = TLetterAlignment::Left;
constexpr auto R = TLetterAlignment::Right;

// The program's table holds one pupil's values; each test starts from them.
class LetterValues : public ::testing::Test
{
protected:
    LetterValues()
    {
        // Cleared first so that nothing set by an earlier test remains. Fields not set below stay
        // empty, which the #LIB_SANCTION# case relies on.
        LetterFieldValues().Clear();
        LetterFieldValues().Set(F::NomEleve, QStringLiteral("Dupont"));
        LetterFieldValues().Set(F::PrenomEleve, QStringLiteral("Léa"));
        LetterFieldValues().Set(F::Classe, QStringLiteral("3A"));
        LetterFieldValues().Set(F::LocaliteEcole, QStringLiteral("Namur"));
        LetterFieldValues().Set(F::DateLong, QStringLiteral("28 février 2026"));
        LetterFieldValues().Set(F::Param, QStringLiteral("10"));
    }
    // The table outlives the fixture, so it is emptied again for the tests that follow in the same
    // process.
    ~LetterValues() override { LetterFieldValues().Clear(); }
};

TEST_F(LetterValues, StoredLinesRenderToTextAlignmentStyleAndSize)
{
    // The result follows a fixed order of markers, not their order in the text: %T% gives 14
    // points whether %R% stands before or after it, and %S% leaves the line not bold even beside
    // %B%. For "%S%%S% %D% fin" the first %S% goes and underlines, %D% goes and aligns right, and
    // "%S%  fin" remains with both spaces. An unknown name such as #INCONNU# prints as written,
    // while a known one without a value prints as nothing.
    const struct
    {
        const char *stored;
        // In order: text, alignment, bold, underline, size in points.
        TLetterLine expected;
    } cases[] = {
        // Placeholders: the first occurrence of each, in field order.
        {"#NOM_ELEVE# #NOM_ELEVE#", {"Dupont #NOM_ELEVE#", L, false, false, 12}},
        {"%D%#LOCALITE_ECOLE#, le #DATE_LONG#", {"Namur, le 28 février 2026", R, false, false, 12}},
        {"#PARAM# jours, #PRENOM_ELEVE# #NOM_ELEVE# (#CLASSE#)",
         {"10 jours, Léa Dupont (3A)", L, false, false, 12}},
        {"#INCONNU# et #NOM_ELEV# de #NOM_ELEVE#",
         {"#INCONNU# et #NOM_ELEV# de Dupont", L, false, false, 12}},
        {"#LIB_SANCTION#", {"", L, false, false, 12}},
        {"Sans dièse", {"Sans dièse", L, false, false, 12}},
        {"", {"", L, false, false, 12}},
        // Markers: the first of each goes, a repeated one prints.
        {"%D%%D%Droite", {"%D%Droite", R, false, false, 12}},
        {"%G%%D%Deux", {"Deux", R, false, false, 12}},
        {"%G%Gauche %G%", {"Gauche %G%", L, false, false, 12}},
        {"%B%Gras %B%", {"Gras %B%", L, true, false, 12}},
        {"%B%%S%Souligné", {"Souligné", L, false, true, 12}},
        {"%T%%S%Titre", {"Titre", L, false, true, 14}},
        {"%R%%T%Titre", {"Titre", L, true, false, 14}},
        {"%R%Remarque", {"Remarque", L, true, false, 8}},
        {"%T%#NOM_ELEVE#%R%", {"Dupont", L, true, false, 14}},
        {"%S%%S% %D% fin", {"%S%  fin", R, false, true, 12}},
        {"50%%D% fin", {"50% fin", R, false, false, 12}},
    };
    for (const auto &c : cases) {
        // 12 is the body size given by the caller; it holds unless %T% (14) or %R% (8) replaces
        // it.
        EXPECT_EQ(RenderLetterLine(QString::fromUtf8(c.stored), 12), c.expected) << c.stored;
    }
    // The body size is the print's: a document row's is 10.
    EXPECT_EQ(RenderLetterLine(QStringLiteral("%B%Arial"), 10),
              (TLetterLine{QStringLiteral("Arial"), L, true, false, 10}));
}

// Every placeholder takes its own field, the site's telephone with its double P.
TEST(LetterPlaceholders, EachNameTakesItsOwnField)
{
    TLetterFieldValues values;
    // Each field's value is its own number in angle brackets, so a name tied to the wrong field
    // shows the wrong number in the result.
    for (const TLetterPlaceholder &p : LetterPlaceholders())
        values.Set(p.field, QStringLiteral("<%1>").arg(static_cast<int>(p.field)));
    int number = 0;
    for (const TLetterPlaceholder &p : LetterPlaceholders()) {
        // The list must follow the enum's values from 1 upwards without a gap. A placeholder added
        // to one and not to the other, or at a different place, fails here.
        EXPECT_EQ(static_cast<int>(p.field), ++number) << p.name;
        // The name already carries its # signs. The letters a and b around it show that nothing
        // beside the placeholder is consumed.
        EXPECT_EQ(SubstituteLetterLine(QStringLiteral("a%1b").arg(QLatin1String(p.name)), values),
                  QStringLiteral("a<%1>b").arg(number));
    }
    // Field 34 answers to the name with the double P; the usual spelling is unknown and stays in
    // the text. A placeholder inserted earlier in the list shifts this number.
    EXPECT_EQ(SubstituteLetterLine(QStringLiteral("#TEL_IMPPLANTATION#|#TEL_IMPLANTATION#"), values),
              QStringLiteral("<34>|#TEL_IMPLANTATION#"));
    // With the table empty, a known placeholder must vanish from the line and not print its name.
    values.Clear();
    for (const TLetterPlaceholder &p : LetterPlaceholders())
        EXPECT_EQ(SubstituteLetterLine(QStringLiteral("a%1b").arg(QLatin1String(p.name)), values),
                  QStringLiteral("ab"));
}

// A value holding a later placeholder is replaced in its turn, one holding an
// earlier placeholder is printed as it is.
TEST(LetterPlaceholders, ValuesAreSearchedByTheLaterPlaceholdersOnly)
{
    TLetterFieldValues values;
    values.Set(F::NomEleve, QStringLiteral("[#CLASSE#]"));
    values.Set(F::Classe, QStringLiteral("3A"));
    values.Set(F::Telephone, QStringLiteral("{#NOM_ELEVE#}"));
    // One pass in field order: #NOM_ELEVE# gives "[#CLASSE#]/#TELEPHONE#", then #CLASSE# gives
    // "[3A]/#TELEPHONE#", then #TELEPHONE# brings in "{#NOM_ELEVE#}". The turn of the name is over
    // by then, so it stays.
    EXPECT_EQ(SubstituteLetterLine(QStringLiteral("#NOM_ELEVE#/#TELEPHONE#"), values),
              QStringLiteral("[3A]/{#NOM_ELEVE#}"));
}

// The starting row of the cases below, each of which changes one column at most. NUM_BOITE is left
// unset, so the house number prints alone.
TLetterPupilRow PupilRow()
{
    TLetterPupilRow row;
    row.NOM = QStringLiteral("Dupont");
    row.PRENOM = QStringLiteral("Léa");
    row.SEXE_TYPE = QStringLiteral("F");
    row.NAISSANCE_DATE = D(2008, 3, 1);
    row.PRENOM_RESP = QStringLiteral("Marc");
    row.NOM_RESP = QStringLiteral("Dupont");
    row.ADRESSE = QStringLiteral("Rue des Écoles");
    row.NUMERO = QStringLiteral("12");
    row.CODE_POSTAL2 = QStringLiteral("5000");
    row.LOCALITE = QStringLiteral("Namur");
    row.CODE_PAYS = QStringLiteral("BE");
    row.TEL_DOMICILE = QStringLiteral("081 22 33 44");
    return row;
}

// The pupil's row as the letters print it: the country's name, the box after
// the number, the title; French dates whatever the machine's language.
TEST(PupilLetterFields, RowFillsThePupilsPlaceholders)
{
    // A default-built QLocale is the current default, kept here to be put back at the end of the
    // test.
    const QLocale before;
    // With an English default, a date formatted through the default locale would print "August"
    // and fail the "14 août 2026" case.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Country codes are compared with their case: "BE" prints nothing, while "be" and the unlisted
    // "NL" print as they are. A box number made of spaces counts as none. An empty SEXE_TYPE takes
    // the same title as "F".
    const struct
    {
        const char *field;
        const char *value;
        const char *line;
        const char *printed;
    } cases[] = {
        {"CODE_PAYS", "BE", "[#PAYS_RESP#]", "[]"},
        {"CODE_PAYS", "FR", "[#PAYS_RESP#]", "[FRANCE]"},
        {"CODE_PAYS", "LU", "[#PAYS_RESP#]", "[GRAND DUCHÉ DU LUXEMBOURG]"},
        {"CODE_PAYS", "DE", "[#PAYS_RESP#]", "[ALLEMAGNE]"},
        {"CODE_PAYS", "CH", "[#PAYS_RESP#]", "[SUISSE]"},
        {"CODE_PAYS", "NL", "[#PAYS_RESP#]", "[NL]"},
        {"CODE_PAYS", "be", "[#PAYS_RESP#]", "[be]"},
        {"NUM_BOITE", "  ", "#RUE_RESP# #NUM_RESP#", "Rue des Écoles 12"},
        {"NUM_BOITE", "3", "#RUE_RESP# #NUM_RESP#", "Rue des Écoles 12 bte 3"},
        {"SEXE_TYPE", "M", "#TITRE# #PRENOM_ELEVE# #NOM_ELEVE#", "Monsieur Léa Dupont"},
        {"SEXE_TYPE", "F", "#TITRE# #PRENOM_ELEVE# #NOM_ELEVE#", "Mademoiselle Léa Dupont"},
        {"SEXE_TYPE", "", "#TITRE#", "Mademoiselle"},
        {"", "", "#DATE_LONG# / #DATE_NAIS#", "14 août 2026 / 1 mars 2008"},
        {"", "", "#PRENOM_RESP# #NOM_RESP#, #CODE_RESP# #LOCAL_RESP#, #TELEPHONE#",
         "Marc Dupont, 5000 Namur, 081 22 33 44"},
        // Fields the pupil's row does not know keep what the print put there.
        {"", "", "#CLASSE#|#PARAM#|#LIB_SANCTION#", "3A|10|"},
    };
    for (const auto &c : cases) {
        TLetterPupilRow row = PupilRow();
        const QString value = QString::fromUtf8(c.value);
        // qstrcmp returns 0 on equality. An empty field name matches no branch and leaves the row
        // as PupilRow made it.
        if (!qstrcmp(c.field, "CODE_PAYS"))
            row.CODE_PAYS = value;
        else if (!qstrcmp(c.field, "NUM_BOITE"))
            row.NUM_BOITE = value;
        else if (!qstrcmp(c.field, "SEXE_TYPE"))
            row.SEXE_TYPE = value;
        TLetterFieldValues values;
        // Set before the pupil's fields, to show that SetPupilLetterFields adds to the table and
        // does not empty it.
        values.Set(F::Classe, QStringLiteral("3A"));
        values.Set(F::Param, QStringLiteral("10"));
        // The day of printing is an argument, so #DATE_LONG# does not depend on the clock.
        SetPupilLetterFields(values, row, D(2026, 8, 14));
        EXPECT_EQ(SubstituteLetterLine(QString::fromUtf8(c.line), values), QString::fromUtf8(c.printed))
            << c.field << "=" << c.value << " " << c.line;
    }
    QLocale::setDefault(before);
}

// A base code of 9 characters or fewer gets "MA" from the 18th birthday on,
// "MI" before; a longer code is used as it is.
TEST(LetterCodes, BaseCodesTakeTheAgeOfThePupilOnTheDay)
{
    // LTRABS10 has 8 characters and LETRETPAR 9, the last length that takes a suffix; LTRABS_CAJ
    // has 10 and stays the same at either age. A pupil born on 1 March 2008 is still "MI" on 28
    // February 2026 and "MA" on 1 March, the birthday itself included.
    const struct
    {
        const char *code;
        TDateTime birth;
        TDateTime today;
        const char *resolved;
    } cases[] = {
        {"LTRABS10", D(2008, 3, 1), D(2026, 2, 28), "LTRABS10MI"},
        {"LTRABS10", D(2008, 3, 1), D(2026, 3, 1), "LTRABS10MA"},
        {"LTRABS10", D(2008, 3, 1), D(2026, 3, 2), "LTRABS10MA"},
        {"LTR_PMS_", D(2008, 3, 1), D(2025, 12, 31), "LTR_PMS_MI"},
        {"LETRETPAR", D(2008, 3, 1), D(2026, 3, 1), "LETRETPARMA"},
        {"LTRABS_CAJ", D(2008, 3, 1), D(2026, 2, 28), "LTRABS_CAJ"},
        {"LTRABS_CAJ", D(2008, 3, 1), D(2026, 3, 1), "LTRABS_CAJ"},
        // Born on 29 February: of age on 1 March of a common year.
        {"LTRABS20", D(2008, 2, 29), D(2026, 2, 28), "LTRABS20MI"},
        {"LTRABS20", D(2008, 2, 29), D(2026, 3, 1), "LTRABS20MA"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveLetterCode(QString::fromLatin1(c.code), c.birth, c.today),
                  QString::fromLatin1(c.resolved))
            << c.code << " " << Shown(c.birth).toStdString() << " " << Shown(c.today).toStdString();
}

TEST(LetterContent, LinesAreSeparatedByLineBreaks)
{
    // "\r\n", "\n" and "\r" each end one line, and a break at the very end opens no further line:
    // "a\r\n\r\nb\r\n" gives a, an empty line and b. Hence "\r\n" alone is one empty line, while
    // an empty text has no line at all.
    const struct
    {
        const char *contenu;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"seule", {"seule"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"\r\n", {""}},
    };
    // Percent-encoding makes the breaks visible in a failure message, "%0D%0A" for "\r\n".
    for (const auto &c : cases)
        EXPECT_EQ(SplitLetterContent(QString::fromLatin1(c.contenu)), c.lines)
            << QByteArray(c.contenu).toPercentEncoding().constData();
}

class LetterTemplateRows : public ::testing::Test
{
protected:
    LetterTemplateRows()
    {
        // The schema is registered before the data module is built; the inserts below need its
        // DOCUMENTS table.
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
    }

    // An invalid QVariant for contenu stores a template without any text, which is not the same as
    // an empty string.
    static void AddLetter(const QString &code, const QString &description, const QVariant &contenu)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE) "
                                   "VALUES (:sCode, :sDescription, :sContenu, 1)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ParamByName(QStringLiteral("sDescription")).SetAsString(description);
        if (contenu.isValid())
            q.ParamByName(QStringLiteral("sContenu")).SetAsString(contenu.toString());
        else
            q.ParamByName(QStringLiteral("sContenu")).Clear();
        q.ExecSQL();
    }

    // gtest builds a new fixture for each test, so the data module lives for one test and goes
    // with it.
    std::unique_ptr<TestDataModule> env;
};

// Codes are bound, so any text is a code; a missing template is one warning
// and nothing to print.
TEST_F(LetterTemplateRows, TemplatesAreReadByCodeAndAMissingOneIsAWarning)
{
    AddLetter(QStringLiteral("LTRABS10MI"), QStringLiteral("Absences (mineur)"),
              QStringLiteral("%T%Absences\r\n\r\n#NOM_ELEVE#\r\n"));
    AddLetter(QStringLiteral("L'ÉCOLE"), QStringLiteral("Lettre d'école"), QStringLiteral("%D%Namur"));
    AddLetter(QStringLiteral("VIDE"), QStringLiteral("Sans texte"), QVariant());
    // Codes match exactly: without its accent, or in lower case, a code is not found. LTRABS10MA
    // fails although its "MI" twin exists, so there is no falling back from one age to the other.
    const struct
    {
        const char *code;
        bool found;
        const char *description;
        QStringList lines;
    } cases[] = {
        {"LTRABS10MI", true, "Absences (mineur)", {"%T%Absences", "", "#NOM_ELEVE#"}},
        {"L'ÉCOLE", true, "Lettre d'école", {"%D%Namur"}},
        {"VIDE", true, "Sans texte", {}},
        {"LTRABS10MA", false, "avant", {"avant"}},
        {"L'ECOLE", false, "avant", {"avant"}},
        {"ltrabs10mi", false, "avant", {"avant"}},
    };
    for (const auto &c : cases) {
        const QString code = QString::fromUtf8(c.code);
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // Filled beforehand to show two things: a missing template leaves the caller's letter
        // untouched, and a found one replaces the old lines, even by none as for VIDE.
        TLetterTemplate letter{QStringLiteral("avant"), {QStringLiteral("avant")}};
        EXPECT_EQ(ReadLetterTemplate(*DataModule1->DBItm, code, letter), c.found) << c.code;
        EXPECT_EQ(letter.description, QString::fromUtf8(c.description)) << c.code;
        EXPECT_EQ(letter.lines, c.lines) << c.code;
        QStringList warnings;
        // A box of another kind gets a prefix, so that it cannot pass for the expected warning.
        for (const MessageRequest &box : boxes.Shown())
            warnings << (box.kind == MessageKind::Warning ? box.text
                                                          : QStringLiteral("(autre boîte) ") + box.text);
        const QStringList expected =
            c.found ? QStringList()
                    : QStringList{QStringLiteral("Le modèle de lettre %1 est introuvable.").arg(code)};
        EXPECT_EQ(warnings, expected) << c.code;
    }
}

} // namespace
