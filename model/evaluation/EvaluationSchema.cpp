#include "model/evaluation/EvaluationSchema.h"

#include "core/CoreSchema.h"
#include "platform/Schema.h"

namespace {
QString S(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

void RegisterEvaluationSchema()
{
    RegisterCoreSchema();
    SchemaModule m;
    m.name = S("evaluation");
    m.version = 6;

    // The label lives in LIBELLE2; LIBELLE always holds ".".
    m.tables.push_back({S("COMPETENCES"),
                        {Int(S("COMPETENCE_ID"), true), Text(S("FAMILLE"), 100), Text(S("NUMERO"), 20),
                         Text(S("LIBELLE2"), 500), Int(S("PARENT_COMPETENCE_ID")), Int(S("FLG_TITRE")),
                         Text(S("LIBELLE"), 500)},
                        {S("COMPETENCE_ID")},
                        {}});
    m.tables.push_back({S("COMPETENCES_PIA"),
                        {Int(S("COMPETENCE_PIA_ID"), true), Text(S("FAMILLE"), 100), Text(S("NUMERO"), 20),
                         Text(S("LIBELLE"), 500), Int(S("PARENT_COMPETENCE_ID")), Int(S("FLG_TITRE"))},
                        {S("COMPETENCE_PIA_ID")},
                        {}});
    // The company-pathway grid: an orientation, option and indicator once,
    // whatever the year of study.
    m.tables.push_back({S("EVALUATION_PVE_OBG"),
                        {Int(S("EVALUATION_PVE_OBG_ID"), true), Text(S("TYPE_ETUDE"), 10), Text(S("NUM_OPTION"), 10),
                         Int(S("ANNEE_ETUDE")), Int(S("INDICATEUR_ID"))},
                        {S("EVALUATION_PVE_OBG_ID")},
                        {},
                        {{S("TYPE_ETUDE"), S("NUM_OPTION"), S("INDICATEUR_ID")}}});
    m.tables.push_back({S("UAA_CRITERE"),
                        {Int(S("UAA_CRITERE_ID"), true), Int(S("LISTE_UAA_ID")), Int(S("NUMERO")),
                         Text(S("LIBELLE"), 500)},
                        {S("UAA_CRITERE_ID")},
                        {}});
    m.tables.push_back({S("INDICATEUR"),
                        {Int(S("INDICATEUR_ID"), true), Int(S("UAA_CRITERE_ID")), Text(S("NUMERO"), 20),
                         Text(S("LIBELLE"), 500), Int(S("FLG_CUSTOM"))},
                        {S("INDICATEUR_ID")},
                        {{S("UAA_CRITERE_ID")}}});
    m.tables.push_back({S("COMPETENCE_GENERALE"),
                        {Int(S("COMPETENCE_GENERALE_ID"), true), Int(S("MATIERE_ID")), Text(S("LIBELLE"), 255),
                         Int(S("PROFESSEUR_ID"))},
                        {S("COMPETENCE_GENERALE_ID")},
                        {{S("PROFESSEUR_ID"), S("MATIERE_ID")}}});
    // The common-core grid: reference rows that come with the database.
    m.tables.push_back({S("TC_GRILLE_EVALUATION"),
                        {Int(S("TC_GRILLE_EVALUATION_ID"), true), Text(S("CODE_MATIERE"), 10), Int(S("NIVEAU")),
                         Int(S("NUMERO_UNITE")), Text(S("CODE_UNITE"), 20), Text(S("LIBELLE_UNITE"), 255),
                         Memo(S("ATTENDU_GENERIQUE"))},
                        {S("TC_GRILLE_EVALUATION_ID")},
                        {{S("CODE_MATIERE")}}});
    m.tables.push_back({S("TYPE_REMEDIATION"),
                        {Int(S("TYPE_REMEDIATION_ID"), true), Text(S("LIBELLE"), 255), Int(S("TYPE_CHAMPS")),
                         Int(S("DEGRE")), Text(S("OBSOLETE"), 1)},
                        {S("TYPE_REMEDIATION_ID")},
                        {}});
    // One council per student and date is kept by the collection's Add, not
    // by a constraint: the merges re-point rows before deleting the source.
    m.tables.push_back({S("CONSEIL_CLASSE"),
                        {Int(S("CONSEIL_CLASSE_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         DateTime(S("DATE_CONSEIL")), Memo(S("SYNTHESE")), Memo(S("COMMUNICATION_PARENT")),
                         Memo(S("SUIVI_EDUCATEUR")), Int(S("PERIODE_BULLETIN"))},
                        {S("CONSEIL_CLASSE_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}, {S("ANNEE_SCOLAIRE"), S("DATE_CONSEIL")}}});
    m.tables.push_back({S("SUIVI_SCOLAIRE"),
                        {Int(S("SUIVI_SCOLAIRE_ID"), true), Int(S("CONSEIL_CLASSE_ID")), Int(S("MATIERE_ID")),
                         Memo(S("OBSERVATION"))},
                        {S("SUIVI_SCOLAIRE_ID")},
                        {{S("CONSEIL_CLASSE_ID")}}});
    m.tables.push_back({S("REMEDIATION"),
                        {Int(S("REMEDIATION_ID"), true), Int(S("CONSEIL_CLASSE_ID")), Int(S("TYPE_REMEDIATION_ID")),
                         Int(S("PROFESSEUR_ID")), Int(S("MATIERE_ID")), Memo(S("TEXTE")), Text(S("OBSOLETE"), 1)},
                        {S("REMEDIATION_ID")},
                        {{S("CONSEIL_CLASSE_ID")}, {S("TYPE_REMEDIATION_ID")}}});
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, S("COMPETENCES"));
        EnsureCounterRow(db, S("COMPETENCES_PIA"), 1000);
        for (const char *counter : {"EVALUATION_PVE_OBG", "UAA_CRITERE", "INDICATEUR", "COMPETENCE_GENERALE",
                                    "TYPE_REMEDIATION", "CONSEIL_CLASSE", "SUIVI_SCOLAIRE", "REMEDIATION"})
            EnsureCounterRow(db, S(counter));
    };
    Schema::Register(std::move(m));
}
