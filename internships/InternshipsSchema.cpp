#include "internships/InternshipsSchema.h"

#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"

namespace {
QString StageTexte(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

void RegisterInternshipsSchema()
{
    RegisterSchoolSchema();
    const auto S = StageTexte;
    SchemaModule m;
    m.name = S("internships");
    m.version = 2;

    // Reference lists delivered with the database; the program only reads them.
    m.tables.push_back({S("LISTE_DIPLOMES_REFERENCE"),
                        {Int(S("DIPLOME_ID"), true), Int(S("DIPLOME_TYPE")), Text(S("LIBELLE"), 100),
                         Int(S("PAYS_ID"))},
                        {S("DIPLOME_ID")},
                        {}});
    m.tables.push_back({S("LISTE_DIPLOMES_VARIANTES"),
                        {Int(S("DIPLOME_VARIANTE_ID"), true), Text(S("CODE_VARIANTE"), 10),
                         Text(S("LIBELLE_VARIANTE"), 100), Int(S("DIPLOME_REFERENCE_ID")), Int(S("VARIANTE_NUMERO")),
                         DateTime(S("VARIANTE_DATE_DEBUT"))},
                        {S("DIPLOME_VARIANTE_ID")},
                        {{S("DIPLOME_REFERENCE_ID")}}});
    m.tables.push_back({S("LISTE_DIPLOMES_COMPLEMENTAIRES"),
                        {Int(S("DIPLOME_COMPLEMENTAIRE_ID"), true), Text(S("LIBELLE"), 100)},
                        {S("DIPLOME_COMPLEMENTAIRE_ID")},
                        {}});
    // A pupil's internship grades: one per year, period and criterion.
    m.tables.push_back({S("EVALUATION_STAGE"),
                        {Int(S("EVALUATION_STAGE_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Int(S("PERIODE_NUM")), Int(S("TYPE_EVALUATION_ID")), Text(S("COTE"), 10)},
                        {S("EVALUATION_STAGE_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}}});
    // A pupil's certifying tests: test 0 holds the final result.
    m.tables.push_back({S("EPREUVE_CERTIFICATIVE"),
                        {Int(S("EPREUVE_CERTIFICATIVE_ID"), true), Int(S("ANNEE_SCOLAIRE")), Int(S("ELEVE_ID")),
                         Int(S("MATIERE_ID")), Int(S("NUM_EPREUVE")), Text(S("RESULTAT"), 10),
                         Text(S("REMARQUE"), 255), DateTime(S("DATE_MODIFICATION"), true)},
                        {S("EPREUVE_CERTIFICATIVE_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID"), S("MATIERE_ID"), S("NUM_EPREUVE")}}});
    m.seed = [](TDatabase &db) {
        for (const char *name : {"EVALUATION_STAGE", "EPREUVE_CERTIFICATIVE"})
            EnsureCounterRow(db, QString::fromLatin1(name));
        for (const char *name : {"DiplomeReferentS", "DiplomeVariant", "DiplomeComplementaires"})
            EnsureCounterRow(db, QString::fromLatin1(name));
    };
    Schema::Register(std::move(m));
}
