#include "library/LibrarySchema.h"

#include "core/CoreSchema.h"
#include "fees/FeesSchema.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"

namespace {

QString LibrarySchemaTexte(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

void RegisterLibrarySchema()
{
    // The pupils' loans hang on the year maintenance's declaration of
    // EMPRUNT_LIVRE, and a book for sale is billed through FRAIS.
    RegisterSchoolSchema();
    RegisterFeesSchema();
    const auto S = LibrarySchemaTexte;
    SchemaModule m;
    m.name = S("library");
    m.version = 1;

    m.tables.push_back(
        {S("AUTEURS"), {Int(S("AUTEUR_ID"), true), Text(S("NOM"), 100)}, {S("AUTEUR_ID")}, {}});

    // NON_REPRIS is the text "1" or NULL; FLG_ACHAT and FLG_OBSOLETE 1 or
    // NULL. NUM_REFERENCE comes from the global counter CPT_LIVRE.
    m.tables.push_back({S("BIBLIOTHEQUE"),
                        {Int(S("LIVRE_ID"), true), Text(S("NUM_REFERENCE"), 20), Text(S("TITRE"), 250),
                         Int(S("AUTEUR_ID")), Text(S("NON_REPRIS"), 1), Int(S("FLG_ACHAT")), Money(S("PRIX")),
                         Int(S("TYPE_LIVRE")), Int(S("FLG_OBSOLETE"))},
                        {S("LIVRE_ID")},
                        {{S("AUTEUR_ID")}, {S("TITRE")}}});

    // Loans name a copy by NUMERO_SERIE: the number is unique school-wide.
    m.tables.push_back({S("EXEMPLAIRES"),
                        {Int(S("EXEMPLAIRE_ID"), true), Int(S("LIVRE_ID"), true), Text(S("NUMERO_SERIE"), 20),
                         Text(S("REMARQUES"), 250), Int(S("FLG_OBSOLETE"))},
                        {S("EXEMPLAIRE_ID")},
                        {{S("LIVRE_ID")}},
                        {{S("NUMERO_SERIE")}}});

    // The key and the pupil are the year maintenance's; the same names and
    // types here. A loan is open while DATE_ENTREE is NULL.
    m.tables.push_back({S("EMPRUNT_LIVRE"),
                        {Int(S("EMPRUNT_LIVRE_ID"), true), Int(S("ELEVE_ID")), Text(S("EXEMPLAIRE_NUM"), 20),
                         DateTime(S("DATE_SORTIE")), DateTime(S("DATE_ENTREE"))},
                        {S("EMPRUNT_LIVRE_ID")},
                        {{S("EXEMPLAIRE_NUM"), S("DATE_ENTREE")}, {S("ELEVE_ID")}}});

    // CPT_LIVRE is the core schema's global counter.
    m.seed = [](TDatabase &db) {
        for (const char *counter : {"AUTEURS", "BIBLIOTHEQUE", "EXEMPLAIRE", "EMPRUNT_LIVRE"})
            EnsureCounterRow(db, QString::fromLatin1(counter));
    };
    Schema::Register(std::move(m));
}
