/*
 * Turns stored letter templates into printable lines. ReadLetterTemplate fetches a template and
 * splits its text; RenderLetterLine then takes one stored line, derives size, weight, underline
 * and alignment from its markers, and has SubstituteLetterLine remove the markers and fill the
 * placeholders. The values come from a TLetterFieldValues table that the caller must have cleared
 * and filled beforehand, partly through SetPupilLetterFields. The placeholder table drives the
 * substitution, and its order decides the result when a value itself contains a placeholder.
 */
#include "documents/LetterTemplates.h"

#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {

using LtrF = TLetterField;

// The entries follow the numbering of TLetterField. A new field needs its enum value, a higher
// kLetterFieldCount and an entry here: with an entry too few the array still compiles, but its
// last element has a null name. The last six have no rowField, so document rows never fill them.
const std::array<TLetterPlaceholder, kLetterFieldCount> kLetterPlaceholderTable = {{
    {LtrF::DateLong, "#DATE_LONG#", "Général: Date Format Long", "DateLongJour"},
    {LtrF::PrenomEleve, "#PRENOM_ELEVE#", "Eleve    : Prénom de l'élève", "PrenomEleve"},
    {LtrF::NomEleve, "#NOM_ELEVE#", "Eleve    : Nom de l'élève", "NomEleve"},
    {LtrF::Titre, "#TITRE#", "Eleve    : Titre de l'élève", "Titre"},
    {LtrF::PrenomResp, "#PRENOM_RESP#", "Eleve    : Prénom du responsable", "PrenomResponsable"},
    {LtrF::NomResp, "#NOM_RESP#", "Eleve    : Nom du responsable", "NomResponsable"},
    {LtrF::RueResp, "#RUE_RESP#", "Eleve    : Adresse du responsable", "RueResponsable"},
    {LtrF::NumResp, "#NUM_RESP#", "Eleve    : Numéro du responsable ", "NumeroResponsable"},
    {LtrF::CodeResp, "#CODE_RESP#", "Eleve    : Code Post. responsable", "CodeResponsable"},
    {LtrF::LocalResp, "#LOCAL_RESP#", "Eleve    : Localité responsable  ", "LocaliteResponsable"},
    {LtrF::PaysResp, "#PAYS_RESP#", "Eleve    : Pays responsable  ", "PaysResponsable"},
    {LtrF::Classe, "#CLASSE#", "Eleve    : Classe", "Classe"},
    {LtrF::DateNais, "#DATE_NAIS#", "Eleve    : Date de Naissance", "DateNaissance"},
    {LtrF::Telephone, "#TELEPHONE#", "Eleve    : Téléphone", "Telephone"},
    {LtrF::Param, "#PARAM#", "Général: Paramètre utilisateur", "ParamUser"},
    {LtrF::LibSanction, "#LIB_SANCTION#", "Discipline : Libellé de la sanction", "LibelleSanction"},
    {LtrF::HoraireSanction, "#HORAIRE_SANCTION#", "Discipline : Horaire de la sanction", "HoraireSanction"},
    {LtrF::DateSanction, "#DATE_SANCTION#", "Discipline : Date de la sanction", "DateSanction"},
    {LtrF::HeureSanction, "#HEURE_SANCTION#", "Discipline : Heure de la sanction", "HeureSanction"},
    {LtrF::LieuSanction, "#LIEU_SANCTION#", "Discipline : Lieu de la sanction", "LieuSanction"},
    {LtrF::ResumeFait, "#RESUME_FAIT#", "Discipline : Résumé du fait", "ResumeFait"},
    {LtrF::SanctionReportee, "#SANCTION_REPORTEE#", "Discipline : Sanction reportée", "SanctionReportee"},
    {LtrF::NomProfesseur, "#NOM_PROFESSEUR#", "Discipline : Nom du professeur", "NomProf"},
    {LtrF::TravailImpose, "#TRAVAIL_IMPOSE#", "Discipline : Travail imposé", "Travail"},
    {LtrF::LibelleEcole, "#LIBELLE_ECOLE#", "Ecole    : Denomination école", "LibelleEcole"},
    {LtrF::AdresseEcole, "#ADRESSE_ECOLE#", "Ecole    : Adresse école", "AdresseEcole"},
    {LtrF::NumeroEcole, "#NUMERO_ECOLE#", "Ecole    : Numéro école", "NumeroEcole"},
    {LtrF::CpEcole, "#CP_ECOLE#", "Ecole    : Code Postal école", "CP_Ecole"},
    {LtrF::LocaliteEcole, "#LOCALITE_ECOLE#", "Ecole    : Localité école", "LocaliteEcole"},
    {LtrF::LibelleImplantation, "#LIBELLE_IMPLANTATION#", "Ecole    : Dénomination implantation", nullptr},
    {LtrF::AdresseImplantation, "#ADRESSE_IMPLANTATION#", "Ecole    : Adresse implantation", nullptr},
    {LtrF::CpImplantation, "#CP_IMPLANTATION#", "Ecole    : Code Postal implantation", nullptr},
    {LtrF::LocaliteImplantation, "#LOCALITE_IMPLANTATION#", "Ecole    : Localite implantation", nullptr},
    // The double P is the stored templates' spelling.
    {LtrF::TelImplantation, "#TEL_IMPPLANTATION#", "Ecole    : Téléphone implantation", nullptr},
    {LtrF::RespImplantation, "#RESP_IMPLANTATION#", "Ecole    : Responsable implantation", nullptr},
}};

// This order serves the picker only; removal and rendering use orders of their own. A new marker
// must also be added to the removal list, or it would be printed as text, and must be three
// characters long, since the removal cuts exactly three.
const std::array<TLetterMarker, 6> kLetterMarkerTable = {{
    {"%D%", "Alignement de la ligne à droite"},
    {"%G%", "Alignement de la ligne à gauche"},
    {"%B%", "Caractères de la ligne en gras"},
    {"%S%", "Caractères de la ligne en soulignés"},
    {"%T%", "Caractères de la ligne en format titre"},
    {"%R%", "Caractères de la ligne en format remarque"},
}};

// The order in which substitution removes the markers.
constexpr const char *kLetterMarkerRemovalOrder[] = {"%D%", "%G%", "%R%", "%T%", "%B%", "%S%"};

// The marker counts wherever it stands in the line, not just at the start, and its case must
// match.
bool LetterLineHas(const QString &line, const char *marker)
{
    return line.contains(QLatin1String(marker));
}

} // namespace

const std::array<TLetterPlaceholder, kLetterFieldCount> &LetterPlaceholders()
{
    return kLetterPlaceholderTable;
}

const std::array<TLetterMarker, 6> &LetterMarkers()
{
    return kLetterMarkerTable;
}

// Empties all the values, so a placeholder that nobody fills afterwards prints as nothing rather
// than as the text of an earlier letter.
void TLetterFieldValues::Clear()
{
    for (QString &value : m_values)
        value.clear();
}

// Both kinds of print fill this same object, so one must be finished before the other starts.
TLetterFieldValues &LetterFieldValues()
{
    static TLetterFieldValues values;
    return values;
}

QString SubstituteLetterLine(const QString &line, const TLetterFieldValues &values)
{
    QString text = line;
    // One occurrence of each marker goes: "%B%%B%Avis" becomes "%B%Avis", and the second marker is
    // printed as text.
    for (const char *marker : kLetterMarkerRemovalOrder) {
        const qsizetype at = text.indexOf(QLatin1String(marker));
        if (at >= 0)
            text.remove(at, 3);
    }
    // Every placeholder name begins with #, so a line without that sign can skip the 35 searches.
    if (!text.contains(QLatin1Char('#')))
        return text;
    // Each search sees the replacements before it: a value holding a later
    // placeholder is replaced in its turn, one holding an earlier one is not.
    for (const TLetterPlaceholder &p : kLetterPlaceholderTable) {
        // With Léa and Dupont as values, "#PRENOM_ELEVE# #NOM_ELEVE#" becomes "Léa Dupont". A
        // second #NOM_ELEVE# in the same line would stay as typed, because each field is searched
        // once.
        const QLatin1String name(p.name);
        const qsizetype at = text.indexOf(name);
        if (at >= 0)
            text.replace(at, name.size(), values.Value(p.field));
    }
    return text;
}

QString SubstituteLetterLine(const QString &line)
{
    return SubstituteLetterLine(line, LetterFieldValues());
}

// The markers are tested on the stored line, since the substituted text no longer has them. This
// also means that a marker inside a pupil's or school's value does not change the font.
TLetterLine RenderLetterLine(const QString &stored, int bodySize, const TLetterFieldValues &values)
{
    TLetterLine out;
    out.size = bodySize;
    // Independent tests in a fixed order: %S% drops a bold set before it, so
    // a title that is also underlined prints underlined and not bold.
    if (LetterLineHas(stored, "%R%")) {
        out.bold = true;
        out.size = 8;
    }
    if (LetterLineHas(stored, "%T%")) {
        out.bold = true;
        out.size = 14;
    }
    if (LetterLineHas(stored, "%B%"))
        out.bold = true;
    // Only the weight is reset here: "%T%%S%" gives an underlined line that is not bold but keeps
    // the title's size of 14.
    if (LetterLineHas(stored, "%S%")) {
        out.bold = false;
        out.underline = true;
    }
    out.text = SubstituteLetterLine(stored, values);
    // %D% wins over %G%; no marker is the page printer's default, left.
    out.alignment = LetterLineHas(stored, "%D%") ? TLetterAlignment::Right : TLetterAlignment::Left;
    return out;
}

TLetterLine RenderLetterLine(const QString &stored, int bodySize)
{
    return RenderLetterLine(stored, bodySize, LetterFieldValues());
}

// Blank lines inside the text are kept, as they make the letter's vertical spacing. "A", CR LF, CR
// LF, "B", LF gives three lines: "A", an empty one and "B". An empty text gives an empty list.
QStringList SplitLetterContent(const QString &contenu)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = contenu.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = contenu.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << contenu.mid(start, i - start);
        // Steps over the LF of a CR LF pair; otherwise the pair would count as two breaks and add
        // an empty line after each line of text.
        if (c == QLatin1Char('\r') && i + 1 < n && contenu.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text left after the last break forms the final line. When the text ends with a break, start
    // equals n and nothing is added.
    if (start < n)
        lines << contenu.mid(start);
    return lines;
}

// "LTRABS" has 6 characters and becomes "LTRABSMA" or "LTRABSMI", while "LTRABS_CAJ" with 10 comes
// back unchanged. An empty code would become a bare suffix, so PrintLetter skips empty ones before
// calling.
QString ResolveLetterCode(const QString &code, TDateTime birth, TDateTime today)
{
    if (code.size() > 9)
        return code;
    return code + (IsAdult(birth, today) ? QStringLiteral("MA") : QStringLiteral("MI"));
}

// The code must already be the full one, suffix included. On failure `letter` is left as it was,
// so callers have to test the result before using it.
bool ReadLetterTemplate(TDatabase &db, const QString &code, TLetterTemplate &letter)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DESCRIPTION, CONTENU FROM DOCUMENTS WHERE CODE_DOC = :sNomRapport"));
    q.ParamByName(QStringLiteral("sNomRapport")).SetAsString(code);
    q.Open();
    if (q.IsEmpty()) {
        ShowWarning(QStringLiteral("Le modèle de lettre %1 est introuvable.").arg(code));
        return false;
    }
    // The fields are read by position, so the order of the two columns in the select matters.
    letter.description = q.Fields(0).AsString();
    letter.lines = SplitLetterContent(q.Fields(1).AsString());
    return true;
}

// The comparison is exact: "FR" gives "FRANCE", but "fr" and "NL" come back as they are, and so
// does an empty code.
QString LetterCountryName(const QString &codePays)
{
    static const struct
    {
        const char *code;
        const char *name;
    } kCountries[] = {
        {"BE", ""},          {"FR", "FRANCE"}, {"LU", "GRAND DUCHÉ DU LUXEMBOURG"},
        {"DE", "ALLEMAGNE"}, {"CH", "SUISSE"},
    };
    // The names are converted from UTF-8 because of the accented letter in Luxembourg's; the codes
    // are plain ASCII.
    for (const auto &c : kCountries)
        if (codePays == QLatin1String(c.code))
            return QString::fromUtf8(c.name);
    return codePays;
}

// The caller passes the day, so that the date printed and the age tests of the same job rest on
// one value even if midnight passes during the print.
void SetPupilLetterFields(TLetterFieldValues &values, const TLetterPupilRow &row, TDateTime today)
{
    values.Set(LtrF::DateLong, FormatDateLong(today));
    values.Set(LtrF::PrenomEleve, row.PRENOM);
    values.Set(LtrF::NomEleve, row.NOM);
    // Any value other than "M", an empty one included, gives the feminine title.
    values.Set(LtrF::Titre, row.SEXE_TYPE == QLatin1String("M") ? QStringLiteral("Monsieur")
                                                                : QStringLiteral("Mademoiselle"));
    values.Set(LtrF::PrenomResp, row.PRENOM_RESP);
    values.Set(LtrF::NomResp, row.NOM_RESP);
    values.Set(LtrF::RueResp, row.ADRESSE);
    // Number "12" with box "3" gives "12 bte 3". A box of blanks counts as none and leaves just
    // "12"; the trimming serves this test only, and a real box number is added as stored.
    values.Set(LtrF::NumResp, row.NUM_BOITE.trimmed().isEmpty()
                                  ? row.NUMERO
                                  : row.NUMERO + QStringLiteral(" bte ") + row.NUM_BOITE);
    values.Set(LtrF::CodeResp, row.CODE_POSTAL2);
    values.Set(LtrF::LocalResp, row.LOCALITE);
    values.Set(LtrF::PaysResp, LetterCountryName(row.CODE_PAYS));
    values.Set(LtrF::DateNais, FormatDateLong(row.NAISSANCE_DATE));
    values.Set(LtrF::Telephone, row.TEL_DOMICILE);
}
