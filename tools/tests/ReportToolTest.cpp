/*
 * Exercises the report tool from the outside: a child process is run on a small template and data
 * file, and its exit code, standard output, standard error and PDF are checked. The fixture writes
 * both input files into a temporary folder, which is also the child's working directory, so the
 * tests pass bare file names. The dump is reduced to its texts, with a mark between pages, before
 * it is compared. Failing inputs go through a table of cases that expects a message, an exit code
 * of 1 or 2, and no output.
 */
#include "core/base/tests/TestCases.h"
#include "tests/support/main/PdfPages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Classes with their pupils on pages that hold a title and six lines.
const char *const kClassTemplate = R"({"title": "Listes", "pages": [{"width": 300, "height": 180, "margins": 10, "bands": [
    {"type": "pageHeader", "height": 20, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 200, "height": 20, "text": "[Ecole] p. [PAGE#]/[TOTALPAGES]"}]},
    {"type": "masterData", "dataset": "Classes", "height": 20, "views": [
        {"type": "memo", "name": "Classe", "x": 0, "y": 0, "width": 200, "height": 20, "text": "Classe [Nom]",
         "font": {"size": 12, "bold": true}}]},
    {"type": "detailData", "dataset": "Eleves", "height": 20, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 280, "height": 20,
         "text": "[Nom] [Prenom] ([Classes.Nom]) [Moyenne] [Externe] [Remarque]|", "align": "right"}]}]}]})";

// Three classes and six pupils make nine lines of height 20. A page of 180 less two margins of 10
// holds eight such bands, the title and seven lines, so DELMAS ends page 1 and two pupils go to
// page 2. The variable "Nom" clashes with the field "Nom" on purpose, and the last pupils lack
// fields to cover missing values. Changing a record or a height moves the page break that the
// tests expect.
const char *const kClassData = R"({"title": "Listes de classe", "variables": {"Ecole": "Collège Jean Rostand", "Nom": "variable"},
    "datasets": {"Classes": [
        {"Nom": "6e A", "Eleves": [
            {"Nom": "ARNAUD", "Prenom": "Léa", "Moyenne": 12.5, "Externe": true, "Remarque": null},
            {"Nom": "BERTIN", "Prenom": "Hugo", "Moyenne": 9, "Externe": false, "Remarque": "absent"}]},
        {"Nom": "6e B", "Eleves": []},
        {"Nom": "5e A", "Eleves": [
            {"Nom": "CARPENTIER", "Prenom": "Chloé", "Moyenne": 15.25, "Externe": false},
            {"Nom": "DELMAS", "Prenom": "Louis"},
            {"Nom": "ESTÈVE", "Prenom": "Manon"},
            {"Nom": "FABRE", "Prenom": "Jules"}]}]}})";

struct ToolRun
{
    // Stays -1 when the tool did not end normally, which matches none of the exit codes the tests
    // expect.
    int rc = -1;
    QString out, err;
};

// Blocks until the tool ends and gives back its exit code with both streams. A run that fails
// returns the default ToolRun, with empty texts.
ToolRun RunReportTool(const QStringList &arguments, const QString &folder)
{
    // A private runtime folder, so that Qt has nothing to say on stderr.
    static QTemporaryDir runtime;
    // Starts from the caller's environment and replaces one variable, so the child keeps settings
    // such as its library paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    // Relative names in the arguments resolve here, and the messages can be compared with the
    // short names as typed.
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(QUIO_REPORT_TOOL), arguments);
    ToolRun run;
    // The limit is in milliseconds, so one minute. A crash counts as finished, hence the second
    // test on the exit status.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.rc = process.exitCode();
    // Decoded as UTF-8 because the expected texts hold accents and « » quotes.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Replaces any earlier content and is true only if each byte was accepted. The file closes on
// return, before the tool is started to read it.
bool WriteToolFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The texts of the dump's text lines, page by page ("--" between pages).
QStringList DumpedTexts(const QString &dump)
{
    QStringList texts;
    // Captures what stands between the quotes. The view name in brackets is optional, since the
    // pupils' memo has none: a line ending in « Classe 6e A » [Classe] gives "Classe 6e A".
    static const QRegularExpression text(QStringLiteral("^  texte .*« (.*) »( \\[.*\\])?$"));
    for (const QString &line : dump.split(QLatin1Char('\n'))) {
        // The first page adds no mark because nothing has been collected yet, so two pages of text
        // give a single "--".
        if (line.startsWith(QLatin1String("Page ")) && !texts.isEmpty())
            texts << QStringLiteral("--");
        const QRegularExpressionMatch m = text.match(line);
        if (m.hasMatch())
            texts << m.captured(1);
    }
    return texts;
}

// GoogleTest builds a new fixture for each test, so no test sees files left by another.
class ReportTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without its input files.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(WriteToolFile(dir.filePath("classes.json"), kClassTemplate));
        ASSERT_TRUE(WriteToolFile(dir.filePath("donnees.json"), kClassData));
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportTool, DumpWalksMastersAndTheirDetailsWithVariablesAndTypedValues)
{
    // Without an option the tool must dump just as it does with --dump, so both runs face the same
    // checks.
    for (const QStringList &options : {QStringList(), QStringList{"--dump"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const ToolRun run = RunReportTool(QStringList{"classes.json", "donnees.json"} + options, dir.path());
        ASSERT_EQ(run.rc, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith("Document « Listes de classe » : 2 page(s)\n")) << run.out.toStdString();
        // A detail's field hides its master's and the variable of that name;
        // "Classes.Nom" names the master's; numbers take the decimal comma,
        // booleans 1/0, null and missing fields the empty text; a master
        // without pupils still prints.
        const QStringList expected = {
            "Collège Jean Rostand p. 1/2",
            "Classe 6e A",
            "ARNAUD Léa (6e A) 12,5 1 |",
            "BERTIN Hugo (6e A) 9 0 absent|",
            "Classe 6e B",
            "Classe 5e A",
            "CARPENTIER Chloé (5e A) 15,25 0 |",
            "DELMAS Louis (5e A)   |",
            "--",
            "Collège Jean Rostand p. 2/2",
            "ESTÈVE Manon (5e A)   |",
            "FABRE Jules (5e A)   |",
        };
        // Comparing the whole list also fixes the order of the lines and the place of the page
        // break. The bar closing each pupil's text makes trailing spaces visible: DELMAS has three
        // empty fields, hence three spaces before it.
        EXPECT_EQ(DumpedTexts(run.out), expected) << run.out.toStdString();
        // A text line carries its place, font, alignment and view name.
        EXPECT_TRUE(run.out.contains(QRegularExpression(
            "\n  texte x=[\\d.]+ y=[\\d.]+ l=[\\d.]+ h=[\\d.]+ \\S.* 12 gras gauche/haut « Classe 6e A » \\[Classe\\]\n")))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QRegularExpression("\nPage 1/2 : \\S.* portrait, 300 x 180 unités\n")))
            << run.out.toStdString();
    }
}

TEST_F(ReportTool, PdfWritesThePagesOfThePreparedReport)
{
    const ToolRun run = RunReportTool({"classes.json", "donnees.json", "--pdf", "listes.pdf"}, dir.path());
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "2 page(s) écrite(s) dans « listes.pdf ».\n");
    // Same count as the dump of these two files, which prints "p. 1/2" and "p. 2/2".
    EXPECT_EQ(PdfFilePageCount(dir.filePath("listes.pdf")), 2);
}

TEST_F(ReportTool, BadInputGivesAFrenchMessageAndWritesNothing)
{
    ASSERT_TRUE(WriteToolFile(dir.filePath("casse.json"), R"({"pages": [{"bands": [{"type": "bande"}]}]})"));
    // Valid as data, but the template's detail band names "Eleves", so the error is reported
    // against the template.
    ASSERT_TRUE(WriteToolFile(dir.filePath("sans-eleves.json"), R"({"datasets": {"Classes": [{"Nom": "6e A"}]}})"));
    // Code 2 is for a faulty command line, 1 for files that cannot be used. Records are numbered
    // from 1 in the messages: in [{}, 3] the number 3 is Classes[2]. Position 14 is the length of
    // the truncated JSON text.
    const struct {
        const char *what;
        QStringList args;
        const char *data;       // written to "d.json" when given
        int rc;
        const char *message;    // the start of stderr
    } cases[] = {
        {"sans argument", {}, nullptr, 2, "Il faut un modèle et un fichier de données.\nUsage"},
        {"un seul fichier", {"classes.json"}, nullptr, 2, "Il faut un modèle et un fichier de données."},
        {"option inconnue", {"classes.json", "donnees.json", "--png"}, nullptr, 2, "Option inconnue : « --png »."},
        {"--pdf sans fichier", {"classes.json", "donnees.json", "--pdf"}, nullptr, 2,
         "L'option --pdf demande le nom du fichier PDF à écrire."},
        {"--pdf et --dump", {"classes.json", "donnees.json", "--dump", "--pdf", "x.pdf"}, nullptr, 2,
         "Choisissez --pdf ou --dump, pas les deux."},
        {"modèle absent", {"absent.json", "donnees.json", "--pdf", "x.pdf"}, nullptr, 1,
         "Le modèle de rapport « absent.json » est illisible : le fichier « absent.json » ne peut pas être ouvert."},
        {"modèle incorrect", {"casse.json", "donnees.json", "--pdf", "x.pdf"}, nullptr, 1,
         "Modèle de rapport « casse.json » : valeur incorrecte pour « type »"},
        {"données absentes", {"classes.json", "absent.json", "--pdf", "x.pdf"}, nullptr, 1,
         "Le fichier de données « absent.json » ne peut pas être ouvert"},
        {"données pas en JSON", {"classes.json", "d.json", "--pdf", "x.pdf"}, "{\"datasets\": [", 1,
         "Le fichier de données « d.json » est incorrect : JSON incorrect à la position 14"},
        {"données pas un objet", {"classes.json", "d.json"}, "[1, 2]", 1,
         "Le fichier de données « d.json » est incorrect : le document doit être un objet JSON."},
        {"clé inconnue", {"classes.json", "d.json"}, R"({"records": {}})", 1,
         "Le fichier de données « d.json » est incorrect : la clé « records » est inconnue (clés permises : title, "
         "variables, datasets)."},
        {"variable liste", {"classes.json", "d.json"}, R"({"variables": {"Ecole": [1]}})", 1,
         "Le fichier de données « d.json » est incorrect : la variable « Ecole » doit être un texte, un nombre, un "
         "booléen ou null."},
        {"jeu pas une liste", {"classes.json", "d.json"}, R"({"datasets": {"Classes": {}}})", 1,
         "Le fichier de données « d.json » est incorrect : le jeu de données « Classes » doit être une liste "
         "d'enregistrements."},
        {"enregistrement pas un objet", {"classes.json", "d.json"}, R"({"datasets": {"Classes": [{}, 3]}})", 1,
         "Le fichier de données « d.json » est incorrect : Classes[2] : un enregistrement (objet JSON) est attendu."},
        {"champ objet", {"classes.json", "d.json"}, R"({"datasets": {"Classes": [{"Eleves": [{"Nom": {}}]}]}})", 1,
         "Le fichier de données « d.json » est incorrect : Classes[1] > Eleves[1] > Nom : un texte, un nombre, un "
         "booléen, null ou une liste d'enregistrements est attendu."},
        {"même jeu sous deux parents", {"classes.json", "d.json"},
         R"({"datasets": {"Classes": [{"Eleves": []}], "Sites": [{"Eleves": []}]}})", 1,
         "Le fichier de données « d.json » est incorrect : Sites[1] > Eleves : le jeu de données « Eleves » est déjà "
         "défini ailleurs."},
        {"jeu du modèle absent des données", {"classes.json", "sans-eleves.json", "--pdf", "x.pdf"}, nullptr, 1,
         "Modèle de rapport « classes.json » : la source de données « Eleves »"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the file before each case, so the last check concerns this run alone.
        QFile::remove(dir.filePath("x.pdf"));
        // Cases without data do not name "d.json" in their arguments, so a copy left by an earlier
        // case does not matter.
        if (c.data)
            ASSERT_TRUE(WriteToolFile(dir.filePath("d.json"), c.data));
        const ToolRun run = RunReportTool(c.args, dir.path());
        EXPECT_EQ(run.rc, c.rc);
        // A partial match, so a case may give just the beginning of a longer message. These checks
        // are not fatal, and the remaining cases still run.
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));
    }
}
