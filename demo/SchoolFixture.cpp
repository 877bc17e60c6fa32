/*
 * Plans a complete, invented school in memory and then writes it to an empty database inside one
 * transaction. SchoolBuilder first fills vectors of classes, families and pupils from a generator
 * with a fixed seed, so equal options and an equal clock date give equal rows. Its write steps
 * then run in a set order, because later rows need the identifiers that earlier saves put into the
 * shared plan. BuildSchoolFixture wraps this with an optional store that can restore a school
 * built before under the same key. FillDemoSchoolOnFirstStart uses the same path and adds an
 * administrator and the registered additions before the commit.
 */
#include "demo/SchoolFixture.h"
#include "demo/SchoolFixtureStore.h"

#include "core/Secrets.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolSchema.h"
#include "model/student/Class_Parents.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"

#include <QDate>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// splitmix64: the same sequence on every platform and library version, so
// that the school is the same from one run to the next.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_state(seed) {}

    // The n-th value depends only on the seed and on how many draws came before it. Adding,
    // removing or reordering a single draw anywhere therefore changes everything drawn afterwards.
    // The unsigned arithmetic wraps by definition, so overflow is part of the method.
    quint64 Next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1 and needs n above zero, since n is the divisor. One draw is used even when
    // n is 1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<quint64>(n)); }
    // Uses one draw whatever p is: 0 gives false for every draw and 100 gives true for every draw.
    bool Percent(int p) { return Below(100) < p; }
    // The array is taken by reference so that its length N is deduced. Lengthening or reordering a
    // name list thus changes which name a given draw selects.
    template <std::size_t N> QString Pick(const char16_t *const (&list)[N])
    {
        return QString::fromUtf16(list[Below(static_cast<int>(N))]);
    }

private:
    quint64 m_state;
};

// Invented people: common French and Belgian names, combined at random.
const char16_t *const kSurnames[] = {
    u"Dubois",   u"Lambert",  u"Martin",  u"Dupont",   u"Simon",    u"Laurent",         u"Leclercq",
    u"Lejeune",  u"Renard",   u"Lemaire", u"Dumont",   u"Collin",   u"Hubert",          u"Mathieu",
    u"Noël",     u"Thiry",    u"Pirard",  u"Delvaux",  u"Servais",  u"François",        u"Henry",
    u"Lefèbvre", u"Denis",    u"Marchal", u"Gérard",   u"Lecomte",  u"Jacquet",         u"Charlier",
    u"Wilmotte", u"Maes",     u"Peeters", u"Janssens", u"Jacobs",   u"Mertens",         u"Willems",
    u"Claes",    u"Goossens", u"Wouters", u"De Smet",  u"Fontaine", u"Masson",          u"Gillet",
    u"Legrand",  u"Piette",   u"Delhaye", u"Poncelet", u"Bodart",   u"Hendrickx",       u"Dethier",
    u"Moreau",   u"Leroy",    u"Dufour",  u"Bertrand", u"Baudoux",  u"Closset",         u"Kinet",
    u"Mottet",   u"Rousseau", u"Lhoest",  u"Gobert",   u"D'Hondt",  u"Van den Bossche", u"El Amrani",
    u"Yilmaz"};
const char16_t *const kGirls[] = {
    u"Emma",  u"Louise", u"Olivia", u"Alice",  u"Lina",    u"Mila",      u"Juliette", u"Camille",
    u"Chloé", u"Léa",    u"Zoé",    u"Manon",  u"Sarah",   u"Inès",      u"Clara",    u"Lucie",
    u"Élise", u"Jade",   u"Nora",   u"Anaïs",  u"Margaux", u"Charlotte", u"Victoire", u"Romane",
    u"Eva",   u"Maëlle", u"Noémie", u"Amélie", u"Salomé",  u"Lou",       u"Yasmine",  u"Anne-Sophie"};
const char16_t *const kBoys[] = {
    u"Louis",   u"Noah",   u"Arthur", u"Jules",    u"Adam",    u"Victor",  u"Gabriel",       u"Hugo",
    u"Léon",    u"Nathan", u"Lucas",  u"Tom",      u"Théo",    u"Mathis",  u"Maxime",        u"Simon",
    u"Antoine", u"Martin", u"Elias",  u"Mohamed",  u"Rayan",   u"Sacha",   u"Baptiste",      u"Thomas",
    u"Émile",   u"Robin",  u"Lucien", u"Aurélien", u"Quentin", u"Gaspard", u"Jean-Baptiste", u"Yanis"};
const char16_t *const kWomen[] = {u"Sophie",    u"Nathalie", u"Isabelle", u"Caroline",  u"Valérie",
                                  u"Stéphanie", u"Julie",    u"Aurélie",  u"Céline",    u"Sandrine",
                                  u"Catherine", u"Anne",     u"Virginie", u"Laetitia",  u"Delphine",
                                  u"Émilie",    u"Fatima",   u"Karima",   u"Véronique", u"Marie"};
const char16_t *const kMen[] = {u"Olivier", u"Christophe", u"Frédéric", u"Laurent",   u"David",
                                u"Nicolas", u"Philippe",   u"Benoît",   u"Sébastien", u"Jean-Marc",
                                u"Pierre",  u"Vincent",    u"Thierry",  u"Didier",    u"Jérôme",
                                u"Cédric",  u"Michaël",    u"Karim",    u"Stéphane",  u"Geoffrey"};
const char16_t *const kStreets[] = {
    u"Rue des Tilleuls",    u"Rue du Moulin",   u"Avenue des Acacias", u"Rue de la Station",
    u"Chaussée de Louvain", u"Rue de l'Église", u"Rue Haute",          u"Rue des Écoles",
    u"Place du Marché",     u"Rue du Bois",     u"Rue de Fleurus",     u"Avenue Reine Astrid",
    u"Rue des Champs",      u"Rue du Pont",     u"Rue Saint-Nicolas",  u"Allée des Peupliers"};

// Postal code and name stay in one entry so that a single draw picks a pair that belongs together.
struct Locality
{
    const char16_t *postalCode;
    const char16_t *name;
};
const Locality kLocalities[] = {
    {u"5000", u"Namur"},   {u"5002", u"Saint-Servais"}, {u"5004", u"Bouge"},      {u"5020", u"Malonne"},
    {u"5100", u"Jambes"},  {u"5101", u"Erpent"},        {u"5030", u"Gembloux"},   {u"5170", u"Profondeville"},
    {u"5300", u"Andenne"}, {u"5060", u"Sambreville"},   {u"5080", u"La Bruyère"}, {u"5150", u"Floreffe"}};

QString U(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Letters only, without accents, lower case: logins and mail addresses.
QString Slug(const QString &text)
{
    QString out;
    // Decomposition splits an accented letter into its base letter and a combining mark, and the
    // mark fails the letter test. "Noël" becomes "noel", "D'Hondt" becomes "dhondt" and "Van den
    // Bossche" becomes "vandenbossche". A letter without an ASCII base is dropped altogether.
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.isLetter() && c.unicode() < 128)
            out += c.toLower();
    return out;
}

enum class Section { Nursery, Primary, Secondary };

// A null code marks a grid that does not exist; GridCount relies on this for the second slot.
struct GridDef
{
    const char16_t *code = nullptr;
    const char16_t *descriptif = nullptr;
    const char16_t *official = nullptr;
};

// Planned classes point at these entries, and two classes share a year when they hold the same
// pointer. The entries must therefore stay in the one static array below and not be copied.
struct ClassDef
{
    const char16_t *code;
    Section section;
    int level;
    GridDef grids[2]; // the second one only in the upper secondary years
};

// The order here is also the order of the school's classes, because PlanClasses sorts by the
// position of the entry in this array. Moving an entry changes the order in which classes,
// teachers and pupils are planned, and so what is drawn for each. Codes must be unique, as
// FindClassDef stops at the first match.
const ClassDef kClassDefs[] = {
    {u"M1", Section::Nursery, 1, {{u"M1", u"Maternel", u"1re année maternelle"}}},
    {u"M2", Section::Nursery, 2, {{u"M2", u"Maternel", u"2e année maternelle"}}},
    {u"M3", Section::Nursery, 3, {{u"M3", u"Maternel", u"3e année maternelle"}}},
    {u"P1", Section::Primary, 1, {{u"P1", u"Primaire", u"1re année primaire"}}},
    {u"P2", Section::Primary, 2, {{u"P2", u"Primaire", u"2e année primaire"}}},
    {u"P3", Section::Primary, 3, {{u"P3", u"Primaire", u"3e année primaire"}}},
    {u"P4", Section::Primary, 4, {{u"P4", u"Primaire", u"4e année primaire"}}},
    {u"P5", Section::Primary, 5, {{u"P5", u"Primaire", u"5e année primaire"}}},
    {u"P6", Section::Primary, 6, {{u"P6", u"Primaire", u"6e année primaire"}}},
    {u"1G", Section::Secondary, 1, {{u"1C", u"Commun", u"1re année commune"}}},
    {u"2G", Section::Secondary, 2, {{u"2C", u"Commun", u"2e année commune"}}},
    {u"3G", Section::Secondary, 3, {{u"3G", u"Général", u"3e année générale"}}},
    {u"4G", Section::Secondary, 4, {{u"4G", u"Général", u"4e année générale"}}},
    {u"5G",
     Section::Secondary,
     5,
     {{u"5G SC", u"Sciences", u"5e année générale - sciences"},
      {u"5G LM", u"Langues", u"5e année générale - langues modernes"}}},
    {u"6G",
     Section::Secondary,
     6,
     {{u"6G SC", u"Sciences", u"6e année générale - sciences"},
      {u"6G LM", u"Langues", u"6e année générale - langues modernes"}}},
};
constexpr int kClassCodeCount = static_cast<int>(std::size(kClassDefs));

// Returns null for an unknown code, and PlanClasses uses the result without a test. Each code
// listed in kSmallSchool and kScaledOrder must therefore exist in kClassDefs.
const ClassDef *FindClassDef(const QString &code)
{
    for (const ClassDef &d : kClassDefs)
        if (U(d.code) == code)
            return &d;
    return nullptr;
}

// The secondary case leaves the switch and reaches the last return, so the function has a value on
// every path while the switch still names each section.
int TypeEnseignement(const ClassDef &d)
{
    switch (d.section) {
    case Section::Nursery:
        return 10;
    case Section::Primary:
        return 11;
    case Section::Secondary:
        break;
    }
    return 1;
}

QString Degre(const ClassDef &d)
{
    if (d.section != Section::Secondary)
        return QStringLiteral("-");
    // Two years make one degree through integer division: level 3 gives (3 + 1) / 2 = 2 and level
    // 4 gives 5 / 2 = 2, while levels 5 and 6 both give 3. The first degree is written apart
    // because its ordinal ends in "er".
    return d.level <= 2 ? QStringLiteral("1er degré") : QStringLiteral("%1e degré").arg((d.level + 1) / 2);
}

QString AnneeEtude(const ClassDef &d)
{
    switch (d.section) {
    case Section::Nursery:
        return YearOfStudyLabel(d.level) + QStringLiteral(" maternelle");
    case Section::Primary:
        return YearOfStudyLabel(d.level) + QStringLiteral(" primaire");
    case Section::Secondary:
        break;
    }
    return YearOfStudyLabel(d.level);
}

// Assumes at least one grid per class. The result bounds both the grid drawn for a pupil and the
// loop that writes the grid rows.
int GridCount(const ClassDef &d)
{
    return d.grids[1].code ? 2 : 1;
}

// The age a pupil on time reaches in the calendar year the school year begins.
int AgeOnTime(const ClassDef &d)
{
    // The first years start at 3, 6 and 12, and each level adds one: P3 gives 6 + 3 - 1 = 8 and 6G
    // gives 12 + 6 - 1 = 17. PlanStudies subtracts this from the school year to get the birth
    // year.
    const int first = d.section == Section::Nursery ? 3 : d.section == Section::Primary ? 6 : 12;
    return first + d.level - 1;
}

// The small school: sixty pupils in sixteen classes.
struct SmallClass
{
    const char16_t *code;
    char16_t subClass;
    int pupils;
};
// The pupil figures serve as weights, not as fixed sizes. They add up to 60, so asking for 60
// pupils gives each class exactly its figure, and another number is shared out in the same
// proportions.
const SmallClass kSmallSchool[] = {{u"M1", u'A', 2}, {u"M2", u'A', 2}, {u"M3", u'A', 2}, {u"P1", u'A', 3},
                                   {u"P2", u'A', 3}, {u"P3", u'A', 3}, {u"P4", u'A', 3}, {u"P5", u'A', 3},
                                   {u"P6", u'A', 3}, {u"1G", u'A', 5}, {u"1G", u'B', 5}, {u"2G", u'A', 6},
                                   {u"3G", u'A', 5}, {u"4G", u'A', 5}, {u"5G", u'A', 5}, {u"6G", u'A', 5}};

// The order in which a larger school's sub-classes are handed to the codes.
const char16_t *const kScaledOrder[] = {u"P1", u"P2", u"P3", u"P4", u"P5", u"P6", u"1G", u"2G",
                                        u"3G", u"4G", u"5G", u"6G", u"M1", u"M2", u"M3"};

// A pupil with a role other than None is kept out of the random sibling matching, so that the
// particular cases stay as they are planned.
enum class Role { None, Left, Changer, Boarder, Sibling, NoMatricule, Adult };

// Where the particular pupils sit: class code, sub-class, rank in the class.
struct RoleSeat
{
    const char16_t *code;
    char16_t subClass;
    int rank;
    Role role;
};
// Ranks count from zero. A seat is filled only when its class exists and has more pupils than the
// rank, so a very small or scaled school may lack some roles. The three Sibling seats lie in
// different classes and share one family.
const RoleSeat kRoleSeats[] = {{u"P4", u'A', 0, Role::Left},        {u"3G", u'A', 0, Role::Left},
                               {u"5G", u'A', 0, Role::Left},        {u"1G", u'B', 0, Role::Changer},
                               {u"4G", u'A', 1, Role::Boarder},     {u"M3", u'A', 1, Role::Sibling},
                               {u"P4", u'A', 1, Role::Sibling},     {u"2G", u'A', 1, Role::Sibling},
                               {u"2G", u'A', 2, Role::NoMatricule}, {u"6G", u'A', 0, Role::Adult}};

const QString kSecondarySite = QStringLiteral("CENTRE");
const QString kFundamentalSite = QStringLiteral("TILLEULS");

// Built in two stages: PlanClasses sets everything but the teachers, and WriteTeachers fills the
// two pointers. A class outside the first secondary year keeps a null co-titular.
struct PlannedClass
{
    const ClassDef *def = nullptr;
    QString subClass;
    QString site;
    int weight = 0;
    // Number of pupils to plan for the class. Once PlanClasses has ended, the quotas add up
    // exactly to the number of pupils asked for.
    int quota = 0;
    TProfesseur *titular = nullptr;   // owned by the teachers' collection
    TProfesseur *cotitular = nullptr; // owned by the teachers' collection
};

struct Guardian
{
    QString nom;
    QString prenom;
    QString qualite;
    int civilite = 0; // 1 M., 2 Mme
    QString gsm;
    QString mail;
    // Stays 0 until WriteParents has saved the accounts; WritePupils copies it into the links
    // between parents and pupils.
    int accountId = 0; // PARENT_ID
};

// Pupils refer to their family by its index in m_families, because that vector grows while pupils
// are being planned and a pointer into it could become invalid.
struct Family
{
    QString surname;
    QString street;
    QString number;
    QString postalCode;
    QString locality;
    QString homePhone;
    // NewFamily puts one or two entries here, so the list is not empty when WritePupils takes the
    // front one.
    std::vector<Guardian> guardians; // the first one is the first responsable
    // Raised by PlanPupils for each pupil it places. SiblingFamilyFor reads it to stop a family
    // from growing past three children through random matching.
    int children = 0;
};

// Holds the whole plan for one pupil before any row exists. Class and family are indexes into the
// builder's vectors, and the id stays 0 until WritePupils receives it from the save.
struct Pupil
{
    int classIndex = 0;
    int rank = 0;
    Role role = Role::None;
    int family = 0;
    QString prenom;
    QString sex;
    QDate birth;
    QString birthPlace;
    QString birthCountry;
    QString nationality;
    QString phone;
    int grid = 0;
    QString religion;
    QString langue;
    QString langue2;
    TDateTime inscription;
    TDateTime exit;      // 0 while the pupil is in the school
    // An index into m_classes, like classIndex. The value -1 means no change of class, and it
    // decides whether WritePupils writes one study row or two.
    int oldClass = -1;   // the class left on a change
    TDateTime changeDay; // first day in the new class
    int id = 0;
};

// The well-known integer computation of Gregorian Easter, whose divisions must all stay integer
// divisions. For 2025: a = 11, h = 23, l = 6 and m = 0, so n = 143. Then 143 / 31 = 4 is the month
// and 143 % 31 + 1 = 20 the day, which gives 20 April.
QDate EasterSunday(int y)
{
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25;
    const int g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    return QDate(y, n / 31, n % 31 + 1);
}

TDateTime Day(const QDate &d)
{
    return TDateTime::FromDate(d);
}

// Returns the date itself when it is already a Friday. The date must be valid, since the loop ends
// only on reaching a Friday.
QDate FridayOnOrBefore(QDate d)
{
    while (d.dayOfWeek() != Qt::Friday)
        d = d.addDays(-1);
    return d;
}

// A Belgian national number: birth date, serial (odd for men) and the check
// of the 97 rule (a "2" in front for those born from 2000).
QString NationalNumber(const QDate &birth, bool male, int serial)
{
    // The sequence runs from 1 to 997 in odd steps for men and from 2 to 998 in even steps for
    // women, which keeps it at three digits. It starts again every 499 serials.
    const int seq = (serial % 499) * 2 + (male ? 1 : 2);
    // Widened to 64 bits before multiplying, because the leading 2 added below brings the value
    // past 2,000,000,000 and close to or over the limit of a 32-bit integer.
    const qint64 nine = (qint64(birth.year() % 100) * 10000 + birth.month() * 100 + birth.day()) * 1000 + seq;
    const qint64 checked = birth.year() >= 2000 ? 2000000000LL + nine : nine;
    const int check = 97 - static_cast<int>(checked % 97);
    // Zero padding keeps eleven digits when the year begins with 0. A man born on 1 March 2012
    // with serial 1 has sequence 003 and nine digits 120301003. With the 2 in front, 2120301003
    // leaves 22 modulo 97, so the check is 97 - 22 = 75 and the number is 12030100375.
    return QStringLiteral("%1%2").arg(nine, 9, 10, QLatin1Char('0')).arg(check, 2, 10, QLatin1Char('0'));
}

// One INSERT per table with its parameters named after the columns; each Post
// writes the values set since the previous one and NULL for the others.
class RowInserter
{
public:
    // Table and column names are spliced into the SQL text, so they must be constants from this
    // program. Only the values travel as parameters.
    RowInserter(const QString &table, const QStringList &columns) : m_columns(columns)
    {
        QStringList marks;
        for (const QString &c : columns)
            marks << QLatin1Char(':') + c;
        m_query.SQL().Add(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    }

    void Text(const char *column, const QString &value)
    {
        // An empty text leaves the parameter untouched and therefore cleared, so the column
        // receives NULL and not an empty string. A zero date is handled in the same way in Date.
        if (!value.isEmpty())
            Param(column).SetAsString(value);
    }
    void Int(const char *column, qint64 value) { Param(column).SetAsInteger(value); }
    void Date(const char *column, TDateTime value)
    {
        if (!value.IsZero())
            Param(column).SetAsDateTime(value);
    }
    // Clearing after the execution is what keeps one row's values out of the next, since the same
    // prepared parameters serve every row. An optional column can then simply be skipped by the
    // caller.
    void Post()
    {
        m_query.ExecSQL();
        for (const QString &c : m_columns)
            m_query.ParamByName(c).Clear();
    }

private:
    TParam &Param(const char *column) { return m_query.ParamByName(QLatin1String(column)); }
    QStringList m_columns;
    TQueryInternal m_query;
};

// One UPDATE of the columns a writer of the school year leaves out, on the
// rows `where` finds (its parameters are set with Key); each Post writes the
// values set since the previous one and NULL for the others.
class RowUpdater
{
public:
    // The parameters used in the condition must have names that differ from the columns, or a key
    // and a new value would share one parameter. The callers prefix theirs with "k".
    RowUpdater(const QString &table, const QStringList &columns, const QString &where) : m_columns(columns)
    {
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = :") + c;
        m_query.SQL().Add(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where));
    }

    // A key keeps its value after Post, because only the listed columns are cleared there. The
    // caller must set it again for each new target row.
    void Key(const char *name, qint64 value) { m_query.ParamByName(QLatin1String(name)).SetAsInteger(value); }
    void Text(const char *column, const QString &value)
    {
        if (!value.isEmpty())
            Param(column).SetAsString(value);
    }
    void Int(const char *column, qint64 value) { Param(column).SetAsInteger(value); }
    void Date(const char *column, TDateTime value)
    {
        if (!value.IsZero())
            Param(column).SetAsDateTime(value);
    }
    // Every listed column is written at each call, so a column not set beforehand is overwritten
    // with NULL. List only columns whose full value the caller supplies.
    void Post()
    {
        m_query.ExecSQL();
        // Exactly one row must match. Zero would mean the writer's row was not found, and more
        // than one that the condition was too wide; the exception then makes the caller's
        // transaction roll back.
        if (m_query.RowsAffected() != 1)
            throw Exception(QStringLiteral("Une ligne d'élève écrite n'a pas été retrouvée."));
        for (const QString &c : m_columns)
            m_query.ParamByName(c).Clear();
    }

private:
    TParam &Param(const char *column) { return m_query.ParamByName(QLatin1String(column)); }
    QStringList m_columns;
    TQueryInternal m_query;
};

QStringList Columns(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list << QLatin1String(n);
    return list;
}

// A collection's save skips the items whose identifier could not be drawn;
// the school must not go on without them.
void RequireIds(const TDistributor &collection, const QString &what)
{
    // Meant to be called after Save, when each item should carry a positive identifier. One item
    // without it stops the build, so no later row refers to identifier 0.
    for (const TBaseObject *item : collection.Items)
        if (item->Id < 1)
            throw Exception(QStringLiteral("Un élément de la liste %1 n'a pas été enregistré.").arg(what));
}

// Works in two phases: the Plan methods only fill the vectors, then the Write methods store them
// and put the new identifiers back into the plan. The plan, the generator and the result build up
// in the members, so one object serves for one call of Build.
class SchoolBuilder
{
public:
    explicit SchoolBuilder(const SchoolFixtureOptions &options);
    SchoolFixtureResult Build();

private:
    void PlanClasses();
    void PlanPupils();
    int NewFamily();
    int SiblingFamilyFor(int pupil);
    void PlanStudies(Pupil &p);

    void WriteParameters();
    void WriteSites();
    void WriteSubjects();
    void WriteTeachers();
    void WriteClassCodesAndGrids();
    void WriteSubClasses();
    void WriteHolidays();
    void WriteCoursePeriods();
    void WriteParents();
    void WritePupils();
    void WriteStaff();
    void WriteStaffClocking();
    void WriteDuplicateFiles();
    void WriteStudy(TEcole &ecole, RowUpdater &etudes, const Pupil &p, int classIndex, TDateTime inClass,
                    TDateTime exit);

    const SchoolFixtureOptions m_options;
    // Must stay declared before m_firstDay: members are initialised in declaration order, and the
    // first day is computed from this year.
    const int m_year;
    const TDateTime m_firstDay;
    // The Sunday that closes the autumn holidays. Both the holiday rows and the day of the class
    // change derive from it, so they cannot drift apart.
    QDate m_autumnEnd;
    // The Sunday that closes the winter holidays, shared by the holiday row and the late enrolment
    // of the pupil without a matricule.
    QDate m_winterEnd;
    // A fixed seed, independent of the options. The options still shape the result, because they
    // change how many draws are made and in which order.
    Rng m_rng{0x5C0013DE40ull};
    // Counts the leaving pupils planned so far, so that successive ones take successive exit
    // dates.
    int m_leftCount = 0;
    std::vector<PlannedClass> m_classes;
    std::vector<Family> m_families;
    std::vector<Pupil> m_pupils;
    // Owns the teachers that the planned classes point to, so it must live until the sub-classes,
    // study rows and staff records have been written.
    std::unique_ptr<TProfesseurs> m_teachers;
    SchoolFixtureResult m_result;
};

// A year of zero or less means the current school year by the program's clock. FixtureKey uses the
// same function, so leaving the year out and naming the current one lead to the same key.
int YearOf(const SchoolFixtureOptions &options)
{
    return options.year > 0 ? options.year : SchoolYearOf(Clock::Today());
}

SchoolBuilder::SchoolBuilder(const SchoolFixtureOptions &options)
    : m_options(options), m_year(YearOf(options)), m_firstDay(SchoolYearStartDate(MakeDate(1, 9, m_year)))
{
    if (options.students < 0 || options.classes < 0)
        throw Exception(QStringLiteral("Le nombre d'élèves et de classes ne peut être négatif."));
    // Sub-class letters run from A to Z for each of the fifteen codes, which gives 15 * 26 = 390
    // classes at most. One more would need a character after Z.
    if (options.classes > kClassCodeCount * 26)
        throw Exception(
            QStringLiteral("Au plus %1 classes : une lettre par sous-classe.").arg(kClassCodeCount * 26));
    // Finds the first Sunday on or after 1 November. In 2025 that day is a Saturday, so the
    // holidays end on 2 November.
    QDate autumnEnd(m_year, 11, 1);
    while (autumnEnd.dayOfWeek() != Qt::Sunday)
        autumnEnd = autumnEnd.addDays(1);
    m_autumnEnd = autumnEnd;
    const QDate christmas(m_year, 12, 25);
    // Goes back to the Monday of Christmas week and then forward 13 days to the second Sunday. In
    // 2025 Christmas is a Thursday (4), so the shift is 1 - 4 + 13 = 10 days, to 4 January 2026.
    m_winterEnd = christmas.addDays(1 - christmas.dayOfWeek() + 13);
    m_result.year = m_year;
    m_result.secondarySite = kSecondarySite;
    m_result.fundamentalSite = kFundamentalSite;
}

// Leaves m_classes in its final order with all quotas set. Pupils, teachers and the result's class
// list are later matched to it by index, so nothing may reorder it afterwards.
void SchoolBuilder::PlanClasses()
{
    auto add = [this](const ClassDef *def, QChar subClass, int weight) {
        PlannedClass c;
        c.def = def;
        c.subClass = subClass;
        c.site = def->section == Section::Secondary ? kSecondarySite : kFundamentalSite;
        c.weight = weight;
        m_classes.push_back(c);
    };
    if (m_options.classes == 0) {
        for (const SmallClass &s : kSmallSchool)
            add(FindClassDef(U(s.code)), QChar(s.subClass), s.pupils);
    } else {
        // One full round over the fifteen codes is made before the next letter begins. Index 16,
        // for example, takes code 16 % 15 = 1, which is P2, with letter 16 / 15 = 1, which is B.
        // Nursery classes come last in each round, so a school of twelve classes has none.
        for (int i = 0; i < m_options.classes; ++i) {
            const ClassDef *def = FindClassDef(U(kScaledOrder[i % kClassCodeCount]));
            add(def, QChar(u'A' + i / kClassCodeCount), def->section == Section::Nursery ? 4 : 5);
        }
        // Brings the classes back from the handing-out order to the school's order. Comparing the
        // pointers is well defined because they all point into kClassDefs.
        std::stable_sort(m_classes.begin(), m_classes.end(),
                         [](const PlannedClass &a, const PlannedClass &b) {
                             return a.def != b.def ? a.def < b.def : a.subClass < b.subClass;
                         });
    }
    // The pupils are shared by the weights, the remainder to the largest fractions.
    int total = 0;
    for (const PlannedClass &c : m_classes)
        total += c.weight;
    int given = 0;
    std::vector<std::pair<qint64, int>> rest;
    for (int i = 0; i < static_cast<int>(m_classes.size()); ++i) {
        // The product is taken in 64 bits so that a large number of pupils cannot overflow it. The
        // total is above zero here, as there is at least one class and every weight is positive.
        const qint64 share = qint64(m_options.students) * m_classes[i].weight;
        m_classes[i].quota = static_cast<int>(share / total);
        given += m_classes[i].quota;
        rest.push_back({share % total, i});
    }
    // The sort is stable so that equal remainders keep the class order and the result stays
    // reproducible. With 10 pupils for P1, P2 and P3 at weight 5, each share is 50 / 15 = 3 with
    // remainder 5; the tenth pupil goes to P1, which ends with 4.
    std::stable_sort(rest.begin(), rest.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    // Fewer pupils are left over than there are classes, so the index stays inside the list and no
    // class receives more than one extra pupil.
    for (int i = 0; given < m_options.students; ++i, ++given)
        ++m_classes[rest[i].second].quota;
}

// Appends a family and returns its index. Appending may move the vector, so a reference to a
// family taken before the call must not be used after it.
int SchoolBuilder::NewFamily()
{
    Family f;
    f.surname = m_rng.Pick(kSurnames);
    f.street = m_rng.Pick(kStreets);
    f.number = QString::number(1 + m_rng.Below(180));
    const Locality &where = kLocalities[m_rng.Below(static_cast<int>(std::size(kLocalities)))];
    f.postalCode = U(where.postalCode);
    f.locality = U(where.name);
    // The digits come from chained calls, which are evaluated from left to right, so the draws
    // keep a fixed order. A family without a home phone uses only the one draw of the test.
    if (m_rng.Percent(40))
        f.homePhone = QStringLiteral("081/%1.%2.%3")
                          .arg(10 + m_rng.Below(90))
                          .arg(10 + m_rng.Below(90))
                          .arg(10 + m_rng.Below(90));
    const bool both = m_rng.Percent(80);
    // The second draw takes place only when the first one did not give both parents. The outcome
    // is about 80% both parents, 15% the mother alone and 5% the father alone, so at least one
    // guardian is added.
    const bool mother = both || m_rng.Percent(75);
    auto guardian = [this](const QString &nom, const QString &prenom, bool woman) {
        Guardian g;
        g.nom = nom;
        g.prenom = prenom;
        g.qualite = woman ? QStringLiteral("Mère") : QStringLiteral("Père");
        g.civilite = woman ? 2 : 1;
        g.gsm = QStringLiteral("04%1/%2.%3.%4")
                    .arg(70 + m_rng.Below(30))
                    .arg(10 + m_rng.Below(90))
                    .arg(10 + m_rng.Below(90))
                    .arg(10 + m_rng.Below(90));
        g.mail = Slug(prenom) + QLatin1Char('.') + Slug(nom) + QStringLiteral("@courriel.example");
        return g;
    };
    if (mother) {
        // Drawn one by one: the order of a call's arguments is the compiler's.
        const QString prenom = m_rng.Pick(kWomen);
        // Six mothers in ten receive a freshly drawn surname and the others the family's. The
        // children are written under the family's surname in either case.
        const QString nom = m_rng.Percent(60) ? m_rng.Pick(kSurnames) : f.surname;
        f.guardians.push_back(guardian(nom, prenom, true));
    }
    if (both || !mother)
        f.guardians.push_back(guardian(f.surname, m_rng.Pick(kMen), false));
    m_families.push_back(std::move(f));
    return static_cast<int>(m_families.size()) - 1;
}

// Now and then a pupil is the brother or sister of one in another year.
int SchoolBuilder::SiblingFamilyFor(int pupil)
{
    // Only pupils at index 12, 25, 38 and so on are candidates, about one in thirteen. The others
    // get -1, which tells PlanPupils to create a family.
    if (pupil % 13 != 12)
        return -1;
    const ClassDef *own = m_classes[m_pupils[pupil].classIndex].def;
    // Searches from the nearest pupil backwards, at most 200 places, which bounds the work in a
    // large school. The chosen pupil must have no role, sit at another level number and belong to
    // a family with fewer than three children. Level numbers are compared across sections, so M1
    // and P1 do not match.
    for (int i = pupil - 1; i >= 0 && i >= pupil - 200; --i) {
        const Pupil &other = m_pupils[i];
        if (other.role == Role::None && m_classes[other.classIndex].def->level != own->level &&
            m_classes[other.classIndex].def != own && m_families[other.family].children < 3)
            return other.family;
    }
    return -1;
}

void SchoolBuilder::PlanPupils()
{
    // Compares code, sub-class letter and rank with the table of particular seats. The first match
    // wins, and a pupil without a seat gets Role::None.
    auto seat = [this](const Pupil &p) -> Role {
        const PlannedClass &c = m_classes[p.classIndex];
        for (const RoleSeat &s : kRoleSeats)
            if (U(s.code) == U(c.def->code) && c.subClass == QChar(s.subClass) && s.rank == p.rank)
                return s.role;
        return Role::None;
    };
    // Created at the first Sibling seat that is met and then reused by the others, whichever class
    // comes first.
    int siblingFamily = -1;
    for (int ci = 0; ci < static_cast<int>(m_classes.size()); ++ci) {
        for (int rank = 0; rank < m_classes[ci].quota; ++rank) {
            Pupil p;
            p.classIndex = ci;
            p.rank = rank;
            p.role = seat(p);
            m_pupils.push_back(p);
            // This reference holds only until the next push_back on m_pupils. The calls below may
            // extend m_families but not m_pupils, so it stays valid to the end of the iteration.
            Pupil &q = m_pupils.back();
            const int index = static_cast<int>(m_pupils.size()) - 1;
            if (q.role == Role::Sibling) {
                if (siblingFamily < 0)
                    siblingFamily = NewFamily();
                q.family = siblingFamily;
            } else {
                const int sibling = q.role == Role::None ? SiblingFamilyFor(index) : -1;
                q.family = sibling >= 0 ? sibling : NewFamily();
            }
            ++m_families[q.family].children;
            // Must come after the family has been assigned, because the birthplace may be taken
            // from the family's locality.
            PlanStudies(q);
        }
    }
}

void SchoolBuilder::PlanStudies(Pupil &p)
{
    const ClassDef &def = *m_classes[p.classIndex].def;
    const bool girl = m_rng.Percent(50);
    p.sex = girl ? QStringLiteral("F") : QStringLiteral("M");
    p.prenom = girl ? m_rng.Pick(kGirls) : m_rng.Pick(kBoys);

    int late = 0;
    // The 5% draw for two years late happens only when the 15% draw failed and the level is 4 or
    // lower. Levels 5 and 6 are thus at most one year late.
    if (def.section == Section::Secondary)
        late = m_rng.Percent(15) ? 1 : (def.level <= 4 && m_rng.Percent(5) ? 2 : 0);
    else if (def.section == Section::Primary)
        late = m_rng.Percent(6) ? 1 : 0;
    // For school year 2025, a 3G pupil on time is born in 2025 - 14 = 2011, and one a year late in
    // 2010. The adult uses a fixed 2 in place of the drawn delay: 2025 - 17 - 2 = 2006.
    const int birthYear = m_year - AgeOnTime(def) - (p.role == Role::Adult ? 2 : late);
    // The adult was born before August: 19 years old when the year begins.
    const int span = p.role == Role::Adult ? 212 : QDate(birthYear, 1, 1).daysInYear();
    // The offset runs from 0 to span - 1. With 212 the last possible day is 31 July in an ordinary
    // year and 30 July in a leap year; with the length of the year it is 31 December.
    p.birth = QDate(birthYear, 1, 1).addDays(m_rng.Below(span));

    const Family &family = m_families[p.family];
    // One draw decides the origin in bands: 0 to 5 Lille, 6 to 9 Casablanca, 10 to 59 Namur, and
    // 60 to 99 the family's own locality.
    const int origin = m_rng.Below(100);
    if (origin < 6) {
        p.birthPlace = QStringLiteral("Lille");
        p.birthCountry = QStringLiteral("FR");
    } else if (origin < 10) {
        p.birthPlace = QStringLiteral("Casablanca");
        p.birthCountry = QStringLiteral("MA");
    } else {
        p.birthPlace = origin < 60 ? QStringLiteral("Namur") : family.locality;
        p.birthCountry = QStringLiteral("BE");
    }
    // The extra draw is made only for pupils born abroad, and half of them keep the nationality of
    // the country of birth. Everyone else is Belgian.
    p.nationality =
        p.birthCountry != QLatin1String("BE") && m_rng.Percent(50) ? p.birthCountry : QStringLiteral("BE");
    if (def.section == Section::Secondary && def.level >= 3 && m_rng.Percent(70))
        p.phone = QStringLiteral("04%1/%2.%3.%4")
                      .arg(70 + m_rng.Below(30))
                      .arg(10 + m_rng.Below(90))
                      .arg(10 + m_rng.Below(90))
                      .arg(10 + m_rng.Below(90));

    // A class with a single grid still uses one draw here and gets index 0. The index stays valid
    // for the old class of a changer as well, since both classes share the same definition.
    p.grid = m_rng.Below(GridCount(def));
    const int belief = m_rng.Below(100);
    // The cut points give 45, 35, 15, 3 and 2 percent. The five letters are the link codes that
    // WriteSubjects gives to the matching philosophical courses, so both places must change
    // together.
    p.religion = belief < 45   ? QStringLiteral("C")
                 : belief < 80 ? QStringLiteral("M")
                 : belief < 95 ? QStringLiteral("I")
                 : belief < 98 ? QStringLiteral("O")
                               : QStringLiteral("P");
    if (def.section == Section::Secondary || (def.section == Section::Primary && def.level >= 5)) {
        const int lang = m_rng.Below(100);
        // The letters N, A and D equal the link codes of the modern languages in WriteSubjects.
        // The second language, from the third secondary year on, is N after A and A after the
        // others, so it differs from the first.
        p.langue = lang < 60 ? QStringLiteral("N") : lang < 95 ? QStringLiteral("A") : QStringLiteral("D");
        if (def.section == Section::Secondary && def.level >= 3)
            p.langue2 = p.langue == QLatin1String("A") ? QStringLiteral("N") : QStringLiteral("A");
    }

    p.inscription = m_firstDay;
    switch (p.role) {
    case Role::Left: {
        // On a Friday in October, January and March.
        static const int kExit[][2] = {{10, 18}, {1, 24}, {3, 28}};
        // Successive leaving pupils take successive rows, starting again after three. In 2025 the
        // first date, 18 October, is a Saturday, so that pupil leaves on Friday 17 October. Months
        // before September belong to the following calendar year.
        const int *md = kExit[m_leftCount++ % 3];
        p.exit = Day(FridayOnOrBefore(QDate(md[0] >= 9 ? m_year : m_year + 1, md[0], md[1])));
        break;
    }
    case Role::Changer: {
        // From sub-class A of the same code, on the Monday after the autumn holidays.
        const PlannedClass &now = m_classes[p.classIndex];
        // If no sub-class A of the same code exists, oldClass stays -1 and the pupil is written
        // with a single study row. Build then reports no class changer.
        for (int i = 0; i < static_cast<int>(m_classes.size()); ++i)
            if (m_classes[i].def == now.def && m_classes[i].subClass == QLatin1String("A"))
                p.oldClass = i;
        // For 2025 the holidays end on Sunday 2 November, so the first day in the new class is
        // Monday 3 November.
        p.changeDay = Day(m_autumnEnd.addDays(1));
        break;
    }
    case Role::NoMatricule:
        // Enrols this pupil in January, when lessons start again after the winter holidays. The
        // later enrolment date also becomes the start in the class, and WritePupils leaves the
        // matricule empty for this role.
        p.inscription = Day(m_winterEnd.addDays(1));
        break;
    default:
        break;
    }
}

void SchoolBuilder::WriteParameters()
{
    const std::pair<const char *, QString> values[] = {
        {"ANNEE", QString::number(m_year)},
        {"NOM_ECOLE", QStringLiteral("Institut des Deux Rives")},
        {"NOM_OFFIC", QStringLiteral("Institut des Deux Rives (école de démonstration)")},
        {"ADRS_ECOLE", QStringLiteral("Rue des Deux Rives")},
        {"NUM_ECOLE", QStringLiteral("12")},
        {"CP_ECOLE", QStringLiteral("5000")},
        {"LOCA_ECOLE", QStringLiteral("Namur")},
        {"TEL_ECOLE", QStringLiteral("081/12.34.56")},
        {"DIR_NOM", QStringLiteral("Verhaegen")},
        {"DIR_PRENOM", QStringLiteral("Claire")},
        {"DIR_FONCT", QStringLiteral("Directrice")},
        {"FASE", QStringLiteral("9999")},
    };
    // A rollback alone does not undo what the data module holds in memory, so
    // BuildSchoolInOneTransaction reloads the parameters after a failure.
    for (const auto &[code, value] : values)
        DataModule1->SetParameter(QLatin1String(code), value);
}

// The two codes are the ones PlanClasses gives to its classes, which ties each class to one of
// these sites.
void SchoolBuilder::WriteSites()
{
    TImplantations sites;
    auto add = [&sites](const QString &code, const QString &shortLabel, const QString &longLabel,
                        const QString &address, const QString &postalCode, const QString &locality,
                        const QString &phone, int title, const QString &nom, const QString &prenom,
                        const QString &function, bool fundamental) {
        auto *s = new TImplantation;
        s->CODE_IMPLANTATION = code;
        s->LIBELLE_COURT = shortLabel;
        s->LIBELLE_LONG = longLabel;
        s->ADRESSE = address;
        s->CODE_POSTAL = postalCode;
        s->LOCALITE = locality;
        s->TELEPHONE = phone;
        s->DIRECTION_CIVILITE = title;
        s->DIRECTION_NOM = nom;
        s->DIRECTION_PRENOM = prenom;
        s->DIRECTION_FONCTION = function;
        s->FLG_FONDAMENTAL = fundamental;
        sites.Add(s);
        return s;
    };
    TImplantation *secondary =
        add(kSecondarySite, QStringLiteral("Centre"), QStringLiteral("Institut des Deux Rives - secondaire"),
            QStringLiteral("Rue des Deux Rives 12"), QStringLiteral("5000"), QStringLiteral("Namur"),
            QStringLiteral("081/12.34.56"), 2, QStringLiteral("Verhaegen"), QStringLiteral("Claire"),
            QStringLiteral("Directrice"), false);
    TImplantation *fundamental =
        add(kFundamentalSite, QStringLiteral("Les Tilleuls"),
            QStringLiteral("Institut des Deux Rives - fondamental"), QStringLiteral("Rue des Tilleuls 3"),
            QStringLiteral("5100"), QStringLiteral("Jambes"), QStringLiteral("081/65.43.21"), 1,
            QStringLiteral("Hennaux"), QStringLiteral("Marc"), QStringLiteral("Directeur"), true);
    sites.Save();
    RequireIds(sites, QStringLiteral("IMPLANTATION"));
    // Identifiers exist only after Save, so they are read here while the collection is still
    // alive. The order is the secondary site first, then the fundamental one.
    m_result.siteIds = {secondary->Id, fundamental->Id};
}

void SchoolBuilder::WriteSubjects()
{
    struct SubjectDef
    {
        const char16_t *label;
        const char16_t *shortLabel;
        int type;
        const char16_t *link;
        int subType;
        bool fundamental;
    };
    // The result's subject identifiers follow this order, so inserting a row shifts the position
    // of all later ones. Some labels appear twice, once for each teaching level, and the last
    // field tells them apart.
    static const SubjectDef kSubjects[] = {
        {u"Français", u"FR", 0, u"", 0, false},
        {u"Mathématique", u"MATH", 0, u"", 0, false},
        {u"Histoire", u"HIST", 0, u"", 0, false},
        {u"Géographie", u"GEO", 0, u"", 0, false},
        {u"Sciences", u"SC", 0, u"", 0, false},
        {u"Physique", u"PHYS", 0, u"", 0, false},
        {u"Chimie", u"CHIM", 0, u"", 0, false},
        {u"Biologie", u"BIO", 0, u"", 0, false},
        {u"Latin", u"LAT", 0, u"", 0, false},
        {u"Éducation physique", u"EDP", 0, u"", 0, false},
        {u"Éducation artistique", u"ART", 0, u"", 0, false},
        {u"Informatique", u"INFO", 0, u"", 0, false},
        {u"Cours philosophiques", u"PHILO", 1, u"", 0, false},
        {u"Religion catholique", u"REL C", 1, u"C", 0, false},
        {u"Morale non confessionnelle", u"MOR", 1, u"M", 0, false},
        {u"Religion islamique", u"REL I", 1, u"I", 0, false},
        {u"Religion orthodoxe", u"REL O", 1, u"O", 0, false},
        {u"Religion protestante", u"REL P", 1, u"P", 0, false},
        {u"Langue moderne I", u"LM1", 2, u"", 1, false},
        {u"Néerlandais", u"NL", 2, u"N", 1, false},
        {u"Anglais", u"ANG", 2, u"A", 1, false},
        {u"Allemand", u"ALL", 2, u"D", 1, false},
        {u"Français", u"FR", 8, u"", 0, true},
        {u"Mathématiques", u"MATH", 9, u"", 0, true},
        {u"Éveil - formation historique et géographique", u"EVEIL HG", 7, u"", 0, true},
        {u"Éveil - initiation scientifique", u"EVEIL SC", 13, u"", 0, true},
        {u"Éducation physique", u"EDP", 0, u"", 0, true},
        {u"Psychomotricité", u"PSYMOT", 0, u"", 0, true},
        {u"Néerlandais", u"NL", 0, u"", 0, true},
    };
    TMatieres subjects;
    std::vector<TMatiere *> added;
    for (const SubjectDef &d : kSubjects) {
        auto *m = new TMatiere;
        m->LIBELLE_OFFICIEL = U(d.label);
        m->LIBELLE_COURT = U(d.shortLabel);
        m->TYPE_MATIERE = d.type;
        m->CODE_LIEN = U(d.link);
        m->TYPE_SOUSMATIERE = d.subType;
        m->FLG_FONDAMENTAL = d.fundamental;
        added.push_back(subjects.Add(m));
    }
    subjects.Save();
    RequireIds(subjects, QStringLiteral("MATIERES"));
    // The pointers returned by Add are kept so that the identifiers can be listed in table order,
    // whatever order the collection uses after its save.
    for (const TMatiere *m : added)
        m_result.subjectIds << m->Id;
}

// Draws the teachers in three groups: one titular per class in class order, then the subject
// teachers, then a retired one. A single Save gives them all their identifiers, which the later
// steps read through the planned classes and the result.
void SchoolBuilder::WriteTeachers()
{
    m_teachers = std::make_unique<TProfesseurs>();
    QSet<QString> names;
    QSet<QString> logins;
    auto add = [&](bool fundamental, bool obsolete) {
        auto *t = new TProfesseur;
        const bool woman = m_rng.Percent(fundamental ? 80 : 55);
        // Draws again until the full name is new, since two teachers may not share one. There are
        // 64 * 20 = 1280 names per sex and at most 390 + 97 + 1 = 488 teachers, so a free name can
        // be found.
        do {
            t->NOM = m_rng.Pick(kSurnames);
            t->PRENOM = woman ? m_rng.Pick(kWomen) : m_rng.Pick(kMen);
        } while (names.contains(t->NOM + QLatin1Char('|') + t->PRENOM));
        names.insert(t->NOM + QLatin1Char('|') + t->PRENOM);
        t->SetCodeTitre(woman ? 2 : 1);
        // Takes the first letter and the surname, then a number from 2 upwards on a clash. Sophie
        // De Smet gets "sdesmet", and a Sandrine De Smet after her gets "sdesmet2".
        QString login = Slug(t->PRENOM).left(1) + Slug(t->NOM);
        for (int n = 2; logins.contains(login); ++n)
            login = Slug(t->PRENOM).left(1) + Slug(t->NOM) + QString::number(n);
        logins.insert(login);
        t->CODE_LOGIN = login;
        t->FLG_FONDAMENTAL = fundamental;
        t->OBSOLETE = obsolete;
        return m_teachers->Add(t);
    };
    std::vector<TProfesseur *> order;
    for (PlannedClass &c : m_classes) {
        c.titular = add(c.def->section != Section::Secondary, false);
        order.push_back(c.titular);
    }
    // Subject teachers, one of whom co-titles each first-year class.
    const int specialists = std::max(6, static_cast<int>(m_classes.size()) / 4);
    std::vector<TProfesseur *> secondary;
    for (int i = 0; i < specialists; ++i) {
        order.push_back(add(i % 3 == 0, false));
        if (i % 3 != 0)
            secondary.push_back(order.back());
    }
    int next = 0;
    // Co-titulars are given out in turn, starting again at the first secondary teacher once the
    // list is used up.
    for (PlannedClass &c : m_classes)
        if (c.def->section == Section::Secondary && c.def->level == 1)
            c.cotitular = secondary[next++ % secondary.size()];
    TProfesseur *retired = add(false, true);
    m_teachers->Save();
    RequireIds(*m_teachers, QStringLiteral("PROFESSEUR"));
    // The retired teacher is left out of this list and reported separately. Consequently the entry
    // at index i is the titular of class i for as long as i is below the number of classes.
    for (const TProfesseur *t : order)
        m_result.teacherIds << t->Id;
    m_result.obsoleteTeacherId = retired->Id;
}

// The class codes and grids are the school's, not the year's: all fifteen
// codes exist whichever of them the year uses.
void SchoolBuilder::WriteClassCodesAndGrids()
{
    TQuery &classes = DataModule1->TBLCLASSE;
    TQuery &grids = DataModule1->TBLGRILLE;
    // These two datasets belong to the data module and are shared with the rest of the program.
    // Their open state is remembered so that the end of the method can leave them as it found
    // them.
    const bool classesOpen = classes.Active();
    const bool gridsOpen = grids.Active();
    classes.Open();
    grids.Open();
    for (const ClassDef &d : kClassDefs) {
        // The class code is posted before its grids, whose rows carry that same code.
        classes.Append();
        classes.FieldByName(QStringLiteral("CLASSE_CODE")).SetAsString(U(d.code));
        classes.FieldByName(QStringLiteral("DEGRE")).SetAsString(Degre(d));
        classes.FieldByName(QStringLiteral("ANNEE")).SetAsString(AnneeEtude(d));
        classes.FieldByName(QStringLiteral("NIVEAU")).SetAsString(QString::number(d.level));
        classes.FieldByName(QStringLiteral("TYPE_ENSEIGNEMENT")).SetAsInteger(TypeEnseignement(d));
        classes.Post();
        for (int g = 0; g < GridCount(d); ++g) {
            grids.Append();
            grids.FieldByName(QStringLiteral("CLASSE_CODE")).SetAsString(U(d.code));
            grids.FieldByName(QStringLiteral("GRILLE_CODE")).SetAsString(U(d.grids[g].code));
            grids.FieldByName(QStringLiteral("DESCRIPTIF")).SetAsString(U(d.grids[g].descriptif));
            grids.FieldByName(QStringLiteral("LIBELLE_OFFICIEL")).SetAsString(U(d.grids[g].official));
            grids.Post();
        }
    }
    if (!classesOpen)
        classes.Close();
    if (!gridsOpen)
        grids.Close();
}

// Needs WriteTeachers to have run: the collection receives the saved teachers, and each class
// points to its titular and perhaps its co-titular among them.
void SchoolBuilder::WriteSubClasses()
{
    TSousClasses subClasses(m_year, m_teachers.get());
    for (const PlannedClass &c : m_classes) {
        auto *s = new TSousClasse;
        s->CLASSE_CODE = U(c.def->code);
        s->SOUS_CLASSE = c.subClass;
        s->IMPLANTATION = c.site;
        s->TITULAIRE = c.titular;
        s->COTITULAIRE = c.cotitular;
        // Nursery classes have lessons on Wednesday afternoon.
        s->FLG_COURS_MERCRE_PM = c.def->section == Section::Nursery;
        subClasses.Add(s);
    }
    subClasses.Save();
}

void SchoolBuilder::WriteHolidays()
{
    // Easter falls in the second calendar year of the school year, hence the added one. Carnival
    // and the Easter and Whit Mondays are counted from it.
    const QDate easter = EasterSunday(m_year + 1);
    const QDate christmas(m_year, 12, 25);
    const QDate winterStart = christmas.addDays(1 - christmas.dayOfWeek());
    // The 48th day before Easter is a Monday. For school year 2025 Easter is 5 April 2026, so this
    // is 16 February, and the two-week holiday built around it below runs from 9 to 22 February.
    const QDate carnivalMonday = easter.addDays(-48);
    // Looks for the last Monday on or before 30 April. In 2026 the 30th is a Thursday, so the
    // holiday starts on 27 April and ends 13 days later, on Sunday 10 May.
    QDate springStart(m_year + 1, 4, 30);
    while (springStart.dayOfWeek() != Qt::Monday)
        springStart = springStart.addDays(-1);
    struct Holiday
    {
        const char16_t *label;
        QDate first;
        QDate last; // invalid for a single day
        int level;
    };
    // The offsets rest on known weekdays. The autumn end is a Sunday, so 13 days earlier is a
    // Monday and 19 days later a Friday; in 2025 these are 20 October and 21 November. Whit Monday
    // is 50 days after Easter Sunday.
    const Holiday holidays[] = {
        {u"Fête de la Fédération Wallonie-Bruxelles", QDate(m_year, 9, 27), QDate(), kCongeTousNiveaux},
        {u"Congé d'automne (Toussaint)", m_autumnEnd.addDays(-13), m_autumnEnd, kCongeTousNiveaux},
        {u"Journée pédagogique", m_autumnEnd.addDays(19), QDate(), kCongeFondamental},
        {u"Vacances d'hiver (Noël)", winterStart, m_winterEnd, kCongeTousNiveaux},
        {u"Congé de détente (Carnaval)", carnivalMonday.addDays(-7), carnivalMonday.addDays(6),
         kCongeTousNiveaux},
        {u"Lundi de Pâques", easter.addDays(1), QDate(), kCongeTousNiveaux},
        {u"Vacances de printemps (Pâques)", springStart, springStart.addDays(13), kCongeTousNiveaux},
        {u"Lundi de Pentecôte", easter.addDays(50), QDate(), kCongeTousNiveaux},
    };
    TConges conges(m_year);
    for (const Holiday &h : holidays) {
        auto *c = new TConge;
        c->LIBELLE = U(h.label);
        c->DATE_DEBUT = Day(h.first);
        // A holiday of one day is stored with a zero end date, not with the first day repeated.
        c->DATE_FIN = h.last.isValid() ? Day(h.last) : TDateTime();
        c->TYPE_ENSEIGNEMENT_CONCERNE = h.level;
        conges.Add(c);
    }
    conges.Save();
    RequireIds(conges, QStringLiteral("CONGES"));
}

// The course periods have no writer of their own: the program only changes
// the hours of existing rows.
void SchoolBuilder::WriteCoursePeriods()
{
    static const char *const kStarts[] = {"08:25", "09:15", "10:20", "11:10", "12:00",
                                          "12:50", "13:40", "14:30", "15:20"};
    RowInserter periods(QStringLiteral("PERIODE_COURS"), Columns({"PERIODE", "HEURE"}));
    for (int i = 0; i < static_cast<int>(std::size(kStarts)); ++i) {
        // The period number is the position in the list plus one, so the hours must stay in the
        // order of the day.
        periods.Int("PERIODE", i + 1);
        periods.Text("HEURE", QLatin1String(kStarts[i]));
        periods.Post();
    }
}

// Creates one login account per guardian and writes its identifier back into the plan. WritePupils
// depends on this when it links the pupils to their parents.
void SchoolBuilder::WriteParents()
{
    TParents accounts;
    // Must be taken before the first Add. It marks where the new accounts begin if the collection
    // already holds others, since the check for an empty school looks at pupils only.
    const int existing = accounts.Count();
    int number = 0;
    for (Family &f : m_families) {
        for (int g = 0; g < static_cast<int>(f.guardians.size()); ++g) {
            const Guardian &guardian = f.guardians[g];
            auto *a = new TParent;
            // The running number covers all the families, so logins differ even when names are
            // equal: a Sophie Dubois who is the third account gets "sdubois3".
            a->CODE_LOGIN = Slug(guardian.prenom).left(1) + Slug(guardian.nom) + QString::number(++number);
            a->NOM = guardian.nom;
            a->PRENOM = guardian.prenom;
            a->TYPE_CIVILITE = guardian.civilite;
            a->FLG_STATUT = true;
            a->FLG_RESP2 = g == 1;
            accounts.Add(a);
        }
    }
    accounts.Save();
    RequireIds(accounts, QStringLiteral("PARENT"));
    // Matches accounts to guardians by position alone. This loop must therefore visit families and
    // guardians in exactly the order in which the first loop added them.
    int index = existing;
    for (Family &f : m_families)
        for (Guardian &guardian : f.guardians)
            guardian.accountId = accounts.GetItem(index++)->Id;
}

// Writes one study row in two steps: the school year's own writer inserts it, then an update sets
// the columns that writer does not take. The class is passed separately from the pupil because a
// changer has one row for the old class and one for the new.
void SchoolBuilder::WriteStudy(TEcole &ecole, RowUpdater &etudes, const Pupil &p, int classIndex,
                               TDateTime inClass, TDateTime exit)
{
    const PlannedClass &c = m_classes[classIndex];
    ecole.SaveEtudeEleve(p.id, U(c.def->code), U(c.def->grids[p.grid].code), p.inscription, c.subClass, p.religion,
                         p.langue, c.site, p.langue2, QString(), QString(), false, c.titular->Id);
    // The row just written is the pupil's only open one.
    etudes.Key("kEleve", p.id);
    // The update searches for a row of this pupil and year without an exit date. Setting the exit
    // date in this same update closes the row, so a following call for the same pupil finds only
    // its own new one.
    etudes.Key("kAnnee", m_year);
    etudes.Date("DATE_INS_CLASSE", inClass);
    etudes.Date("DATE_SORTIE", exit);
    etudes.Text("CODE_INTEXT", p.role == Role::Boarder ? QStringLiteral("I") : QStringLiteral("E"));
    // All five columns of the updater are given at each call. An exit date of zero is skipped and
    // so stays NULL, which keeps the row open.
    etudes.Int("FLG_FONDAMENTAL", c.def->section == Section::Secondary ? 0 : 1);
    // A fixed time, not the server's: the same options give the same school.
    etudes.Date("DATE_MAJ", exit.IsZero() ? inClass : exit);
    etudes.Post();
}

// Through the school year's writers (identity, address, study rows); the
// columns they leave out follow as updates of the rows they wrote.
void SchoolBuilder::WritePupils()
{
    TEcole ecole(QStringLiteral("0"), m_year, QString(), false, TDateTime(), std::nullopt, false);
    RowUpdater eleves(QStringLiteral("ELEVES"), Columns({"CTI_ID", "TELEPHONE"}), QStringLiteral("ELEVE_ID = :kEleve"));
    // The condition on the exit date is what tells a changer's two rows apart, so WriteStudy must
    // finish one row before the next is inserted.
    RowUpdater etudes(QStringLiteral("ETUDES"),
                      Columns({"DATE_INS_CLASSE", "DATE_SORTIE", "CODE_INTEXT", "FLG_FONDAMENTAL", "DATE_MAJ"}),
                      QStringLiteral("ELEVE_ID = :kEleve AND ANNEE_SCOLAIRE = :kAnnee AND DATE_SORTIE IS NULL"));
    RowUpdater adresse(QStringLiteral("ADRESSE"), Columns({"TEL_GSM",
                                                           "TEL_SMS",
                                                           "MAIL",
                                                           "FLG_RESPONSABLE1_MAIL",
                                                           "RESPONSABLE2_NOM",
                                                           "RESPONSABLE2_PRENOM",
                                                           "RESPONSABLE2_QUALITE",
                                                           "RESPONSABLE2_CIVILITE",
                                                           "RESPONSABLE2_TELEPHONE1",
                                                           "RESPONSABLE2_MAIL",
                                                           "FLG_RESPONSABLE2_MAIL"}),
                       QStringLiteral("ELEVE_ID = :kEleve"));
    RowInserter info(QStringLiteral("INFO_ELEVE"),
                     Columns({"ELEVE_ID", "FLG_SORTIE_AUTO", "COURRIER_RESPONSABLE", "MAIL_ELEVE"}));
    TParentsEleves links;

    // Starts at 1 and feeds the national number, the matricule, CTI_ID and the pupil's mail
    // address, so they all follow the order of planning. The first pupil gets matricule 100001
    // and, for 2025, CTI_ID "250001".
    int serial = 0;
    for (Pupil &p : m_pupils) {
        const PlannedClass &c = m_classes[p.classIndex];
        const Family &f = m_families[p.family];
        ++serial;
        // The returned id goes into the plan at once, since the study, address, info and parent
        // link rows below all carry it.
        p.id = ecole.SaveEleve(-1, f.surname, p.prenom, p.sex, p.birthPlace, p.birthCountry, Day(p.birth),
                               p.nationality, NationalNumber(p.birth, p.sex == QLatin1String("M"), serial),
                               p.role != Role::NoMatricule ? QString::number(100000 + serial) : QString());
        if (p.id < 1)
            throw Exception(QStringLiteral("Le compteur ELEVES n'a pas pu être tiré."));
        eleves.Key("kEleve", p.id);
        eleves.Text("CTI_ID", QStringLiteral("%1%2")
                                  .arg(m_year % 100, 2, 10, QLatin1Char('0'))
                                  .arg(serial, 4, 10, QLatin1Char('0')));
        eleves.Text("TELEPHONE", p.phone);
        eleves.Post();

        if (p.oldClass >= 0) {
            // The old row ends the day before the new one starts: with a change on 3 November, it
            // closes on 2 November. It has to be written first, because two open rows at the same
            // time would make the update match both.
            WriteStudy(ecole, etudes, p, p.oldClass, p.inscription, p.changeDay - 1);
            WriteStudy(ecole, etudes, p, p.classIndex, p.changeDay, TDateTime());
        } else {
            WriteStudy(ecole, etudes, p, p.classIndex, p.inscription, p.exit);
        }

        // SaveAdresse takes the first guardian only. The second one and the contact details follow
        // through the updater, which needs the address row to exist already.
        const Guardian &first = f.guardians.front();
        ecole.SaveAdresse(p.id, f.street, f.number, f.postalCode, f.locality, f.homePhone, QString(), first.nom,
                          first.prenom, QStringLiteral("BE"), first.qualite, QString(),
                          static_cast<std::uint8_t>(first.civilite));
        adresse.Key("kEleve", p.id);
        adresse.Text("TEL_GSM", first.gsm);
        adresse.Text("TEL_SMS", first.gsm);
        adresse.Text("MAIL", first.mail);
        adresse.Int("FLG_RESPONSABLE1_MAIL", 1);
        // With a single guardian, nothing is set for the second and those columns become NULL.
        if (f.guardians.size() > 1) {
            const Guardian &second = f.guardians[1];
            adresse.Text("RESPONSABLE2_NOM", second.nom);
            adresse.Text("RESPONSABLE2_PRENOM", second.prenom);
            adresse.Text("RESPONSABLE2_QUALITE", second.qualite);
            adresse.Int("RESPONSABLE2_CIVILITE", second.civilite);
            adresse.Text("RESPONSABLE2_TELEPHONE1", second.gsm);
            adresse.Text("RESPONSABLE2_MAIL", second.mail);
            adresse.Int("FLG_RESPONSABLE2_MAIL", 1);
        }
        adresse.Post();

        const bool secondary = c.def->section == Section::Secondary;
        info.Int("ELEVE_ID", p.id);
        info.Text("COURRIER_RESPONSABLE", QStringLiteral("1"));
        // Set for the last two secondary years and for the adult. All other pupils keep NULL in
        // this column.
        if (secondary && (c.def->level >= 5 || p.role == Role::Adult))
            info.Text("FLG_SORTIE_AUTO", QStringLiteral("1"));
        if (secondary)
            info.Text("MAIL_ELEVE", Slug(p.prenom) + QLatin1Char('.') + Slug(f.surname) +
                                        QString::number(serial) +
                                        QStringLiteral("@eleves.deuxrives.example"));
        info.Post();

        for (int g = 0; g < static_cast<int>(f.guardians.size()); ++g) {
            auto *link = new TParentEleve;
            link->ELEVE_ID = p.id;
            link->PARENT_ID = f.guardians[g].accountId;
            link->FLG_STATUT = true;
            link->FLG_RESP2 = g == 1;
            links.Add(link);
        }
    }
    // The links of all pupils are collected and saved once, after the loop has given every pupil
    // an id.
    links.Save();
    RequireIds(links, QStringLiteral("PARENT_ELEVE"));
}

// The staff window files a teacher's record by these numbers, groups every
// database holds beside the school's own kinds.
constexpr int kStaffGroupSecondaryTeachers = 1;
constexpr int kStaffGroupFundamentalTeachers = 10;

// Nothing drawn from the generator: the rest of the school stays as it was
// before the staff existed. Each teacher has the record the staff window
// would have made for him, so that opening it finds no teacher to link.
void SchoolBuilder::WriteStaff()
{
    TPersonnelsTypes kinds;
    auto kind = [&kinds](const char16_t *label, bool outside) {
        auto *t = new TPersonnelType;
        t->LIBELLE = U(label);
        t->FLG_EXTERNE = outside;
        return kinds.Add(t);
    };
    const TPersonnelType *direction = kind(u"DIRECTION", false);
    const TPersonnelType *educators = kind(u"ÉDUCATEURS", false);
    const TPersonnelType *teachers = kind(u"ENSEIGNANTS", false);
    const TPersonnelType *workers = kind(u"OUVRIERS", false);
    const TPersonnelType *outside = kind(u"INTERVENANTS EXTÉRIEURS", true);
    kinds.Save();
    RequireIds(kinds, QStringLiteral("PERSONNEL_TYPE"));
    for (const TPersonnelType *t : {direction, educators, teachers, workers, outside})
        m_result.staffTypeIds << t->Id;

    TPersonnels staff(nullptr);
    std::vector<TPersonnel *> added;
    auto add = [&](const QString &nom, const QString &prenom, int civilite, int typeId) {
        auto *p = new TPersonnel;
        p->Nom = nom;
        p->Prenom = prenom;
        p->Civilite = civilite;
        p->TypePersonnel = typeId;
        p->Localite = QStringLiteral("Namur");
        p->CodePostal = QStringLiteral("5000");
        p->CodePays = QStringLiteral("BE");
        added.push_back(staff.Add(p));
        return p;
    };
    auto member = [&](const char16_t *nom, const char16_t *prenom, int civilite, const TPersonnelType *t) {
        // A missing kind becomes type 0; the counter record at the end of the fixed members uses
        // this.
        return add(U(nom), U(prenom), civilite, t ? t->Id : 0);
    };
    // Copies name and title from the saved teacher and keeps his identifier as the link between
    // both records. It therefore works only after WriteTeachers.
    auto teacherRecord = [&](int teacherId) {
        const TProfesseur *t = m_teachers->FindById(teacherId);
        TPersonnel *p = add(t->NOM, t->PRENOM, t->CODE_TITRE,
                            t->FLG_FONDAMENTAL ? kStaffGroupFundamentalTeachers : kStaffGroupSecondaryTeachers);
        p->ProfId = t->Id;
        return p;
    };
    member(u"Verhaegen", u"Claire", 2, direction);
    member(u"Lemaire", u"Sébastien", 1, educators);
    member(u"Dethier", u"Aurélie", 2, educators);
    member(u"Wauters", u"Nathalie", 2, teachers);
    member(u"van den Berghe", u"Sofie", 2, teachers);
    // Archiving a teacher archives his record and keeps the link: a school
    // that had him before he retired still has it.
    TPersonnel *retired = teacherRecord(m_result.obsoleteTeacherId);
    retired->Archiver = true;
    member(u"Mertens", u"Jean-Pierre", 1, workers);
    member(u"Da Silva", u"Maria", 2, workers);
    member(u"Bodart", u"Isabelle", 2, outside);
    const TPersonnel *counter = member(u"CLIENT", u"COMPTOIR", 0, nullptr);
    // Remembers where the teachers' records begin. Ten fixed records come before them, the retired
    // teacher's among them, so the value is 10.
    const auto firstTeacher = static_cast<qsizetype>(added.size());
    for (int id : m_result.teacherIds)
        teacherRecord(id);
    staff.Save();
    RequireIds(staff, QStringLiteral("PERSONNEL"));
    // The staff list reads this flag but never writes it.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET FLG_ACHAT_DIRECT = 1 WHERE PERSONNEL_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(counter->Id);
    q.ExecSQL();
    for (const TPersonnel *p : added)
        m_result.staffIds << p->Id;
    // As teacher records were added in the order of teacherIds, entry i of one list belongs to
    // entry i of the other.
    m_result.teacherStaffIds = m_result.staffIds.mid(firstTeacher);
    m_result.archivedStaffId = retired->Id;
    m_result.directPurchaseStaffId = counter->Id;
    WriteStaffClocking();
}

// The time clock's table belongs to the school organisation, above this
// library: written only when a program or test registered it.
void SchoolBuilder::WriteStaffClocking()
{
    if (!Schema::FindTable(QStringLiteral("PERSONNEL_POINTEUSSE")))
        return;
    // Takes the first Monday on or after 5 October. In 2025 the 5th is a Sunday, so the week
    // starts on 6 October.
    QDate monday(m_year, 10, 5);
    while (monday.dayOfWeek() != Qt::Monday)
        monday = monday.addDays(1);
    // The first number is a position in the staff list built by WriteStaff: 0 is the director, 1
    // and 2 the educators, 6 the first worker. Adding a member before them there moves these
    // clockings to someone else.
    const struct
    {
        int member; // index in staffIds
        int day;    // days after the Monday
        int inH, inM, outH, outM; // outH < 0: still open
    } pairs[] = {
        {0, 0, 7, 45, 12, 0},  {0, 0, 12, 45, 17, 15}, {0, 1, 7, 50, 16, 30},
        {1, 0, 8, 0, 16, 0},   {1, 1, 8, 0, 12, 0},    {1, 1, 13, 0, -1, 0},
        {2, 0, 8, 30, 15, 30}, {6, 0, 6, 30, 14, 30},  {6, 1, 6, 30, 14, 30},
        {6, 2, 6, 30, -1, 0},
    };
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO PERSONNEL_POINTEUSSE (PERSONNEL_POINTEUSE_ID, PERSONNEL_ID, "
                               "DATE_POINTAGE, TIME_DEBUT, TIME_FIN, ANNEE_SCOLAIRE) "
                               "VALUES (:iId, :iPersonnel, :dJour, :dDebut, :dFin, :iAnnee)"));
    for (const auto &p : pairs) {
        const QDate day = monday.addDays(p.day);
        const TDateTime jour = TDateTime::FromDate(day);
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("PERSONNEL_POINTEUSE")));
        q.ParamByName(QStringLiteral("iPersonnel")).SetAsInteger(m_result.staffIds[p.member]);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("dDebut"))
            .SetAsDateTime(TDateTime(jour.Value() + TDateTime::EncodeTime(p.inH, p.inM, 0).Value()));
        if (p.outH < 0)
            q.ParamByName(QStringLiteral("dFin")).Clear();
        else
            q.ParamByName(QStringLiteral("dFin"))
                .SetAsDateTime(TDateTime(jour.Value() + TDateTime::EncodeTime(p.outH, p.outM, 0).Value()));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m_year);
        q.ExecSQL();
    }
    m_result.clockingFirstDay = monday;
    m_result.clockingRows = int(std::size(pairs));
}

// The order of the steps carries dependencies: teachers before sub-classes, pupils and staff;
// parents before pupils; class codes before sub-classes. Planning comes first in full, so the
// draws for classes and pupils do not depend on what is written.
SchoolFixtureResult SchoolBuilder::Build()
{
    PlanClasses();
    PlanPupils();
    WriteParameters();
    WriteSites();
    WriteSubjects();
    WriteTeachers();
    WriteClassCodesAndGrids();
    WriteSubClasses();
    WriteHolidays();
    WriteCoursePeriods();
    WriteParents();
    WritePupils();
    WriteStaff();

    std::vector<int> students(m_classes.size(), 0);
    std::vector<int> present(m_classes.size(), 0);
    for (const Pupil &p : m_pupils) {
        m_result.studentIds << p.id;
        ++students[p.classIndex];
        // Counts as present whoever has no exit date at all, whatever today's date is. A changer
        // counts in the new class only.
        present[p.classIndex] += p.exit.IsZero() ? 1 : 0;
        switch (p.role) {
        case Role::Left:
            m_result.leftIds << p.id;
            break;
        case Role::Changer:
            // Without an old class nothing was changed, so the identifier is reported as 0 even
            // though the seat was filled.
            m_result.classChangerId = p.oldClass >= 0 ? p.id : 0;
            break;
        case Role::Boarder:
            m_result.boarderId = p.id;
            break;
        case Role::Sibling:
            m_result.siblingIds << p.id;
            break;
        case Role::NoMatricule:
            m_result.withoutMatriculeId = p.id;
            break;
        case Role::Adult:
            m_result.adultId = p.id;
            break;
        case Role::None:
            break;
        }
    }
    // All the pupils with this role share one family, so the first one found is enough and the
    // loop stops there.
    for (const Pupil &p : m_pupils)
        if (p.role == Role::Sibling) {
            for (const Guardian &g : m_families[p.family].guardians)
                m_result.sharedParentIds << g.accountId;
            break;
        }
    for (int i = 0; i < static_cast<int>(m_classes.size()); ++i) {
        const PlannedClass &c = m_classes[i];
        m_result.classList << SchoolFixtureClass{
            c.site,        U(c.def->code), c.subClass, TypeEnseignement(*c.def),
            c.titular->Id, students[i],    present[i]};
    }
    m_result.students = static_cast<int>(m_pupils.size());
    m_result.classes = static_cast<int>(m_classes.size());
    // Runs after the pupils have been counted, which is why the extra files do not appear in the
    // totals or in the class list.
    if (m_options.duplicateFiles)
        WriteDuplicateFiles();
    return m_result;
}

// Two more files of pupils already written, as schools come to hold them;
// not counted among the school's pupils.
void SchoolBuilder::WriteDuplicateFiles()
{
    // Takes the first two ordinary pupils who are still present and have not changed class. The
    // pointers stay valid because m_pupils no longer grows at this stage.
    std::vector<const Pupil *> twins;
    for (const Pupil &p : m_pupils)
        if (p.role == Role::None && p.exit.IsZero() && p.oldClass < 0 && twins.size() < 2)
            twins.push_back(&p);
    // With fewer than two such pupils nothing is written, and the identifiers in the result keep
    // their initial values.
    if (twins.size() < 2)
        return;
    TEcole ecole(QStringLiteral("0"), m_year, QString(), false, TDateTime(), std::nullopt, false);
    RowInserter etudes(QStringLiteral("ETUDES"),
                       Columns({"ETUDE_ID", "ELEVE_ID", "ANNEE_SCOLAIRE", "CLASSE_CODE", "GRILLE_CODE", "SOUS_CLASSE",
                                "CODE_IMPLANTATION", "INSCRIPTION_DATE", "DATE_SORTIE", "DATE_MAJ"}));
    // Inserts a complete study row itself, exit date included, so closed rows and rows of another
    // year need no later update. Class, sub-class, site and grid are copied from the twin.
    auto study = [&](int eleveId, const Pupil &twin, int year, TDateTime in, TDateTime out) {
        const PlannedClass &c = m_classes[twin.classIndex];
        etudes.Int("ETUDE_ID", DataModule1->NextCounter(QStringLiteral("ETUDES")));
        etudes.Int("ELEVE_ID", eleveId);
        etudes.Int("ANNEE_SCOLAIRE", year);
        etudes.Text("CLASSE_CODE", U(c.def->code));
        etudes.Text("GRILLE_CODE", U(c.def->grids[twin.grid].code));
        etudes.Text("SOUS_CLASSE", c.subClass);
        etudes.Text("CODE_IMPLANTATION", c.site);
        etudes.Date("INSCRIPTION_DATE", in);
        etudes.Date("DATE_SORTIE", out);
        etudes.Date("DATE_MAJ", out.IsZero() ? in : out);
        etudes.Post();
    };
    // Reads the value back from the twin's row, so the copy equals what was really stored. The
    // column name is placed in the SQL text and must be a constant.
    auto stored = [](int eleveId, const char *column) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT %1 FROM ELEVES WHERE ELEVE_ID = :iId").arg(QLatin1String(column)));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
        q.Open();
        return q.Fields(0).AsString();
    };
    auto newFile = [&](const Pupil &twin, const QString &niss, const QString &matricule) {
        const int id = ecole.SaveEleve(-1, m_families[twin.family].surname, twin.prenom, twin.sex, twin.birthPlace,
                                       twin.birthCountry, Day(twin.birth), twin.nationality, niss, matricule);
        if (id < 1)
            throw Exception(QStringLiteral("Le compteur ELEVES n'a pas pu être tiré."));
        return id;
    };

    const Pupil &ancien = *twins[0];
    m_result.duplicateMatriculeTwinId = ancien.id;
    // The first extra file repeats the twin's matricule and has no national number. Its studies
    // are both closed: for 2025, one from 1 September 2024 to 30 June 2025, and one that ends
    // eleven days after the first day of the year.
    m_result.duplicateMatriculeId = newFile(ancien, QString(), stored(ancien.id, "MATRICULE"));
    study(m_result.duplicateMatriculeId, ancien, m_year - 1, Day(QDate(m_year - 1, 9, 1)),
          Day(QDate(m_year, 6, 30)));
    study(m_result.duplicateMatriculeId, ancien, m_year, m_firstDay,
          TDateTime::FromDateTime(m_firstDay.ToDateTime().addDays(11)));

    const Pupil &preinscrit = *twins[1];
    m_result.preEnrolledTwinId = preinscrit.id;
    // The second extra file is the reverse case: it has the twin's national number and no
    // matricule, and its study of this year stays open.
    m_result.preEnrolledId = newFile(preinscrit, stored(preinscrit.id, "NISS"), QString());
    RowUpdater eleves(QStringLiteral("ELEVES"), Columns({"MATRICULE_QUIO"}), QStringLiteral("ELEVE_ID = :kEleve"));
    eleves.Key("kEleve", m_result.preEnrolledId);
    // The text contains the file's own identifier, so it can only be set by an update once the row
    // has been saved.
    eleves.Text("MATRICULE_QUIO", QStringLiteral("PRE-%1").arg(m_result.preEnrolledId));
    eleves.Post();
    study(m_result.preEnrolledId, preinscrit, m_year, m_firstDay, TDateTime());
}

} // namespace

void RegisterDemoSchema()
{
    RegisterStudentSchema();
    RegisterSchoolSchema();
}

// One row is enough to answer, hence the limit. Only pupils are looked at, so a database with
// teachers or sites but no pupils still counts as empty.
bool IsSchoolEmpty()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ELEVES LIMIT 1"));
    q.Open();
    return q.IsEmpty();
}

namespace {
// The school and, for the demo, its administrator: one transaction, so that a
// failure leaves neither.
SchoolFixtureResult BuildSchoolInOneTransaction(const SchoolFixtureOptions &options,
                                                const std::function<void()> &alsoWrite,
                                                const QList<QPair<QString, TDemoSchoolAddition>> &additions = {})
{
    if (!IsSchoolEmpty())
        throw Exception(
            QStringLiteral("La base de données contient déjà des élèves : l'école de démonstration "
                           "n'est créée que dans une base vide."));
    // Built before the transaction starts, so refused options raise their exception with nothing
    // to roll back.
    SchoolBuilder builder(options);
    TDatabase &db = *DataModule1->DBItm;
    db.StartTransaction();
    try {
        SchoolFixtureResult result = builder.Build();
        if (alsoWrite)
            alsoWrite();
        // Each addition receives the finished result and runs in the order of the list, after the
        // administrator. An exception from one of them cancels the school as well.
        for (const auto &[name, addition] : additions)
            addition(result);
        db.Commit();
        return result;
    } catch (...) {
        db.Rollback();
        // The parameters in memory were read inside the cancelled transaction.
        try {
            // A failure of the reload is swallowed on purpose, so that the exception rethrown
            // below is the one that explains why the build failed.
            DataModule1->ReloadParameters();
        } catch (const Exception &) {
        }
        throw;
    }
}
} // namespace

namespace {
// The pointer starts as null, which means that no store is used. The reference returned lets
// SetSchoolFixtureStore replace it; nothing here deletes the store.
TSchoolFixtureStore *&FixtureStore()
{
    static TSchoolFixtureStore *store = nullptr;
    return store;
}

// A clock that stands still is a test's fixed time, stamped into rows.
QString FixtureKey(const SchoolFixtureOptions &options)
{
    // Two readings two milliseconds apart tell a stopped clock from a running one. A stopped clock
    // adds its exact time to the key, because that time ends up in rows; a running one adds an
    // empty text, so that only the day matters.
    const TDateTime before = Clock::Now();
    QThread::msleep(2);
    const TDateTime after = Clock::Now();
    const QString fixedClock = before.Value() == after.Value() ? QString::number(before.Value(), 'f', 9) : QString();
    // Everything that should separate two kept schools must be part of this key, because a school
    // restored under an equal key is returned without being built. A new option that changes the
    // rows has to be added here.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(options.students)
        .arg(options.classes)
        .arg(YearOf(options))
        .arg(options.duplicateFiles ? 1 : 0)
        .arg(Clock::Today().Value(), 0, 'f', 0)
        .arg(fixedClock)
        .arg(CurrentUser.DroitModification ? 1 : 0);
}
} // namespace

void SetSchoolFixtureStore(TSchoolFixtureStore *store)
{
    FixtureStore() = store;
}

SchoolFixtureResult BuildSchoolFixture(const SchoolFixtureOptions &options)
{
    TSchoolFixtureStore *store = FixtureStore();
    // Without a store, or when the store does not report itself fresh, the school is built each
    // time and nothing is kept.
    if (!store || !store->Fresh())
        return BuildSchoolInOneTransaction(options, {});
    const QString key = FixtureKey(options);
    if (std::optional<SchoolFixtureResult> kept = store->Restore(key))
        return *kept;
    SchoolFixtureResult school = BuildSchoolInOneTransaction(options, {});
    // Reached only after the build has committed, since a failed build leaves through its
    // exception. A half-written school is therefore not kept.
    store->Keep(key, school);
    return school;
}

const char *const kDemoAdminCode = "DEMO";
const char *const kDemoAdminPassword = "demo";

// Opens no transaction of its own. It is handed to BuildSchoolInOneTransaction, so the account
// exists only if the school was written too.
void CreateDemoAdministrator()
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE, FLG_MODIFICATION, "
                               "AUTORISATION, FONCTION, FLG_FINANCE)"));
    q.SQL().Add(QStringLiteral("VALUES (:sCode, :sNom, :sPrenom, :sMotPasse, '1', :iAutorisation, :sFonction, 1)"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(kDemoAdminCode));
    q.ParamByName(QStringLiteral("sNom")).SetAsString(QStringLiteral("Démonstration"));
    q.ParamByName(QStringLiteral("sPrenom")).SetAsString(QStringLiteral("Administrateur"));
    // The column receives the hash and not the password itself.
    q.ParamByName(QStringLiteral("sMotPasse")).SetAsString(Secrets::HashPassword(QString::fromLatin1(kDemoAdminPassword)));
    // The value is 2^15 - 2: bits 1 to 14 are set and bit 0 is not, so each module number is the
    // number of its bit.
    q.ParamByName(QStringLiteral("iAutorisation")).SetAsInteger(32766);  // modules 1 to 14
    q.ParamByName(QStringLiteral("sFonction")).SetAsString(QStringLiteral("Secrétariat"));
    q.ExecSQL();
}

namespace {
// A static inside the function is created on first use, so additions can be registered from other
// static initialisers whatever order these run in.
QList<QPair<QString, TDemoSchoolAddition>> &DemoSchoolAdditions()
{
    static QList<QPair<QString, TDemoSchoolAddition>> additions;
    return additions;
}
} // namespace

void AddDemoSchoolAddition(const QString &name, TDemoSchoolAddition addition)
{
    auto &additions = DemoSchoolAdditions();
    // Removing the old entry first means that a name occurs once at most. Registering it again
    // replaces the function and moves it to the end of the order, while passing an empty function
    // simply removes it.
    additions.removeIf([&name](const auto &entry) { return entry.first == name; });
    if (addition)
        additions.append({name, std::move(addition)});
}

void FillDemoSchoolOnFirstStart(TDataModule1 &module)
{
    // Only a file this start created: a school's own database, even one
    // emptied of its pupils, never gets fictitious pupils nor an account whose
    // password the README prints.
    if (!module.DatabaseCreatedThisStart())
        return;
    try {
        BuildSchoolInOneTransaction({}, &CreateDemoAdministrator, DemoSchoolAdditions());
    } catch (const Exception &e) {
        // Without its administrator nobody could log in to the new file; the
        // next start makes it again.
        module.RemoveCreatedDatabase();
        throw Exception(QStringLiteral("L'école de démonstration n'a pas pu être créée :\n") + e.Message() +
                        QStringLiteral("\n\nLa base de données vide a été supprimée ; elle sera créée à "
                                       "nouveau au prochain démarrage de QUIO."));
    }
}
