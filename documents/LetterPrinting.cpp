/*
 * Prints letters from stored templates on a page printer and records what was printed. A pupil
 * letter takes three calls in order: SelectLetterPupils reads and sorts the rows into one
 * program-wide selection, PrintLetter composes the letters from it and returns log entries, and
 * WriteLetterLog stores those entries afterwards. PrintUserDocument takes its rows from a dataset
 * instead and works inside a document the caller has already begun. Both prints fill the same
 * shared LetterFieldValues() table and send their lines through a font keeper, which takes over
 * the printer's new-page handler until the print returns.
 */
#include "documents/LetterPrinting.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TMemTable.h"
#include "platform/TQuery.h"
#include "platform/report/PagePrinter.h"

#include <algorithm>
#include <optional>

namespace {

// One selection for the whole program, created on first use. SelectLetterPupils replaces its
// contents, so a reference or iterator into the rows must not be held across a new selection.
std::vector<TLetterPupilRow> &LetterPupilSelection()
{
    static std::vector<TLetterPupilRow> rows;
    return rows;
}

// The font of the line being written, given back to every page the writes
// start: a page starts with the printer's default font, and a letter that
// runs over a page would go on in it. The job's own handler runs first.
class LetterPrintingFontKeeper
{
public:
    // The installed handler captures this object's address, so the keeper must live as long as the
    // handler is in place. The destructor puts the earlier handler back, hence keepers on the same
    // printer must end in the reverse order of their creation.
    explicit LetterPrintingFontKeeper(TPagePrinter &printer)
        : m_printer(printer), m_previous(printer.OnNewPage)
    {
        m_printer.OnNewPage = [this](TPagePrinter &p, int page) {
            if (m_previous)
                m_previous(p, page);
            p.Canvas().SetFont(m_font);
        };
    }
    ~LetterPrintingFontKeeper() { m_printer.OnNewPage = m_previous; }
    // A copy would restore the handler a second time, while the installed lambda would still point
    // at the first object.
    LetterPrintingFontKeeper(const LetterPrintingFontKeeper &) = delete;
    LetterPrintingFontKeeper &operator=(const LetterPrintingFontKeeper &) = delete;

    void Set(const QFont &font)
    {
        // The font is remembered even when nothing is being composed, so that the next page to
        // start gets it. The canvas is only touched while a document is open.
        m_font = font;
        if (m_printer.IsComposing())
            m_printer.Canvas().SetFont(font);
    }

private:
    TPagePrinter &m_printer;
    std::function<void(TPagePrinter &, int)> m_previous;
    QFont m_font;
};

// Every line of a template, each in the font its markers ask, then the body
// font again.
void WriteLetterLines(TPagePrinter &printer, LetterPrintingFontKeeper &font, const QStringList &lines,
                      const QFont &body, const TLetterFieldValues &values)
{
    for (const QString &stored : lines) {
        // Each line starts again from the body font, so a bold or a size asked by one line does
        // not carry over to the next.
        const TLetterLine line = RenderLetterLine(stored, body.pointSize(), values);
        QFont lineFont = body;
        lineFont.setPointSize(line.size);
        lineFont.setBold(line.bold);
        lineFont.setUnderline(line.underline);
        // The font goes through the keeper and not straight to the canvas: if WriteLine starts a
        // new page, the handler can then set this line's font again there.
        font.Set(lineFont);
        printer.WriteLine(line.text,
                          line.alignment == TLetterAlignment::Right ? TPrnAlign::Right : TPrnAlign::Left);
    }
    font.Set(body);
}

// Reads the current record by column name, so the names here must stay in step with the column
// list of SelectLetterPupils. CLASSE, GRILLE_CODE and CODE_POSTAL are selected there but not kept
// in the row.
TLetterPupilRow ReadLetterPupilRow(TQuery &q)
{
    auto text = [&q](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
    TLetterPupilRow row;
    row.NOM = text("NOM");
    row.PRENOM = text("PRENOM");
    row.SEXE_TYPE = text("SEXE_TYPE");
    row.NAISSANCE_DATE = q.FieldByName(QStringLiteral("NAISSANCE_DATE")).AsDateTime();
    row.PRENOM_RESP = text("PRENOM_RESP");
    row.NOM_RESP = text("NOM_RESP");
    row.ADRESSE = text("ADRESSE");
    row.NUMERO = text("NUMERO");
    row.NUM_BOITE = text("NUM_BOITE");
    row.CODE_POSTAL2 = text("CODE_POSTAL2");
    row.LOCALITE = text("LOCALITE");
    row.CODE_PAYS = text("CODE_PAYS");
    row.TEL_DOMICILE = text("TEL_DOMICILE");
    return row;
}

} // namespace

// The inner select picks one study row by its identifier. With rows for 2022 and 2023 it takes
// 2023; with two rows for 2023 it takes the one whose DATE_SORTIE is null, as 0 sorts before 1,
// and then the highest ETUDE_ID. Without a study row it yields null, the join matches nothing and
// the pupil stays with null study columns.
QString RecapElevesSelect()
{
    return QStringLiteral(
        "SELECT E.ELEVE_ID, E.NOM, E.PRENOM, E.SEXE_TYPE, E.NAISSANCE_DATE, S.CLASSE_CODE AS CLASSE, "
        "S.GRILLE_CODE, A.ADRESSE, A.NUMERO, A.CODE_POSTAL2 AS CODE_POSTAL, A.LOCALITE, A.TEL_DOMICILE, "
        "A.NOM_RESP, A.PRENOM_RESP, A.NUM_BOITE, A.CODE_POSTAL2, A.CODE_PAYS "
        "FROM ELEVES E "
        "LEFT JOIN ADRESSE A ON A.ELEVE_ID = E.ELEVE_ID "
        "LEFT JOIN ETUDES S ON S.ETUDE_ID = (SELECT S2.ETUDE_ID FROM ETUDES S2 WHERE S2.ELEVE_ID = "
        "E.ELEVE_ID "
        "ORDER BY S2.ANNEE_SCOLAIRE DESC, CASE WHEN S2.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
        "S2.ETUDE_ID DESC LIMIT 1)");
}

void SelectLetterPupils(TDatabase &db, int pupilId)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT NOM, PRENOM, SEXE_TYPE, NAISSANCE_DATE, CLASSE, GRILLE_CODE, "
                               "ADRESSE, NUMERO, CODE_POSTAL, LOCALITE, TEL_DOMICILE, NOM_RESP, PRENOM_RESP, "
                               "NUM_BOITE, CODE_POSTAL2, CODE_PAYS"));
    q.SQL().Add(QStringLiteral("FROM (") + RecapElevesSelect() + QStringLiteral(") RECAP_ELEVES"));
    // ELEVE_ID is not among the outer columns, but the derived table exposes it, so the filter can
    // use it. Zero adds no filter.
    if (pupilId != 0) {
        q.SQL().Add(QStringLiteral("WHERE ELEVE_ID = :iEleveId"));
        q.ParamByName(QStringLiteral("iEleveId")).SetAsInteger(pupilId);
    }
    q.Open();
    // The rows are collected locally and moved into the selection at the end, so a query that
    // throws leaves the previous selection whole.
    std::vector<TLetterPupilRow> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows.push_back(ReadLetterPupilRow(q));
    // First names are compared only when the names are equal regardless of case. Rows equal on
    // both keep the order in which the query gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const TLetterPupilRow &a, const TLetterPupilRow &b) {
        const int byName = CompareTextLocale(a.NOM, b.NOM, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : CompareTextLocale(a.PRENOM, b.PRENOM, Qt::CaseInsensitive) < 0;
    });
    LetterPupilSelection() = std::move(rows);
}

void SelectLetterPupils(int pupilId)
{
    SelectLetterPupils(*DataModule1->DBItm, pupilId);
}

const std::vector<TLetterPupilRow> &LetterPupils()
{
    return LetterPupilSelection();
}

TSchoolLetterIdentity SchoolLetterIdentity()
{
    TSchoolLetterIdentity school;
    school.nom = GlobalParams.NOM_ECOLE;
    school.adresse = GlobalParams.ADRS_ECOLE;
    school.numero = GetParamValeur(NumeroParam(QLatin1String("NUM_ECOLE")));
    school.codePostal = GlobalParams.CP_ECOLE;
    school.localite = GlobalParams.LOCA_ECOLE;
    return school;
}

void SetSchoolLetterFields(TLetterFieldValues &values, const TSchoolLetterIdentity &school)
{
    values.Set(TLetterField::LibelleEcole, school.nom);
    values.Set(TLetterField::AdresseEcole, school.adresse);
    values.Set(TLetterField::NumeroEcole, school.numero);
    values.Set(TLetterField::CpEcole, school.codePostal);
    values.Set(TLetterField::LocaliteEcole, school.localite);
}

void SetClassLetterFields(TLetterFieldValues &values, const TClasse *classe)
{
    values.Set(TLetterField::Classe, classe ? classe->GetLibelle() : QString());
    const TImplantation *site = classe ? classe->GetImplantation() : nullptr;
    // Returning here leaves the site fields untouched, which prints them empty only because
    // PrintLetter clears the table before each pupil.
    if (!site)
        return;
    values.Set(TLetterField::LibelleImplantation, site->LIBELLE_LONG);
    values.Set(TLetterField::AdresseImplantation, site->ADRESSE);
    values.Set(TLetterField::CpImplantation, site->CODE_POSTAL);
    values.Set(TLetterField::LocaliteImplantation, site->LOCALITE);
    values.Set(TLetterField::TelImplantation, site->TELEPHONE);
    values.Set(TLetterField::RespImplantation, site->RESPONSABLE);
}

// The selection must have been made beforehand; with no rows in it the document is still begun and
// ended, and the returned list is empty.
std::vector<TLetterLogEntry> PrintLetter(TPagePrinter &printer, const QStringList &codes, int lastIndex,
                                         const QString &paramText, TEleve &pupil, bool printAdultCaj)
{
    const QFont body(QStringLiteral("Times New Roman"), 12);
    const TDateTime today = Clock::Today();
    const TSchoolLetterIdentity school = SchoolLetterIdentity();
    TLetterFieldValues &values = LetterFieldValues();
    TDatabase &db = *DataModule1->DBItm;
    std::vector<TLetterLogEntry> printed;

    LetterPrintingFontKeeper font(printer);
    // Set before BeginDoc so that a page handler run while the document opens already has the body
    // font, and set again below to reach the canvas of the open document.
    font.Set(body);
    printer.SetCopies(1);
    printer.SetMarginLeft(0.8);
    printer.SetMarginRight(0.8);
    printer.BeginDoc();
    printer.SetLineSpacing(lsSingleAndAHalf);
    font.Set(body);
    // Keeps the loop inside the list: with 3 codes and a lastIndex of 5, last is 2. An empty list
    // gives -1 and the loop does not run.
    const int last = std::min(lastIndex, int(codes.size()) - 1);
    for (const TLetterPupilRow &row : LetterPupils()) {
        // The table is emptied for each pupil, so the parameter, school and class fields have to
        // be filled again although they are the same for the whole job.
        values.Clear();
        SetPupilLetterFields(values, row, today);
        values.Set(TLetterField::Param, paramText);
        SetSchoolLetterFields(values, school);
        SetClassLetterFields(values, pupil.Classe);
        bool letterPrinted = false;
        for (int i = 0; i <= last; ++i) {
            const QString &code = codes.at(i);
            if (code.isEmpty())
                continue;
            // This code has 10 characters, so ResolveLetterCode adds no "MA" or "MI" to it and the
            // age has to be tested here.
            if (code == QLatin1String("LTRABS_CAJ") && !printAdultCaj && IsAdult(row.NAISSANCE_DATE, today))
                continue;
            TLetterTemplate letter;
            if (!ReadLetterTemplate(db, ResolveLetterCode(code, row.NAISSANCE_DATE, today), letter))
                continue;
            // The page is started only once the template has been read, so a skipped code or a
            // missing template leaves no blank page behind.
            if (letterPrinted)
                printer.NewPage();
            WriteLetterLines(printer, font, letter.lines, body, values);
            // The entry carries the template's description, not its code, and nothing is stored
            // yet: the caller passes the list to WriteLetterLog.
            printed.push_back({pupil.ELEVE_ID, pupil.AnneeScolaire, letter.description});
            letterPrinted = true;
        }
    }
    printer.EndDoc();
    // The margins are set to fixed values, not to those found on entry. A caller that needs other
    // margins must set them again after this call.
    printer.SetMarginLeft(0.2);
    printer.SetMarginRight(0.2);
    printer.SetTitle(QStringLiteral("Lettre élèves irréguliers"));
    return printed;
}

void WriteLetterLog(const std::vector<TLetterLogEntry> &entries)
{
    const TDateTime today = Clock::Today();
    const TEcole *ecole = dmComposant ? dmComposant->EcolePrincipale() : nullptr;
    for (const TLetterLogEntry &entry : entries) {
        // The loaded school is searched only when its year is the entry's. Without a main school,
        // with another year, or when the identifier is not found, the pointer is null and the
        // entry takes the second path.
        TEleve *pupil = ecole && ecole->AnneeScolaire == entry.anneeScolaire
                            ? ecole->GetEleveById(entry.eleveId)
                            : nullptr;
        if (pupil) {
            pupil->AjouteDocument(entry.name, tcLettre, 0, today);
            continue;
        }
        // A temporary pupil holding just the year and the identifier is enough to address the log
        // row.
        TEleve stranger(entry.anneeScolaire);
        stranger.ELEVE_ID = entry.eleveId;
        stranger.AjouteDocument(entry.name, tcLettre, 0, today);
    }
}

void PrintUserDocument(TPagePrinter &printer, const QString &code, const TMemTable &rows, bool continueJob,
                       bool printEveryRow)
{
    const QFont body(QStringLiteral("Arial"), 10);
    TLetterFieldValues &values = LetterFieldValues();
    // Cleared once, before the rows: the loop below rewrites each field that has a row column, and
    // the site fields, which have none, stay empty.
    values.Clear();
    LetterPrintingFontKeeper font(printer);
    printer.SetLineSpacing(lsSingleAndAHalf);
    font.Set(body);

    TLetterTemplate letter;
    if (!ReadLetterTemplate(*DataModule1->DBItm, code, letter))
        return;
    // The row's field of each placeholder it fills; -1 when the rows lack it.
    std::vector<std::pair<TLetterField, int>> fields;
    // The column positions are looked up once, ahead of the loop. Placeholders with a null
    // rowField are left out.
    for (const TLetterPlaceholder &p : LetterPlaceholders())
        if (p.rowField)
            fields.emplace_back(p.field, rows.FieldIndex(QLatin1String(p.rowField)));
    const QStringList names = rows.FieldNames();
    const int paramField = rows.FieldIndex(QStringLiteral("ParamUser"));

    // Says whether the current page already holds something. With continueJob false the first
    // letter uses the page the caller opened; with true it moves to a new one.
    bool pageUsed = continueJob;
    // Empty until a row has been seen, and an empty optional differs from any number, so a first
    // row whose group is 0 still prints.
    std::optional<int> previousGroup;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        for (const auto &[field, index] : fields)
            values.Set(field, index >= 0 ? rows.AsString(r, names.at(index)) : QString());
        // A missing column, a blank or a text that is not a number gives group 0, so a blank row
        // directly after a "0" row belongs to the same letter.
        int group = 0;
        if (paramField >= 0 && !TryStrToInt(rows.AsString(r, names.at(paramField)).trimmed(), group))
            group = 0;
        // Only neighbouring rows are compared. ParamUser values 3, 3, 5, 3 print at the first,
        // third and fourth rows: three letters, as the last 3 does not rejoin the first group.
        // Rows must therefore arrive already ordered by group.
        if (printEveryRow || previousGroup != group) {
            if (pageUsed)
                printer.NewPage();
            WriteLetterLines(printer, font, letter.lines, body, values);
            pageUsed = true;
        }
        previousGroup = group;
    }
    printer.SetTitle(QStringLiteral("Lettres disciplinaire"));
}
