#include "discipline/DisciplineSchema.h"

#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"

namespace {
QString DiscTexte(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

void RegisterDisciplineSchema()
{
    RegisterStudentSchema();
    RegisterSchoolSchema();
    const auto S = DiscTexte;
    SchemaModule m;
    m.name = S("discipline");
    m.version = 1;
    // TYPE holds the sanction type's label, not its number: a type renamed
    // later leaves the recorded sanctions as they were. AGRAV_LVL counts the
    // postponements; the highest is the fact's sanction.
    m.tables.push_back({S("SANCTION_DISCIPLINE"),
                        {Int(S("SANCTION_ID"), true), Int(S("FAIT_ID")), Text(S("TYPE"), 50), Text(S("LIEU"), 20),
                         Text(S("TRAVAIL"), 250), Text(S("REALISE"), 1), Text(S("CONTROLEUR"), 10),
                         DateTime(S("DATECOURIER")), Int(S("AGRAV_LVL")), DateTime(S("DATESANCTION")),
                         DateTime(S("HEURE"))},
                        {S("SANCTION_ID")},
                        {{S("FAIT_ID")}}});
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, QStringLiteral("FAIT"));
        EnsureCounterRow(db, QStringLiteral("SANCTION"));
    };
    Schema::Register(std::move(m));
}
