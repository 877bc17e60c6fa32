/*
 * Holds the rows of list reports in a memory table, filters and sorts them, and exports them as
 * text. Definit creates the fields, Remplit loads the rows, then Applique or SetFiltre rebuilds
 * two lists of row numbers: m_filtres in table order and m_vue in sort order. Filters travel as
 * text: ExpressionFiltre writes a condition, and Compile parses the joined conditions into a tree
 * evaluated per row. CellulesRapport turns the view into text rows for the CSV and XLSX writers.
 * The file opener and the balance filler are program-wide functions installed through setters.
 */
#include "documents/DonneesRapport.h"

#include "core/base/Collation.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/NumberRoutines.h"
#include "documents/Class_CodesDocuments.h"
#include "model/school/QUIOCLASSE.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <xlsxwriter.h>

namespace {

constexpr TFieldType kTexte = TFieldType::ftString;
constexpr TFieldType kDate = TFieldType::ftDateTime;
constexpr TFieldType kMontant = TFieldType::ftCurrency;

std::vector<TChampListeDef> DefinitionsChampsListe()
{
    // Each entry is code, type and size. The size is 0 for dates and amounts, whose width
    // LargeurChampListe fixes by type.
    std::vector<TChampListeDef> d = {
        // The class's level is a text of CLASSE: held as one, an empty or
        // lettered level never stops the filling.
        {11, kTexte, 5},   {12, kTexte, 15},  {13, kTexte, 5},   {14, kDate, 0},     {16, kTexte, 5},
        {17, kTexte, 30},  {18, kTexte, 30},  {22, kTexte, 15},  {26, kTexte, 20},   {27, kTexte, 20},
        {28, kTexte, 15},  {29, kTexte, 61},  {32, kTexte, 8},   {33, kTexte, 23},   {34, kTexte, 15},
        {35, kTexte, 15},  {38, kTexte, 10},  {39, kDate, 0},    {40, kTexte, 35},   {41, kTexte, 15},
        {75, kTexte, 8},   {77, kTexte, 25},  {79, kTexte, 20},  {80, kTexte, 4},    {92, kTexte, 20},
        {93, kTexte, 3},   {94, kTexte, 23},  {98, kTexte, 40},  {103, kTexte, 3},   {104, kTexte, 10},
        {105, kTexte, 25}, {106, kTexte, 10}, {107, kTexte, 10}, {108, kDate, 0},    {109, kTexte, 5},
        {110, kTexte, 40}, {111, kTexte, 10},
        // Held as a date (its ten characters are a date's text), so that it
        // shows and sorts as one.
        {112, kDate, 0},   {113, kTexte, 40}, {115, kTexte, 50}, {116, kTexte, 20},  {117, kTexte, 20},
        {118, kTexte, 15}, {119, kTexte, 61}, {120, kTexte, 8},  {121, kTexte, 23},  {122, kTexte, 23},
        {123, kTexte, 15}, {124, kTexte, 15}, {125, kTexte, 15}, {126, kTexte, 50},  {130, kTexte, 80},
        {131, kTexte, 16}, {133, kMontant, 0}, {134, kMontant, 0}, {135, kTexte, 20}, {136, kTexte, 50},
    };
    for (int code = 81; code <= 91; ++code)
        d.push_back({code, kTexte, 3});
    for (int code = 99; code <= 102; ++code)
        d.push_back({code, kTexte, 5});
    // The ranges above were appended out of order. Definit reads the highest code from the last
    // entry to size its table of names, and the order also decides which of several codes with one
    // name owns the field: the lowest.
    std::sort(d.begin(), d.end(), [](const TChampListeDef &a, const TChampListeDef &b) { return a.code < b.code; });
    return d;
}

// Trims the value and doubles its apostrophes, so that TLecteurFiltre::Comparaison can tell them
// from the closing one: l'an becomes 'l''an'.
QString QuoteValeurFiltre(const QString &valeur)
{
    QString v = valeur.trimmed();
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

// Built on the first call and unchanged afterwards, so the references and the pointers given by
// ChampListeRapport stay valid while the program runs.
const std::vector<TChampListeDef> &ChampsListeRapport()
{
    static const std::vector<TChampListeDef> champs = DefinitionsChampsListe();
    return champs;
}

// Returns nullptr for a code that list reports don't offer, so callers must test the result.
const TChampListeDef *ChampListeRapport(int code)
{
    for (const TChampListeDef &d : ChampsListeRapport())
        if (d.code == code)
            return &d;
    return nullptr;
}

// Width in characters. A date takes 10 because it is shown as dd/MM/yyyy; a text takes its
// declared size.
int LargeurChampListe(const TChampListeDef &d)
{
    switch (d.type) {
    case TFieldType::ftDateTime: return 10;
    case TFieldType::ftInteger: return 10;
    case TFieldType::ftCurrency: return 12;
    default: return d.taille;
    }
}

// The match is exact, without trimming. The list operators "in" and "not in" are not comparisons
// here; ExpressionFiltre expands them itself.
bool EstOperateurComparaison(const QString &operateur)
{
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">"),
                                    QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
    return ops.contains(operateur);
}

// Nothing is escaped: a value that contains a comma comes back from SplitValeurs as two values.
QString JoinValeurs(const QStringList &valeurs)
{
    return valeurs.join(QLatin1Char(','));
}

// Trims each value and drops the blank ones, so "A, ,B" gives A and B.
QStringList SplitValeurs(const QString &texte)
{
    if (texte.trimmed().isEmpty())
        return {};
    QStringList valeurs;
    for (const QString &v : texte.split(QLatin1Char(',')))
        if (!v.trimmed().isEmpty())
            valeurs << v.trimmed();
    return valeurs;
}

// Writes one condition in the syntax that TLecteurFiltre reads. With field C11 and values "1,2",
// "in" gives ([C11] = '1' OR [C11] = '2') and "not in" gives ([C11] <> '1' AND [C11] <> '2'). For
// the other operators the whole text is a single value, commas included. A blank operator or value
// gives an empty string, meaning no condition.
QString ExpressionFiltre(const QString &champ, const QString &operateur, const QString &valeurs)
{
    const QString op = operateur.trimmed();
    if (op.isEmpty() || valeurs.trimmed().isEmpty())
        return QString();
    const QString f = QLatin1Char('[') + champ + QLatin1Char(']');
    if (op == QLatin1String("in") || op == QLatin1String("not in")) {
        const bool dans = op == QLatin1String("in");
        QStringList termes;
        for (const QString &v : SplitValeurs(valeurs))
            termes << f + (dans ? QStringLiteral(" = ") : QStringLiteral(" <> ")) + QuoteValeurFiltre(v);
        // The parentheses are needed because the conditions are later joined with AND, which binds
        // tighter than OR.
        return QLatin1Char('(') + termes.join(dans ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) +
               QLatin1Char(')');
    }
    return f + QLatin1Char(' ') + op + QLatin1Char(' ') + QuoteValeurFiltre(valeurs);
}

// Rewrites both stored expressions of each field from its operators and values, then joins the
// non-empty ones with AND. A second condition counts here even when the first is empty, unlike in
// ReconstruitFiltre.
QString RecalculeFiltre(std::vector<TReglageChamp *> &champs)
{
    QStringList parties;
    for (TReglageChamp *c : champs) {
        c->expression1 = ExpressionFiltre(c->nom, c->operateur1, c->valeurs1);
        c->expression2 = ExpressionFiltre(c->nom, c->operateur2, c->valeurs2);
        if (!c->expression1.isEmpty())
            parties << c->expression1;
        if (!c->expression2.isEmpty())
            parties << c->expression2;
    }
    return parties.join(QStringLiteral(" AND "));
}

// Joins the expressions as they are stored, without deriving them again from operators and values.
// A field whose first expression is empty is skipped together with its second one.
QString ReconstruitFiltre(const std::vector<TReglageChamp *> &champs)
{
    QStringList parties;
    for (const TReglageChamp *c : champs) {
        if (c->expression1.isEmpty())
            continue;
        QString p = c->expression1;
        if (!c->expression2.isEmpty())
            p += QStringLiteral(" AND ") + c->expression2;
        parties << p;
    }
    return parties.join(QStringLiteral(" AND "));
}

// ---- the filter

struct TFiltreRapport::Noeud
{
    // Et and Ou nodes use only enfants; a Comparaison node is a leaf and uses the fields that
    // follow.
    enum class Sorte { Et, Ou, Comparaison } sorte = Sorte::Comparaison;
    std::vector<std::unique_ptr<Noeud>> enfants;
    // A comparison.
    int champ = -1;
    // The table's own field name, such as C17, even when the filter text used the name of a code.
    QString nom;
    TFieldType type = TFieldType::ftString;
    QString op;
    QString valeur;
    QString valeurStockee; // dates as stored, for their order
    double nombre = 0;
    // Stays false when the value could not be read as a number; the order operators then compare
    // texts.
    bool nombreLu = false;
};

namespace {

// Reads the filter texts that ExpressionFiltre and the rebuilds write.
class TLecteurFiltre
{
public:
    // Keeps references to its three arguments, so they must outlive the reader. Compile uses it as
    // a temporary within one statement.
    TLecteurFiltre(const QString &texte, const TMemTable &table, const std::function<int(const QString &)> &champ)
        : m_texte(texte), m_table(table), m_champ(champ)
    {
    }

    // Reads the whole text or throws. Leftover characters, such as a closing parenthesis too many,
    // are an error, so a filter never applies by its readable beginning alone.
    std::unique_ptr<TFiltreRapport::Noeud> Lit()
    {
        auto racine = Ou();
        Blancs();
        if (m_pos < m_texte.size())
            Erreur(QStringLiteral("texte inattendu"));
        return racine;
    }

private:
    using Noeud = TFiltreRapport::Noeud;

    // Reports the position counted from 1, where reading stopped.
    [[noreturn]] void Erreur(const QString &quoi) const
    {
        throw Exception(QStringLiteral("Le filtre « %1 » est illisible (%2, position %3).")
                            .arg(m_texte, quoi)
                            .arg(m_pos + 1));
    }
    void Blancs()
    {
        while (m_pos < m_texte.size() && m_texte[m_pos].isSpace())
            ++m_pos;
    }
    // Consumes the word and returns true only if it stands here as a whole word, in either case.
    // It must be followed by a blank, an opening parenthesis or bracket, or the end of the text.
    // Otherwise only the blanks before it are consumed, and the caller can try something else.
    bool MotCle(const QString &mot)
    {
        Blancs();
        const int fin = m_pos + int(mot.size());
        if (fin > m_texte.size() || QStringView(m_texte).mid(m_pos, mot.size()).compare(mot, Qt::CaseInsensitive) != 0)
            return false;
        if (fin < m_texte.size() && !m_texte[fin].isSpace() && m_texte[fin] != QLatin1Char('(') &&
            m_texte[fin] != QLatin1Char('['))
            return false;
        m_pos = fin;
        return true;
    }
    // Reads the operands that follow the first one as long as the keyword separates them. Without
    // a keyword the first operand is returned as it is, so no node has a single child; "a AND b
    // AND c" gives one node with three children.
    std::unique_ptr<Noeud> Liste(Noeud::Sorte sorte, std::unique_ptr<Noeud> premier, const QString &mot,
                                 std::unique_ptr<Noeud> (TLecteurFiltre::*suivant)())
    {
        if (!MotCle(mot))
            return premier;
        auto n = std::make_unique<Noeud>();
        n->sorte = sorte;
        n->enfants.push_back(std::move(premier));
        do
            n->enfants.push_back((this->*suivant)());
        while (MotCle(mot));
        return n;
    }
    // Takes its operands from Et, which gives AND the higher priority: "a OR b AND c" is read as a
    // OR (b AND c).
    std::unique_ptr<Noeud> Ou() { return Liste(Noeud::Sorte::Ou, Et(), QStringLiteral("OR"), &TLecteurFiltre::Et); }
    std::unique_ptr<Noeud> Et()
    {
        return Liste(Noeud::Sorte::Et, Terme(), QStringLiteral("AND"), &TLecteurFiltre::Terme);
    }
    // A parenthesis starts again at Ou, the lowest priority, so groups can nest to any depth;
    // anything else must be a comparison.
    std::unique_ptr<Noeud> Terme()
    {
        Blancs();
        if (m_pos < m_texte.size() && m_texte[m_pos] == QLatin1Char('(')) {
            ++m_pos;
            auto n = Ou();
            Blancs();
            if (m_pos >= m_texte.size() || m_texte[m_pos] != QLatin1Char(')'))
                Erreur(QStringLiteral("parenthèse non fermée"));
            ++m_pos;
            return n;
        }
        return Comparaison();
    }
    // Reads one [field] operator 'value' and prepares the value for the field's type, so that the
    // work is not repeated for each row.
    std::unique_ptr<Noeud> Comparaison()
    {
        Blancs();
        if (m_pos >= m_texte.size() || m_texte[m_pos] != QLatin1Char('['))
            Erreur(QStringLiteral("champ attendu"));
        const int fin = int(m_texte.indexOf(QLatin1Char(']'), m_pos));
        if (fin < 0)
            Erreur(QStringLiteral("crochet non fermé"));
        const QString nom = m_texte.mid(m_pos + 1, fin - m_pos - 1);
        auto n = std::make_unique<Noeud>();
        // The lookup function comes first, since it also knows the names of the codes; without
        // one, only the table's field names are accepted.
        n->champ = m_champ ? m_champ(nom) : m_table.FieldIndex(nom);
        if (n->champ < 0)
            Erreur(QStringLiteral("champ « %1 » inconnu").arg(nom));
        n->nom = m_table.FieldNames().at(n->champ);
        n->type = m_table.FieldType(n->champ);
        m_pos = fin + 1;
        Blancs();
        // The two-character operators come first: otherwise "<=" would be taken as "<" and the "="
        // would then fail as a missing value.
        for (const char *op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (QStringView(m_texte).mid(m_pos).startsWith(QLatin1String(op))) {
                n->op = QLatin1String(op);
                m_pos += int(qstrlen(op));
                break;
            }
        }
        if (n->op.isEmpty())
            Erreur(QStringLiteral("opérateur attendu"));
        Blancs();
        if (m_pos >= m_texte.size() || m_texte[m_pos] != QLatin1Char('\''))
            Erreur(QStringLiteral("valeur attendue"));
        ++m_pos;
        QString valeur;
        for (;;) {
            if (m_pos >= m_texte.size())
                Erreur(QStringLiteral("apostrophe non fermée"));
            const QChar c = m_texte[m_pos++];
            if (c != QLatin1Char('\'')) {
                valeur += c;
                continue;
            }
            // Two apostrophes in a row stand for one in the value, the reverse of
            // QuoteValeurFiltre; a lone one ends the value.
            if (m_pos < m_texte.size() && m_texte[m_pos] == QLatin1Char('\'')) {
                valeur += c;
                ++m_pos;
                continue;
            }
            break;
        }
        n->valeur = valeur;
        switch (n->type) {
        case TFieldType::ftDateTime: {
            // 05/03/2020 becomes 2020-03-05, whose text order is the order of the dates. A value
            // that isn't a complete date leaves valeurStockee empty, and the order operators then
            // compare the displayed texts.
            const QDate d = QDate::fromString(valeur.trimmed(), QStringLiteral("dd/MM/yyyy"));
            if (d.isValid())
                n->valeurStockee = d.toString(QStringLiteral("yyyy-MM-dd"));
            break;
        }
        case TFieldType::ftInteger:
        case TFieldType::ftCurrency:
        case TFieldType::ftFloat: {
            QString t = valeur.trimmed();
            // Separators and blanks go first; a remaining point is then turned into a comma for
            // TryStrToFloat.
            t.remove(kThousandSeparator).remove(QLatin1Char(' '));
            n->nombreLu = TryStrToFloat(t.replace(QLatin1Char('.'), QLatin1Char(',')), n->nombre);
            break;
        }
        default:
            break;
        }
        return n;
    }

    const QString &m_texte;
    const TMemTable &m_table;
    const std::function<int(const QString &)> &m_champ;
    // Index of the next unread character; the reading methods only move it forward.
    int m_pos = 0;
};

// Reduces a difference to -1, 0 or 1, for both the filter and the sort.
int SigneDe(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// The field's text as the report shows it.
QString TexteValeurRapport(const QVariant &v, TFieldType type)
{
    // A null shows as an empty text, so a filter treats it like an empty value.
    if (VariantConv::IsNull(v))
        return QString();
    switch (type) {
    case TFieldType::ftDateTime:
        return VariantConv::ToDateTime(v).ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    case TFieldType::ftCurrency:
        // Two decimals with the comma, without currency sign or thousands
        // separator: the exports' cells stay numbers a spreadsheet reads.
        return QString::number(VariantConv::ToCurrency(v).ToDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    default:
        return VariantConv::ToString(v, type);
    }
}

// Evaluates the tree for one table row; Et and Ou stop at the first child that decides the result.
// "=" and "<>" compare the text as displayed, case included, so an amount of 12.5 equals '12,50'.
// The order operators compare by type where the filter's value could be read that way.
bool AccepteNoeud(const TFiltreRapport::Noeud &n, const TMemTable &table, int ligne)
{
    using Sorte = TFiltreRapport::Noeud::Sorte;
    if (n.sorte == Sorte::Et) {
        for (const auto &e : n.enfants)
            if (!AccepteNoeud(*e, table, ligne))
                return false;
        return true;
    }
    if (n.sorte == Sorte::Ou) {
        for (const auto &e : n.enfants)
            if (AccepteNoeud(*e, table, ligne))
                return true;
        return false;
    }
    const QVariant v = table.Value(ligne, n.nom);
    const QString texte = TexteValeurRapport(v, n.type).trimmed();
    if (n.op == QLatin1String("="))
        return texte == n.valeur.trimmed();
    if (n.op == QLatin1String("<>"))
        return texte != n.valeur.trimmed();
    // An empty value has no rank: it fails <, >, <= and >=, although it passes "<>" against any
    // non-empty value.
    if (texte.isEmpty())
        return false;
    int signe;
    // Relies on the stored date beginning with yyyy-MM-dd; the time after the first ten characters
    // is ignored.
    if (n.type == TFieldType::ftDateTime && !n.valeurStockee.isEmpty())
        signe = v.toString().left(10).compare(n.valeurStockee);
    else if ((n.type == TFieldType::ftInteger || n.type == TFieldType::ftCurrency) && n.nombreLu)
        signe = SigneDe((n.type == TFieldType::ftCurrency ? VariantConv::ToCurrency(v).ToDouble()
                                                          : double(VariantConv::ToInteger(v))) -
                        n.nombre);
    else
        signe = CompareTextLocale(texte, n.valeur.trimmed(), Qt::CaseSensitive);
    if (n.op == QLatin1String("<"))
        return signe < 0;
    if (n.op == QLatin1String(">"))
        return signe > 0;
    if (n.op == QLatin1String("<="))
        return signe <= 0;
    // Only ">=" is left, since the reader accepts no other operator.
    return signe >= 0;
}

} // namespace

// These members are defined here because destroying or replacing the tree needs the complete Noeud
// type.
TFiltreRapport::TFiltreRapport() = default;
TFiltreRapport::~TFiltreRapport() = default;
TFiltreRapport::TFiltreRapport(TFiltreRapport &&) noexcept = default;
TFiltreRapport &TFiltreRapport::operator=(TFiltreRapport &&) noexcept = default;

// A blank text gives a filter without a tree, which accepts every row. An unreadable one throws
// the reader's exception.
TFiltreRapport TFiltreRapport::Compile(const QString &texte, const TMemTable &table,
                                       const std::function<int(const QString &)> &champ)
{
    TFiltreRapport f;
    if (!texte.trimmed().isEmpty())
        f.m_racine = TLecteurFiltre(texte, table, champ).Lit();
    return f;
}

bool TFiltreRapport::IsEmpty() const
{
    return !m_racine;
}

bool TFiltreRapport::Accepte(const TMemTable &table, int ligne) const
{
    return !m_racine || AccepteNoeud(*m_racine, table, ligne);
}

// ---- the data

void TDonneesRapport::Definit(const TCodesDocuments &codes)
{
    // Everything tied to the old fields is reset below: names, filter, order and both lists of
    // rows.
    m_table = TMemTable();
    m_parNom.clear();
    // Indexed directly by code, hence one entry more than the highest code; an empty entry means
    // that the code has no field.
    m_nomsCodes.assign(std::size_t(ChampsListeRapport().back().code + 1), QString());
    m_table.AddField(QStringLiteral("ELEVE_ID"), TFieldType::ftInteger);
    for (const TChampListeDef &d : ChampsListeRapport()) {
        const TCodeDocument *code = codes.FindById(d.code);
        // A code that is absent from the code list, or has no name there, gets no field, and
        // NomChampCode returns an empty string for it.
        if (!code || code->NomCode.isEmpty())
            continue;
        // Codes of the same name share the first one's field.
        if (const auto autre = m_parNom.constFind(code->NomCode); autre != m_parNom.constEnd()) {
            // If codes 17 and 40 had the same name, both would lead to field C17 and no C40 would
            // be created.
            m_nomsCodes[std::size_t(d.code)] = m_table.FieldNames().at(*autre);
            continue;
        }
        const QString nom = QStringLiteral("C%1").arg(d.code);
        // The field count before AddField is the index that the new field receives, so this line
        // must come first.
        m_parNom.insert(code->NomCode, m_table.FieldCount());
        m_table.AddField(nom, d.type);
        m_nomsCodes[std::size_t(d.code)] = nom;
    }
    m_noms = m_table.FieldNames();
    m_filtreTexte.clear();
    m_filtre = TFiltreRapport();
    m_ordre.clear();
    m_filtres.clear();
    m_vue.clear();
}

// Accepts the name of a code or the table's own field name, with the code's name taking
// precedence. The result is negative for an unknown name.
int TDonneesRapport::Champ(const QString &nom) const
{
    const auto it = m_parNom.constFind(nom);
    return it != m_parNom.constEnd() ? *it : m_table.FieldIndex(nom);
}

// Returns an empty string for a code out of range as well as for one without a field.
QString TDonneesRapport::NomChampCode(int code) const
{
    return code >= 0 && std::size_t(code) < m_nomsCodes.size() ? m_nomsCodes[std::size_t(code)] : QString();
}

// Fills the table only. The lists of rows are not rebuilt, so Applique or SetFiltre must follow
// before the view shows the new records.
void TDonneesRapport::Remplit(TEcole &ecole, bool avecSortis)
{
    ecole.RemplitDonneesEleves(m_table, avecSortis, [this](int code) { return NomChampCode(code); });
    m_table.Post();
}

// Drops the rows and the row numbers that pointed to them. The fields, the filter and the order
// stay for the next filling.
void TDonneesRapport::Vide()
{
    m_table.EmptyDataSet();
    m_filtres.clear();
    m_vue.clear();
}

void TDonneesRapport::SetFiltre(const QString &texte)
{
    // Compiled into a local first: if the text is unreadable, the exception leaves the filter in
    // force and its text untouched.
    TFiltreRapport f = TFiltreRapport::Compile(texte, m_table, [this](const QString &nom) { return Champ(nom); });
    m_filtre = std::move(f);
    m_filtreTexte = texte;
    Applique();
}

// Starts again from m_filtres, not from the view: the sort is stable, so records that tie fall
// back to table order instead of keeping traces of the previous sort.
void TDonneesRapport::SetOrdre(const QString &noms)
{
    m_ordre = noms;
    // The same records, in another order.
    m_vue = m_filtres;
    Trie();
}

// Must run after any change to the table's contents, since the filter and the sort keys depend on
// the values. It rereads the field names, selects the accepted rows in table order, then sorts a
// copy of them.
void TDonneesRapport::Applique()
{
    m_table.Post();
    m_noms = m_table.FieldNames();
    m_filtres.clear();
    for (int r = 0; r < m_table.RecordCount(); ++r)
        if (m_filtre.Accepte(m_table, r))
            m_filtres.push_back(r);
    m_vue = m_filtres;
    Trie();
}

// Sorts the view, ascending, by the fields named in m_ordre, separated by semicolons with the main
// one first. Unknown names are skipped, and without a usable field the view keeps the table order.
void TDonneesRapport::Trie()
{
    std::vector<int> champs;
    for (const QString &nom : m_ordre.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const int f = Champ(nom.trimmed()); f >= 0)
            champs.push_back(f);
    if (champs.empty())
        return;
    // One key per record and field: numbers as numbers, dates as stored
    // (their text sorts as they do), texts by the French collation; an empty
    // value first, as the dataset's index puts it.
    const QStringList &noms = m_noms;
    const QCollator &collator = FrenchCollator(Qt::CaseSensitive);
    // Holds nombre for integers and amounts, texte for the other types, and neither when the value
    // is empty.
    struct Cle
    {
        bool vide;
        double nombre;
        QString texte;
    };
    std::vector<std::vector<Cle>> cles(champs.size());
    for (std::size_t k = 0; k < champs.size(); ++k) {
        const int f = champs[k];
        const TFieldType type = m_table.FieldType(f);
        std::vector<Cle> &c = cles[k];
        // Indexed by table row, not by place in the view, because the sort compares row numbers.
        // Rows outside the view keep an unused key.
        c.resize(std::size_t(m_table.RecordCount()));
        for (int r : m_vue) {
            const QVariant v = m_table.Value(r, noms[f]);
            Cle &cle = c[std::size_t(r)];
            cle.vide = VariantConv::IsNull(v) || v.toString().trimmed().isEmpty();
            if (cle.vide)
                continue;
            if (type == TFieldType::ftInteger)
                cle.nombre = double(VariantConv::ToInteger(v));
            else if (type == TFieldType::ftCurrency)
                cle.nombre = VariantConv::ToCurrency(v).ToDouble();
            else
                cle.texte = v.toString();
        }
    }
    std::stable_sort(m_vue.begin(), m_vue.end(), [&](int a, int b) {
        for (std::size_t k = 0; k < champs.size(); ++k) {
            const Cle &x = cles[k][std::size_t(a)];
            const Cle &y = cles[k][std::size_t(b)];
            if (x.vide != y.vide)
                return x.vide;
            // Both are empty, a tie on this field: the next one decides.
            if (x.vide)
                continue;
            const TFieldType type = m_table.FieldType(champs[k]);
            int s;
            if (type == TFieldType::ftInteger || type == TFieldType::ftCurrency)
                s = SigneDe(x.nombre - y.nombre);
            else if (type == TFieldType::ftDateTime)
                s = x.texte.compare(y.texte);
            else
                s = collator.compare(x.texte, y.texte);
            if (s != 0)
                return s < 0;
        }
        // Equal on every field: answering false for both orders lets the stable sort keep their
        // table order.
        return false;
    });
}

// The row is a table row number, as held in the view, not a position in the view. The field names
// come from the copy made by Definit or Applique, so it must match the table.
QString TDonneesRapport::Texte(int ligne, int champ) const
{
    return TexteValeurRapport(m_table.Value(ligne, m_noms.at(champ)), m_table.FieldType(champ));
}

QString TDonneesRapport::Texte(int ligne, const QString &nom) const
{
    const int f = Champ(nom);
    return f < 0 ? QString() : Texte(ligne, f);
}

// Goes through all the table's rows, not just the filtered ones, so values that the current filter
// hides are still listed. Texts are as displayed, trimmed, without blanks, in order of first
// appearance; case makes a difference.
QStringList TDonneesRapport::ValeursDistinctes(const QString &nom) const
{
    QStringList valeurs;
    QSet<QString> vues;
    const int f = Champ(nom);
    if (f < 0)
        return valeurs;
    for (int r = 0; r < m_table.RecordCount(); ++r) {
        const QString t = Texte(r, f).trimmed();
        if (t.isEmpty() || vues.contains(t))
            continue;
        vues.insert(t);
        valeurs << t;
    }
    return valeurs;
}

// ---- list, groups and exports

QList<QStringList> CellulesRapport(const TDonneesRapport &donnees, const QList<TColonneRapport> &colonnes)
{
    // Fields are looked up once per column, not once per cell.
    std::vector<int> champs;
    std::vector<bool> numeros;
    for (const TColonneRapport &c : colonnes) {
        champs.push_back(donnees.Champ(c.nom));
        // A column with this title shows the line's place in the view, starting at 1, whatever
        // field it names.
        numeros.push_back(c.titre == QStringLiteral("N°"));
    }
    QList<QStringList> lignes;
    lignes.reserve(donnees.Count());
    for (int p = 0; p < donnees.Count(); ++p) {
        // The view's position is translated into the table row that Texte expects.
        const int r = donnees.Ligne(p);
        QStringList cellules;
        cellules.reserve(int(champs.size()));
        for (std::size_t k = 0; k < champs.size(); ++k) {
            if (numeros[k])
                cellules << QString::number(p + 1);
            else
                cellules << (champs[k] < 0 ? QString() : donnees.Texte(r, champs[k]).trimmed());
        }
        lignes << cellules;
    }
    return lignes;
}

// Closes a group whenever the value of the group column changes, so the rows must already be
// sorted by it; a value that returns later opens a new group. With totals only, rows A, A, B
// become A, A, "Total : 2", B, "Total : 1". Without totals or pages, without rows or with a
// negative column, the rows come back unchanged.
QList<QStringList> InsereLignesGroupes(const QList<QStringList> &lignes, int colonneGroupe, bool totaux,
                                       bool pageParGroupe)
{
    if ((!totaux && !pageParGroupe) || lignes.isEmpty() || colonneGroupe < 0)
        return lignes;
    // The leading backquote is present only when a page per group was asked for; with totals as
    // well, a group of two ends with "`Total : 2".
    const QString marque = pageParGroupe ? (totaux ? QStringLiteral("`Total : ") : QStringLiteral("`"))
                                         : QStringLiteral("Total : ");
    const int colonnes = int(lignes.first().size());
    auto ligneGroupe = [&](int compte, bool avecMarque) {
        QStringList l;
        for (int i = 0; i < colonnes; ++i)
            l << QStringLiteral(" ");
        // The mark goes in the last cell; the test on the column count keeps last() from being
        // called on an empty list.
        if (avecMarque && colonnes > 0)
            l.last() = marque + (totaux ? QString::number(compte) : QString());
        return l;
    };
    QList<QStringList> sortie;
    QString courant = lignes.first().value(colonneGroupe);
    int compte = 0;
    for (const QStringList &l : lignes) {
        const QString valeur = l.value(colonneGroupe);
        if (valeur != courant) {
            sortie << ligneGroupe(compte, true);
            courant = valeur;
            compte = 0;
        }
        sortie << l;
        ++compte;
    }
    // The last group has no change of value to close it. With pages but no totals its line stays
    // blank, so no page mark follows the last group.
    sortie << ligneGroupe(compte, totaux);
    return sortie;
}

namespace {
// Quotes a cell only if it contains the separator, a quote or a line break, and doubles inner
// quotes: a"b becomes "a""b".
QString CelluleCsv(const QString &texte)
{
    if (!texte.contains(QLatin1Char(';')) && !texte.contains(QLatin1Char('"')) &&
        !texte.contains(QLatin1Char('\r')) && !texte.contains(QLatin1Char('\n')))
        return texte;
    QString t = texte;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString LigneCsv(const QStringList &cellules)
{
    QStringList l;
    for (const QString &c : cellules)
        l << CelluleCsv(c);
    return l.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}
} // namespace

QByteArray ContenuCsv(const QStringList &titres, const QList<QStringList> &lignes)
{
    QString texte = LigneCsv(titres);
    for (const QStringList &l : lignes)
        texte += LigneCsv(l);
    // The byte order mark lets spreadsheet programs recognise the text as UTF-8 and show the
    // accents correctly.
    return QByteArray("\xEF\xBB\xBF") + texte.toUtf8();
}

// QSaveFile writes beside the target and replaces it only on commit, so a failure leaves an
// existing file as it was. The error text is set only when the result is false.
bool EcritFichierCsv(const QString &chemin, const QStringList &titres, const QList<QStringList> &lignes,
                     QString &erreur)
{
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) {
        erreur = QStringLiteral("Le fichier « %1 » ne peut pas être créé : %2").arg(chemin, fichier.errorString());
        return false;
    }
    // The result needs no test here: QSaveFile remembers a write error and commit then fails.
    fichier.write(ContenuCsv(titres, lignes));
    if (!fichier.commit()) {
        erreur = QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2").arg(chemin, fichier.errorString());
        return false;
    }
    return true;
}

bool EcritClasseurXlsx(const QString &chemin, const QStringList &titres, const QList<QStringList> &lignes,
                       QString &erreur)
{
    // libxlsxwriter writes a file by name: it writes a draft beside the
    // target, which then replaces the target whole, so a failure never
    // leaves a half-written workbook under the target's name.
    QTemporaryFile brouillon(chemin + QStringLiteral(".XXXXXX"));
    if (!brouillon.open()) {
        erreur = QStringLiteral("Le classeur « %1 » ne peut pas être créé : %2").arg(chemin, brouillon.errorString());
        return false;
    }
    // Opening created the file under its unique name; closing frees it for the library, which
    // opens it by name. The draft is removed when the object is destroyed, on the error paths too.
    brouillon.close();
    const QByteArray nom = QFile::encodeName(brouillon.fileName());
    lxw_workbook *classeur = workbook_new(nom.constData());
    if (!classeur) {
        erreur = QStringLiteral("Le classeur « %1 » ne peut pas être créé.").arg(chemin);
        return false;
    }
    lxw_worksheet *feuille = workbook_add_worksheet(classeur, nullptr);
    lxw_format *texte = workbook_add_format(classeur);
    // The built-in text format "@" (49); libxlsxwriter would write the
    // string "@" as a custom format of its own.
    format_set_num_format_index(texte, 49);
    // Every cell of the sheet is text, also those the user types later.
    worksheet_set_column(feuille, 0, LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, texte);
    lxw_error e = LXW_NO_ERROR;
    auto ecrit = [&](int ligne, int colonne, const QString &valeur) {
        // After a first error the remaining cells are skipped. Empty values are not written, as
        // the column format already covers their cells.
        if (e != LXW_NO_ERROR || valeur.isEmpty())
            return;
        e = worksheet_write_string(feuille, lxw_row_t(ligne), lxw_col_t(colonne), valeur.toUtf8().constData(), texte);
    };
    for (int c = 0; c < titres.size(); ++c)
        ecrit(0, c, titres[c]);
    for (int r = 0; r < lignes.size(); ++r)
        for (int c = 0; c < lignes[r].size(); ++c)
            ecrit(r + 1, c, lignes[r][c]);
    // Closing writes the file and frees the workbook, so it must run even after a failed cell; the
    // earlier error is the one reported.
    const lxw_error fin = workbook_close(classeur);
    if (e == LXW_NO_ERROR)
        e = fin;
    if (e != LXW_NO_ERROR) {
        erreur = QStringLiteral("Le classeur « %1 » n'a pas pu être écrit : %2")
                     .arg(chemin, QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    QFile source(brouillon.fileName());
    QSaveFile cible(chemin);
    if (!source.open(QIODevice::ReadOnly) || !cible.open(QIODevice::WriteOnly)) {
        erreur = QStringLiteral("Le classeur « %1 » ne peut pas être créé : %2").arg(chemin, cible.errorString());
        return false;
    }
    cible.write(source.readAll());
    if (!cible.commit()) {
        erreur = QStringLiteral("Le classeur « %1 » n'a pas pu être écrit : %2").arg(chemin, cible.errorString());
        return false;
    }
    // Set after commit, once the new file is in place under the target's name: only the owner may
    // read and write it.
    QFile::setPermissions(chemin, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Creates an empty file with a unique name in the export folder and returns its path for the
// caller to write to, or an empty string if it can't be created. With suffix csv the name is
// Liste-, the date and time, six generated characters and .csv.
QString NouveauFichierExport(const QString &suffixe)
{
    const QString dossier = GetAppDataFolder() + QStringLiteral("/Exportations");
    QDir().mkpath(dossier);
    QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QTemporaryFile fichier(dossier + QStringLiteral("/Liste-") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
                           QStringLiteral("-XXXXXX.") + suffixe);
    // Without this the file would be deleted when the function returns, and its name would no
    // longer be reserved.
    fichier.setAutoRemove(false);
    if (!fichier.open())
        return QString();
    fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return fichier.fileName();
}

namespace {
// The function's static is created on first use, so an opener can be installed at any time, even
// during the start-up of other static objects.
TOuvreurFichier &OuvreurInstalle()
{
    static TOuvreurFichier ouvreur;
    return ouvreur;
}
TRemplisseurSoldes &RemplisseurSoldes()
{
    static TRemplisseurSoldes remplisseur;
    return remplisseur;
}
} // namespace

// Replaces the opener for the whole program; an empty function brings back the desktop's own.
void SetOuvreurFichier(TOuvreurFichier ouvreur)
{
    OuvreurInstalle() = std::move(ouvreur);
}

bool OuvreFichier(const QString &chemin)
{
    if (OuvreurInstalle())
        return OuvreurInstalle()(chemin);
    // fromLocalFile builds a proper file URL, so characters such as # or % in the path are not
    // read as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
}

// Until a function is installed here, RemplitSoldesRapport does nothing and returns false.
void SetRemplisseurSoldesRapport(TRemplisseurSoldes remplisseur)
{
    RemplisseurSoldes() = std::move(remplisseur);
}

// Has the installed function write to the report's table, giving it the same code-to-field lookup
// as Remplit.
bool RemplitSoldesRapport(TEcole &ecole, TDonneesRapport &donnees, bool avecSortis)
{
    if (!RemplisseurSoldes())
        return false;
    RemplisseurSoldes()(ecole, donnees.Table(), avecSortis, [&donnees](int code) { return donnees.NomChampCode(code); });
    donnees.Table().Post();
    // The values just written can change which rows pass the filter and how they sort, so the view
    // is rebuilt.
    donnees.Applique();
    return true;
}
