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
    m.version = 3;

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
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, S("COMPETENCES"));
        EnsureCounterRow(db, S("COMPETENCES_PIA"), 1000);
    };
    Schema::Register(std::move(m));
}
