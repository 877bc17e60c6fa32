#include "childcare/ChildcareSchema.h"

#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"

namespace {

QString ChildcareTexte(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Created whatever PRJ_GARDER says: the switch governs the windows, and a
// school that turns childcare on later finds its tables in place.
void RegisterChildcareSchema()
{
    RegisterSchoolSchema();
    const auto S = ChildcareTexte;
    SchemaModule m;
    m.name = S("childcare");
    m.version = 1;

    // Refunds and outgoing transfers are negative rows: the account is the
    // plain sum. Identifier columns hold 0 for none; FLG_REMBOURSEMENT 1 or 0.
    m.tables.push_back({S("GARDERIE_PAIEMENT"),
                        {Int(S("GARDERIE_PAIEMENT_ID"), true), Int(S("ELEVE_ID"), true), Money(S("MONTANT"), true),
                         Int(S("TYPE_PAIEMENT"), true), DateTime(S("DATE_PAIEMENT"), true),
                         Text(S("REMARQUE"), 250), Int(S("EXTRAIT_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Int(S("FLG_REMBOURSEMENT")), Int(S("PARENT_PAIEMENT_ID")), Int(S("TRANSFERT_LIER_ID")),
                         Int(S("MODULE_TYPE_TRANSFERT"))},
                        {S("GARDERIE_PAIEMENT_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID")}, {S("EXTRAIT_ID")}}});

    // No school-year column: a presence belongs to the year its day falls in.
    // MONTANT is fixed when the row is made.
    m.tables.push_back({S("PRESENCES"),
                        {Int(S("PRESENCE_ID"), true), Int(S("ELEVE_ID"), true), Int(S("TYPE_PRESENCE"), true),
                         DateTime(S("DATE_RELEVE"), true), DateTime(S("HEURE_ENTREE"), true),
                         DateTime(S("HEURE_SORTIE"), true), Text(S("CODE_IMPLANTATION"), 10), Money(S("MONTANT")),
                         Text(S("CODE_USER"), 10), DateTime(S("DATE_ENREGISTREMENT"))},
                        {S("PRESENCE_ID")},
                        {{S("ELEVE_ID")}, {S("DATE_RELEVE")}},
                        {{S("ELEVE_ID"), S("DATE_RELEVE"), S("HEURE_ENTREE"), S("HEURE_SORTIE")}}});

    m.seed = [](TDatabase &db) {
        for (const char *counter : {"GARDERIE_PAIEMENT", "PRESENCES"})
            EnsureCounterRow(db, QString::fromLatin1(counter));
    };
    Schema::Register(std::move(m));
}
