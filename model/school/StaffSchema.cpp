#include "model/school/StaffSchema.h"

#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {
QString PersoTexte(const char *text)
{
    return QString::fromLatin1(text);
}
// The teachers' records go to groups 1 (secondary) and 10 (nursery and
// primary), the registration wizard's members to 14: a database without
// them would show those members under no group. Labels of a school's own
// rows are kept; new groups are numbered after them.
void SeedGroupesPersonnelFixes(TDatabase &db)
{
    const struct
    {
        int id;
        const char *libelle;
    } groupes[] = {
        {1, "ENSEIGNANTS DU SECONDAIRE"},
        {10, "ENSEIGNANTS DU FONDAMENTAL"},
        {14, "NOUVEAUX MEMBRES DU PERSONNEL"},
    };
    for (const auto &g : groupes) {
        TQuery q(&db);
        q.SQL().Add(QStringLiteral("INSERT INTO PERSONNEL_TYPE (PERSONNEL_TYPE_ID, LIBELLE, FLG_EXTERNE) "
                                   "SELECT CAST(:iId AS INTEGER), CAST(:sLibelle AS VARCHAR(200)), 0 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM PERSONNEL_TYPE WHERE PERSONNEL_TYPE_ID = :iId2)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(g.id);
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(QString::fromUtf8(g.libelle));
        q.ParamByName(QStringLiteral("iId2")).SetAsInteger(g.id);
        q.ExecSQL();
    }
    TQuery compteur(&db);
    compteur.SQL().Add(QStringLiteral("UPDATE COUNTERS SET VALUE = :iMin WHERE TABLE_NAME = :sNom AND VALUE < :iMin2"));
    compteur.ParamByName(QStringLiteral("iMin")).SetAsInteger(14);
    compteur.ParamByName(QStringLiteral("sNom")).SetAsString(QStringLiteral("PERSONNEL_TYPE"));
    compteur.ParamByName(QStringLiteral("iMin2")).SetAsInteger(14);
    compteur.ExecSQL();
}
} // namespace

void RegisterStaffSchema()
{
    const auto S = PersoTexte;
    SchemaModule m;
    m.name = S("personnel");
    // 1: the registration wizard's values. A database made before gets the
    // columns added, NULL in the rows it holds.
    // 2: the three groups the program fills by number.
    m.version = 2;
    m.tables.push_back({S("PERSONNEL"),
                        {Int(S("PERSONNEL_ID"), true), Text(S("SEXE"), 1), Int(S("PAYS_NAISSANCE_ID")),
                         Int(S("STATUT")), DateTime(S("DATE_NOMINATION")), DateTime(S("DATE_ARRETE_ROYAL")),
                         Int(S("NOMBRE_CANDIDATURES"))},
                        {S("PERSONNEL_ID")},
                        {}});
    // A member with meals or payments is archived instead of deleted: both
    // tables are read by member even where the meal module is not installed.
    m.tables.push_back({S("REPAS_ELEVE"),
                        {Int(S("REPAS_ELEVE_ID"), true), Int(S("PERSONNEL_ID"))},
                        {S("REPAS_ELEVE_ID")},
                        {}});
    m.tables.push_back({S("REPAS_PAIEMENT"),
                        {Int(S("REPAS_PAIEMENT_ID"), true), Int(S("PERSONNEL_ID"))},
                        {S("REPAS_PAIEMENT_ID")},
                        {}});
    m.seed = [](TDatabase &db) { SeedGroupesPersonnelFixes(db); };
    Schema::Register(std::move(m));
}
