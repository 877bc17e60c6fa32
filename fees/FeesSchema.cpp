#include "fees/FeesSchema.h"

#include "core/CoreSchema.h"
#include "platform/Schema.h"

namespace {
QString FeesTexte(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

void RegisterFeesSchema()
{
    // The counters' table first: the seed draws on it.
    RegisterCoreSchema();
    const auto S = FeesTexte;
    SchemaModule m;
    m.name = S("fees");
    m.version = 1;
    // The school's legacy fee list; TYPE_FRAIS is the scope (school, year of
    // study, class), FLG_RECURENT 1 or 0.
    m.tables.push_back({S("LISTE_FRAIS"),
                        {Int(S("LISTEFRAIS_ID"), true), Text(S("LIBELLE"), 250), Int(S("FLG_RECURENT")),
                         Money(S("COUT")), Int(S("TYPE_FRAIS"))},
                        {S("LISTEFRAIS_ID")},
                        {}});
    m.tables.push_back({S("LISTE_FRAIS_ATTRIBUTION"),
                        {Int(S("LISTEFRAISATTRIBUTION_ID"), true), Int(S("LISTEFRAIS_ID")),
                         Text(S("CODE_CLASSE"), 20), Text(S("SOUS_CLASSE"), 10), Int(S("ANNEE"))},
                        {S("LISTEFRAISATTRIBUTION_ID")},
                        {{S("LISTEFRAIS_ID")}}});
    // A pupil's legacy fee rows of a year: LISTEFRAIS_ID NULL for an amount
    // typed by hand (MONTANT_DU), DATE_VERSEMENT NULL while unpaid.
    m.tables.push_back({S("FRAIS_ELEVE_OLD"),
                        {Int(S("FRAIS_ELEVE_ID"), true), Int(S("LISTEFRAIS_ID")), Text(S("REMARQUE"), 250),
                         Money(S("MONTANT_VERSE")), DateTime(S("DATE_VERSEMENT")), Money(S("MONTANT_DU")),
                         Int(S("ELEVE_ID"), true), Int(S("ANNEE_SCOLAIRE"), true)},
                        {S("FRAIS_ELEVE_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}}});
    // Monthly meal payments: MOIS the calendar month, the amount in
    // MONTANT_VERSE (MONTANT is kept at 0).
    m.tables.push_back({S("PAIEMENTS"),
                        {Int(S("PAIEMENT_ID"), true), Int(S("ELEVE_ID"), true), Int(S("MOIS"), true),
                         Money(S("MONTANT_VERSE")), Int(S("ANNEE_SCOLAIRE"), true), Money(S("MONTANT"))},
                        {S("PAIEMENT_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID")}}});
    m.seed = [](TDatabase &db) {
        for (const char *counter : {"LISTEFRAIS", "LISTEFRAISATTRIBUTION", "FRAISELEVE", "PAIEMENTS"})
            EnsureCounterRow(db, QString::fromLatin1(counter));
    };
    Schema::Register(std::move(m));
}
