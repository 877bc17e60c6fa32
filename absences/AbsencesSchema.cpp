#include "absences/AbsencesSchema.h"

#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {

QString AbsTexte(const char *text)
{
    return QString::fromUtf8(text);
}

// The presence marks of teachers and devices (19) and of lunch time (18):
// other modules find them by number.
struct TModeleFixe
{
    int id;
    const char *libelle;
    int couleur;
};
constexpr TModeleFixe kModelesFixes[] = {{19, "Présent", 16711680}, {18, "Présent aux repas", 12115803}};

void SeedModelesFixes(TDatabase &db)
{
    TQuery q(&db);
    q.SQL().Add(
        QStringLiteral("INSERT INTO TYPE_JUSTIF (TYPE_JUSTIF_ID, CODE_JUSTIF, TYPE_JUSTIF, VALIDE, LIBELLE, "
                       "COULEUR, GET_NUMERO) SELECT :iId, 'P', 2, 1, :sLibelle, :iCouleur, 0"));
    q.SQL().Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = :iId)"));
    for (const TModeleFixe &m : kModelesFixes) {
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(m.id);
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(AbsTexte(m.libelle));
        q.ParamByName(QStringLiteral("iCouleur")).SetAsInteger(m.couleur);
        q.ExecSQL();
    }
    // The school's own models are drawn above the fixed ones: a counter left
    // lower would hand out 18 or 19 again.
    TQuery c(&db);
    c.SQL().Add(QStringLiteral(
        "UPDATE COUNTERS SET VALUE = :iMin WHERE TABLE_NAME = 'TYPE_JUSTIF' AND VALUE < :iMin"));
    c.ParamByName(QStringLiteral("iMin")).SetAsInteger(19);
    c.ExecSQL();
}

} // namespace

void RegisterAbsencesSchema()
{
    RegisterStudentSchema();
    RegisterSchoolSchema();
    const auto S = AbsTexte;
    SchemaModule m;
    m.name = S("absences");
    m.version = 4;
    // TYPE_JUSTIF: 0 general justifications, 1 counted excuses, 2 information.
    // The flags are 1 or NULL, VALIDE and GET_NUMERO 1 or 0.
    m.tables.push_back({S("TYPE_JUSTIF"),
                        {Int(S("TYPE_JUSTIF_ID"), true), Text(S("CODE_JUSTIF"), 1), Int(S("TYPE_JUSTIF")),
                         Int(S("VALIDE")), Text(S("LIBELLE"), 100), Int(S("COULEUR")), Int(S("GET_NUMERO")),
                         Int(S("FLG_DEFAUT_RETARD")), Int(S("FLG_PAS_DETAIL")), Int(S("FLG_DEFAUT_LICENC")),
                         Int(S("FLG_OBSOLETE")), Int(S("FLG_FONDAMENTAL"))},
                        {S("TYPE_JUSTIF_ID")},
                        {}});
    // No ELEVE_ID, DATE_MODIF, HEURE or TYPE_ABSENCE here: the platform's
    // upload joins this table with ABSENCES and names those unqualified.
    m.tables.push_back({S("JUSTIFICATIFS"),
                        {Int(S("JUSTIF_ID"), true), Int(S("TYPE_JUSTIF_ID")), Int(S("JUSTIF_NUM")),
                         Text(S("USER_CODE"), 10), Int(S("VALIDE")), Text(S("REMARQUES"), 255)},
                        {S("JUSTIF_ID")},
                        {{S("TYPE_JUSTIF_ID")}}});
    // The midday marks of the devices: one a pupil and day, which the
    // recording tells by the key violation; HEURE is never written.
    m.tables.push_back({S("ABSENCES_MIDI"),
                        {Int(S("ELEVE_ID"), true), DateTime(S("DATE_MIDI"), true), Int(S("HEURE")),
                         Int(S("TYPE_ABSENCE"), true)},
                        {},
                        {{S("DATE_MIDI")}},
                        {{S("ELEVE_ID"), S("DATE_MIDI")}}});
    // The closed years' registers: the columns of ABSENCES under the same
    // names and key, so a year's rows move with one INSERT ... SELECT.
    if (const TableDef *absences = Schema::FindTable(S("ABSENCES"))) {
        TableDef archives = *absences;
        archives.name = S("ARCHIVES_ABSENCES");
        m.tables.push_back(std::move(archives));
    }
    // The cleared periods, read by the platform's synchronisation.
    m.tables.push_back({S("ABSENCE_SUPPRIMEE"),
                        {Int(S("ABSENCE_SUPPRIMEE_ID"), true), Int(S("ELEVE_ID")), DateTime(S("DATE_ABS")),
                         Int(S("HEURE")), DateTime(S("DATE_MODIF")), Text(S("CODE_USER"), 10)},
                        {S("ABSENCE_SUPPRIMEE_ID")},
                        {{S("DATE_ABS")}, {S("DATE_MODIF")}}});
    // Entries and exits, one row a pupil and day; the columns keep their
    // order, which a pupil's statement reads by position.
    m.tables.push_back({S("ENTREE_SORTIE"),
                        {Int(S("ELEVE_ID"), true), DateTime(S("DATE_JOUR"), true),
                         DateTime(S("HEURE_ENTREE")), DateTime(S("HEURE_SORTIE")), DateTime(S("DATE_MAIL")),
                         DateTime(S("MIDI_SORTIE")), DateTime(S("MIDI_ENTREE"))},
                        {},
                        {{S("DATE_JOUR")}},
                        {{S("ELEVE_ID"), S("DATE_JOUR")}}});
    // The late-arrival levels of the facts, as far as the late-arrivals list
    // reads them (the discipline module declares the rest).
    for (const char *faits : {"FAIT_DISCIPLINE", "ARCHIVES_FAIT_DISCIPLINE"})
        m.tables.push_back({S(faits),
                            {Int(S("FAIT_ID"), true), Int(S("ELEVE_ID")), DateTime(S("DATE_FAIT")),
                             Int(S("NIVEAU_RETARD"))},
                            {S("FAIT_ID")},
                            {{S("ELEVE_ID")}}});
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, QStringLiteral("TYPE_JUSTIF"), 19);
        EnsureCounterRow(db, QStringLiteral("JUSTIFICATIFS"));
        EnsureCounterRow(db, QStringLiteral("ABSENCE_SUPPRIMEE"));
        SeedModelesFixes(db);
    };
    Schema::Register(std::move(m));
}
