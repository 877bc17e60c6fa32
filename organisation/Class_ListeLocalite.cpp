/*
 * Holds the localities in memory, with lookup by identifier and display labels, and supplies the
 * table test that the staff reference lists run before loading. Region and province names come
 * from fixed arrays, not from the database.
 */
#include "organisation/Class_ListeLocalite.h"

#include "core/Database.h"
#include "core/SqlValues.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <array>

namespace {
// The position in each array is the stored code, so inserting or reordering entries would relabel
// existing rows.
const std::array<const char *, 4> kLocaliteRegions = {"Indéfini", "Wallonie", "Bruxelles", "Flandre"};
const std::array<const char *, 12> kLocaliteProvinces = {
    "Indéfini", "Anvers",   "Brabant Flamand", "Brabant Wallon", "Bruxelles", "Flandre Occidentale",
    "FlandreOrientale", "Hainaut", "Dovuz", "Limbourg", "Luxembourg", "Namur"};

template <std::size_t N> QString LocaliteLibelle(const std::array<const char *, N> &table, int code)
{
    // The negative test must precede the cast to size_t, which would turn -1 into a huge index.
    // With the four regions, code 2 gives "Bruxelles" and code 4 an empty text.
    if (code < 0 || code >= int(N))
        return QString();
    return QString::fromUtf8(table[std::size_t(code)]);
}
} // namespace

bool ListePersonnelExiste(const QString &table)
{
    TDatabase &db = *DataModule1->DBItm;
    TQueryInternal q;
    q.SetRequestLive(false);
    // Each server keeps its own catalogue. The PostgreSQL query counts ordinary and partitioned
    // tables, and only those visible on the search path, so a namesake in another schema does not
    // count.
    if (db.Dialect().DialectKind() == SqlDialect::Kind::SQLite)
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND UPPER(name) = :sTable"));
    else
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class c WHERE c.relkind IN ('r', 'p') "
                                   "AND pg_catalog.pg_table_is_visible(c.oid) AND UPPER(c.relname) = :sTable"));
    // Both sides are put in upper case, since PostgreSQL folds unquoted names to lower case.
    q.ParamByName(QStringLiteral("sTable")).SetAsString(table.toUpper());
    q.Open();
    // COUNT returns one row even when nothing matches, so the field can be read without testing
    // for the end.
    return q.Fields(0).AsInteger() > 0;
}

TListesLocalites::TListesLocalites()
{
    if (ListePersonnelExiste(QStringLiteral("LISTE_LOCALITE")))
        Load();
}

void TListesLocalites::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_LOCALITE ");
    KeyField = QStringLiteral("LOCALITE_ID");
    CounterName = QStringLiteral("ListeLocaliteS");
}

void TListesLocalites::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *l = new TListeLocalite;
        Items.append(l);
        l->Id = q.FieldByName(QStringLiteral("LOCALITE_ID")).AsInteger();
        l->LIBELLE_COMMUNE = q.FieldByName(QStringLiteral("LIBELLE_COMMUNE")).AsString();
        l->LIBELLE_LOCALITE = q.FieldByName(QStringLiteral("LIBELLE_LOCALITE")).AsString();
        l->CODE_POSTAL = q.FieldByName(QStringLiteral("CODE_POSTAL")).AsString();
        l->TYPE_PROVINCE = q.FieldByName(QStringLiteral("TYPE_PROVINCE")).AsInteger();
        l->TYPE_REGION = q.FieldByName(QStringLiteral("TYPE_REGION")).AsInteger();
        l->PARENT_ID = q.FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        q.Next();
    }
}

void TListesLocalites::WriteItem(int index)
{
    const TListeLocalite *l = GetLocalite(index);
    TQuery &q = *Query;
    SetFieldText(q.FieldByName(QStringLiteral("LIBELLE_COMMUNE")), l->LIBELLE_COMMUNE);
    SetFieldText(q.FieldByName(QStringLiteral("LIBELLE_LOCALITE")), l->LIBELLE_LOCALITE);
    SetFieldText(q.FieldByName(QStringLiteral("CODE_POSTAL")), l->CODE_POSTAL);
    q.FieldByName(QStringLiteral("TYPE_PROVINCE")).SetAsInteger(l->TYPE_PROVINCE);
    q.FieldByName(QStringLiteral("TYPE_REGION")).SetAsInteger(l->TYPE_REGION);
    q.FieldByName(QStringLiteral("PARENT_ID")).SetAsInteger(l->PARENT_ID);
}

TListeLocalite *TListesLocalites::FindLocalite(int id) const
{
    // A walk from the start, giving the first match; repeated lookups over a long list cost a full
    // pass each when the identifier is absent.
    for (int i = 0; i < Count(); ++i)
        if (GetLocalite(i)->Id == id)
            return GetLocalite(i);
    return nullptr;
}

QString TListesLocalites::GetLibelleComplet(const TListeLocalite &localite)
{
    // Empty parts keep their separators: "Namur", an empty locality and "5000" give two spaces in
    // the middle.
    return localite.LIBELLE_COMMUNE + QLatin1Char(' ') + localite.LIBELLE_LOCALITE + QLatin1Char(' ') +
           localite.CODE_POSTAL;
}

QString TListesLocalites::LibelleRegion(int typeRegion)
{
    return LocaliteLibelle(kLocaliteRegions, typeRegion);
}

QString TListesLocalites::LibelleProvince(int typeProvince)
{
    return LocaliteLibelle(kLocaliteProvinces, typeProvince);
}
