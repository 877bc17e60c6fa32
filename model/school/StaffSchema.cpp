#include "model/school/StaffSchema.h"

#include "platform/Schema.h"

namespace {
QString PersoTexte(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

void RegisterStaffSchema()
{
    const auto S = PersoTexte;
    SchemaModule m;
    m.name = S("personnel");
    // 1: the registration wizard's values. A database made before gets the
    // columns added, NULL in the rows it holds.
    m.version = 1;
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
    Schema::Register(std::move(m));
}
