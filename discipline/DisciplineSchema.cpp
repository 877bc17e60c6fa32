/*
 * Describes the discipline tables as one schema module and fills their reference lists.
 * Registration puts the student and school schemas first, then adds the table definitions and a
 * seed step to the module. The seed creates the counters before the reference rows, because the
 * sanction types read one counter and raise another. Each part checks what the database already
 * holds, so a repeated run adds no duplicates.
 */
#include "discipline/DisciplineSchema.h"

#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {
// The labels below contain accented letters, so they are decoded as UTF-8; a Latin-1 conversion
// would garble them.
QString DiscTexte(const char *text)
{
    return QString::fromUtf8(text);
}

// Reads the first column of the first row. No row gives 0, so a caller cannot tell a missing row
// from a stored zero.
int DiscScalaire(TDatabase &db, const QString &sql)
{
    TQuery q(&db);
    q.SQL().Add(sql);
    q.Open();
    return q.Eof() ? 0 : static_cast<int>(q.Fields(0).AsInteger());
}

// Every column of a fact, those of the school year's maintenance module
// first; the others are nullable (databases made before hold rows).
TableDef DiscTableFaits(const QString &nom)
{
    // Serves both the current facts and their archive. The discipline queries swap only the table
    // name, so the two must keep the same columns.
    const auto S = DiscTexte;
    return {nom,
            {Int(S("FAIT_ID"), true),
             Int(S("ELEVE_ID")),
             DateTime(S("DATE_FAIT")),
             DateTime(S("HEURE")),
             Text(S("LOCAL"), 10),
             Text(S("NOM_PROFESSEUR"), 80),
             Int(S("PROF_ID")),
             Text(S("RESUME_FAIT"), 250),
             Text(S("DETAIL_FAIT"), 250),
             Text(S("DOCUMENT"), 50),
             Text(S("NUM_DOCUMENT"), 10),
             Memo(S("RESUMES")),
             Memo(S("DETAILS")),
             Int(S("ID_LMV")),
             Int(S("TYPE_FAIT")),
             Int(S("TYPE_RAPPORT")),
             Text(S("SANCTION_PROPOSEE"), 50),
             Text(S("COURS"), 100),
             Text(S("TRAVAIL_PROPOSE"), 250),
             DateTime(S("VALIDATION_PROVISEUR")),
             Text(S("CODE_USER"), 10),
             Int(S("SANCTION_ID")),
             Text(S("AGRAVATION"), 1),
             Text(S("REMARQUES"), 250),
             Int(S("FLG_SEND_LMV")),
             Int(S("NIVEAU_RETARD")),
             Memo(S("FAITS_COMMIS")),
             Int(S("NOMBRE_ANNEXES")),
             Memo(S("ANNEXE")),
             Memo(S("DESCRIPTION_SYNTHETIQUE")),
             DateTime(S("DATE_ENVOI")),
             Memo(S("TEMOIGNAGE_PERSONNEL")),
             Memo(S("TEMOIGNAGE_ELEVE")),
             Text(S("TEMOINS"), 100),
             DateTime(S("DATE_TRANSMISSION_PERSONNEL")),
             DateTime(S("DATE_TRANSMISSION_RESPONSABLE")),
             Int(S("FAIT_PARENT"))},
            {S("FAIT_ID")},
            {{S("ELEVE_ID")}}};
}

struct DiscTypeSeed
{
    const char *libelle;
    // An empty string is stored as NULL.
    const char *famille;
};

// The order decides the identifiers: in an empty table "Exclusion" gets 1 and "Renvoi définitif"
// 18. The family drives the lists of planned days, so "Renvoi définitif", which has none, does not
// show up among the "Renvoi" days. A family holds at most 10 characters and a label 50.
constexpr DiscTypeSeed kDiscTypes[] = {
    {"Exclusion", ""},
    {"Réprimande orale", ""},
    {"Punition écrite", ""},
    {"Retrait de carte de sortie", ""},
    {"Retenue 1H", "Retenue"},
    {"Retenue 1H Horaire", "Retenue"},
    {"Retenue 2H", "Retenue"},
    {"Retenue 2H Horaire", "Retenue"},
    {"Retenue 3H", "Retenue"},
    {"Retenue 3H Horaire", "Retenue"},
    {"Renvoi 1/2 jour", "Renvoi"},
    {"Renvoi 1 Jour", "Renvoi"},
    {"Renvoi 2 jours", "Renvoi"},
    {"Renvoi 3 jours", "Renvoi"},
    {"Renvoi 4 jours", "Renvoi"},
    {"Renvoi 5 jours", "Renvoi"},
    {"Renvoi 6 jours", "Renvoi"},
    {"Renvoi définitif", ""},
};

// The position, from 1, is the category's identifier and the number the kinds below refer to.
// Inserting one in the middle would move the kinds that follow under another heading.
constexpr const char *kDiscCategories[] = {
    "Attitude nuisant à la scolarité d'autrui",
    "Attitude compromettant sa réussite scolaire",
    "Incivilités",
    "Atteinte aux biens",
    "Atteinte à l'intégrité morale et psychologique des personnes ou à la réputation de l'établissement",
    "Mise en danger des personnes",
};

struct DiscSortes
{
    // From 1 to 6, the position in kDiscCategories; stored as PARENT_ID.
    int categorie;
    const char *libelle;
};

// The identifiers follow this order, so a row inserted or moved changes the number of those after
// it. The 41 rows take exactly the numbers handed out by DiscSeedFaitsCommis: the first gets 7,
// the second 9, the last 49.
constexpr DiscSortes kDiscSortes[] = {
    {1, "Interrompt continuellement le professeur par ses commentaires à voix haute."},
    {1, "Perturbe ses condisciples volontairement et/ou systématiquement pour les empêcher de travailler."},
    {1, "N'effectue pas les travaux demandés."},
    {2, "Le journal de classe n'est pas en ordre, n'est pas signé."},
    {2, "Ne possède pas son journal de classe, ses notes de cours, le matériel nécessaire."},
    {2, "Adopte une attitude compromettant le bien-être, la sécurité des autres."},
    {3, "Mange, boit, se maquille, se parfume, se coiffe durant les cours."},
    {3, "Tenue vestimentaire inadéquate."},
    {3, "Crie, hurle dans les couloirs durant les heures de cours ou durant les cours."},
    {3, "Traîne dans les couloirs pendant les heures de cours."},
    {3, "Manque de respect : moquerie, insolence, grossièreté (envers ses condisciples)."},
    {3, "Ne se range pas malgré la présence du professeur."},
    {3, "Arrive continuellement en retard."},
    {3, "Quitte la classe avant la fin des cours."},
    {3, "Sèche les cours volontairement."},
    {3, "Ne respecte pas les consignes données."},
    {3, "Utilisation du GSM ou de tout autre appareil non autorisé dans l'enceinte de l'école."},
    {3, "Refuse de présenter son journal de classe."},
    {3, "Falsification de notes ou de documents."},
    {3, "Non respect du contrat moral qu'il a conclu avec l'équipe éducative."},
    {4, "Dommages aux locaux et au matériel scolaire (vandalisme)."},
    {4, "Dommages aux biens personnels."},
    {4, "Vol ou tentative de vol - Recel."},
    {4, "Incendie volontaire ou tentative d'incendie."},
    {4, "Graffitis, tags..."},
    {4, "Opposition systématique et gratuite à toutes remarques d'un membre du personnel."},
    {5,
     "Rejet de l'autorité : refuse de tenir compte des consignes, des directives ou des observations qui lui "
     "sont faites. Reste imperméable au dialoque."},
    {5, "Incitation à l'indiscipline."},
    {5, "Atteinte à l'image de l'école lors d'activités extérieures ou sur le chemin de l'école."},
    {5, "Atteinte à la réputation d'un condisciple, d'un membre du personnel ou de l'établissement par la "
        "diffusion "
        "d'images dégradantes ou la formulation de calomnies, de rumeurs, de commentaires injurieux et/ou "
        "diffamatoires."},
    {5, "Racket - extorsion."},
    {5, "Insulte, menace/intimide un membre de l'équipe éducative, un condisciple..."},
    {5, "Faits ou propos racistes."},
    {5, "Harcèlement."},
    {5, "Jets de projectiles."},
    {6, "Fume dans l'enceinte de l'établissement."},
    {6, "Ne respecte pas les consignes de sécurité."},
    {6, "Pratique de jeux à risque (foulard, etc.)."},
    {6, "Détention d'objets interdits et/ou dangereux (armes, objet tranchant, contondant ou blessant, "
        "substance "
        "inflammable...)  ou manipulation d'un instrument hors de son usage didactique."},
    {6, "Détention, consommation ou commerce de substances illicites."},
    {6, "Bavardages intempestifs."},
};

void DiscSeedTypes(TDatabase &db)
{
    // Once the sanction counter has left 0 the types are no longer touched, so one renamed or
    // deleted after that does not come back. A missing counter row reads as 0 and lets the seed
    // run.
    if (DiscScalaire(db, QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'SANCTION'")) != 0)
        return;
    // New identifiers continue after the highest one in use; COALESCE gives 0 for an empty table,
    // so the first is then 1.
    int id = DiscScalaire(db, QStringLiteral("SELECT COALESCE(MAX(TYPE_SANCTION_ID), 0) FROM TYPE_SANCTION"));
    for (const DiscTypeSeed &t : kDiscTypes) {
        TQuery existe(&db);
        // The label decides whether a type is already there, because its number may differ from
        // one database to another.
        existe.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM TYPE_SANCTION WHERE LIBELLE = :sLibelle"));
        existe.ParamByName(QStringLiteral("sLibelle")).SetAsString(DiscTexte(t.libelle));
        existe.Open();
        if (existe.Fields(0).AsInteger() > 0)
            continue;
        TQuery q(&db);
        q.SQL().Add(QStringLiteral("INSERT INTO TYPE_SANCTION (LIBELLE, FAMILLE, TYPE_SANCTION_ID) "
                                   "VALUES (:sLibelle, :sFamille, :iId)"));
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(DiscTexte(t.libelle));
        // Tests the first character, so an empty family binds NULL.
        if (*t.famille)
            q.ParamByName(QStringLiteral("sFamille")).SetAsString(DiscTexte(t.famille));
        else
            q.ParamByName(QStringLiteral("sFamille")).Clear();
        // Raised only for a row really inserted: a type skipped above leaves no gap.
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(++id);
        q.ExecSQL();
    }
    // The editor's draws follow the seeded identifiers.
    TQuery c(&db);
    // The counter is only ever raised. With 18 as the highest identifier, a counter at 0 goes to
    // 18 and one at 25 stays. When nothing was inserted, id is still the highest one found at the
    // start.
    c.SQL().Add(QStringLiteral(
        "UPDATE COUNTERS SET VALUE = :iMax WHERE TABLE_NAME = 'TYPE_SANCTION' AND VALUE < :iMax"));
    c.ParamByName(QStringLiteral("iMax")).SetAsInteger(id);
    c.ExecSQL();
}

void DiscSeedFaitsCommis(TDatabase &db)
{
    // The list is filled only when the table is completely empty. As long as one row remains,
    // entries deleted by the school stay deleted.
    if (DiscScalaire(db, QStringLiteral("SELECT COUNT(*) FROM FAITS_COMMIS")) == 0) {
        // Categories and kinds share one table and one numbering; a parent of 0 marks a category.
        auto insere = [&db](int id, const char *libelle, int parent) {
            TQuery q(&db);
            q.SQL().Add(QStringLiteral("INSERT INTO FAITS_COMMIS (FAIT_ID, LIBELLE, PARENT_ID, FLG_VISIBLE) "
                                       "VALUES (:iId, :sLibelle, :iParent, :iVisible)"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
            q.ParamByName(QStringLiteral("sLibelle")).SetAsString(DiscTexte(libelle));
            // A category has no parent and is visible from the start. A kind leaves FLG_VISIBLE
            // null, as the flag is set on categories only.
            if (parent == 0) {
                q.ParamByName(QStringLiteral("iParent")).Clear();
                q.ParamByName(QStringLiteral("iVisible")).SetAsInteger(1);
            } else {
                q.ParamByName(QStringLiteral("iParent")).SetAsInteger(parent);
                q.ParamByName(QStringLiteral("iVisible")).Clear();
            }
            q.ExecSQL();
        };
        int categorie = 0;
        // The categories go in first and take 1 to 6, so every parent exists before a kind names
        // it.
        for (const char *c : kDiscCategories)
            insere(++categorie, c, 0);
        // The kinds take 7, 9 to 47 and 49.
        int id = 0;
        for (const DiscSortes &s : kDiscSortes) {
            // From 0 the steps are 7, 9, 10 and so on up to 47, then 49; 8 and 48 are never given.
            // The chain tests the previous identifier, so id must start at 0 and change nowhere
            // else.
            id = id == 0 ? 7 : (id == 7 ? 9 : (id == 47 ? 49 : id + 1));
            insere(id, s.libelle, s.categorie);
        }
    }
    // Runs at every seed, also on a table filled earlier. Only a null flag is set, so a category
    // hidden with 0 stays hidden.
    db.Execute(QStringLiteral(
        "UPDATE FAITS_COMMIS SET FLG_VISIBLE = 1 WHERE PARENT_ID IS NULL AND FLG_VISIBLE IS NULL"));
}

void DiscSeedDocuments(TDatabase &db)
{
    // Pairs of code and label; the code is what identifies a document.
    const char *docs[][2] = {{"BE", "Billet d'exclusion du cours"},
                             {"ND", "Note dossier disciplinaire"},
                             {"DS", "Demande de sanction"},
                             {"D", "Autre Document"}};
    for (const auto &d : docs) {
        TQuery existe(&db);
        // Each code is checked separately: a missing document is added, while an existing one
        // keeps its label and its running counter.
        existe.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_DISCIPLINE WHERE DOC_CODE = :sCode"));
        existe.ParamByName(QStringLiteral("sCode")).SetAsString(DiscTexte(d[0]));
        existe.Open();
        if (existe.Fields(0).AsInteger() > 0)
            continue;
        TQuery q(&db);
        q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENT_DISCIPLINE (DOC_CODE, LIBELLE, COMPTEUR) "
                                   "VALUES (:sCode, :sLibelle, 0)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(DiscTexte(d[0]));
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(DiscTexte(d[1]));
        q.ExecSQL();
    }
}
} // namespace

void RegisterDisciplineSchema()
{
    // These come first because the seed below also works on COUNTERS, DOCUMENT_ELEVE and
    // DOCUMENT_DISCIPLINE, which this module does not declare and which must exist by then.
    RegisterStudentSchema();
    RegisterSchoolSchema();
    const auto S = DiscTexte;
    SchemaModule m;
    m.name = S("discipline");
    // 2: the register's columns, its archive, the schedule entries, the
    // reference lists and the definitive exclusions. 3: the follow-up
    // entries' columns beside the school year's key and pupil.
    m.version = 3;
    // TYPE holds the sanction type's label, not its number. AGRAV_LVL counts
    // the postponements; the highest is the fact's sanction.
    m.tables.push_back(
        {S("SANCTION_DISCIPLINE"),
         {Int(S("SANCTION_ID"), true), Int(S("FAIT_ID")), Text(S("TYPE"), 50), Text(S("LIEU"), 20),
          Text(S("TRAVAIL"), 250), Text(S("REALISE"), 1), Text(S("CONTROLEUR"), 10),
          DateTime(S("DATECOURIER")), Int(S("AGRAV_LVL")), DateTime(S("DATESANCTION")), DateTime(S("HEURE"))},
         {S("SANCTION_ID")},
         {{S("FAIT_ID")}}});
    // The same definition is used twice so that a new column reaches the archive too.
    m.tables.push_back(DiscTableFaits(S("FAIT_DISCIPLINE")));
    m.tables.push_back(DiscTableFaits(S("ARCHIVES_FAIT_DISCIPLINE")));
    // One row per planned day, so a sanction may have several. The list of planned days joins on
    // SANCTION_ID and filters on DATESANCTION. REALISE is a character, compared with '0' as text.
    m.tables.push_back(
        {S("SANCTION_PLANIFICATION"),
         {Int(S("SANCTION_PLANIFICATION_ID"), true), Int(S("SANCTION_ID")), DateTime(S("DATESANCTION")),
          DateTime(S("HEURE_DEBUT")), DateTime(S("HEURE_FIN")), Int(S("HEURE_COURS_DEBUT")),
          Int(S("HEURE_COURS_FIN")), Text(S("REALISE"), 1), Text(S("CONTROLEUR"), 10)},
         {S("SANCTION_PLANIFICATION_ID")},
         {{S("SANCTION_ID")}, {S("DATESANCTION")}}});
    // Read by position: keep the order.
    m.tables.push_back(
        {S("TYPE_SANCTION"),
         {Text(S("LIBELLE"), 50, true), Text(S("FAMILLE"), 10), Int(S("TYPE_SANCTION_ID"), true)},
         {S("TYPE_SANCTION_ID")},
         {}});
    // A tree of two levels: PARENT_ID is null for a category and holds the category's FAIT_ID for
    // a kind. FAIT_ID numbers these entries here, not the facts of FAIT_DISCIPLINE.
    m.tables.push_back(
        {S("FAITS_COMMIS"),
         {Int(S("FAIT_ID"), true), Text(S("LIBELLE"), 255), Int(S("PARENT_ID")), Int(S("FLG_VISIBLE"))},
         {S("FAIT_ID")},
         {{S("PARENT_ID")}}});
    // The year is stored in the row itself, and the exclusions are loaded by it without looking at
    // the fact. FLG_TERMINER is 1 for an exclusion that is finished.
    m.tables.push_back({S("EXCLUSION_DEFINITIVE"),
                        {Int(S("EXCLUSION_DEFINITIVE_ID"), true), Int(S("ELEVE_ID")), Int(S("FAIT_ID")),
                         Int(S("ANNEE_SCOLAIRE")), Int(S("FLG_TERMINER"))},
                        {S("EXCLUSION_DEFINITIVE_ID")},
                        {{S("ANNEE_SCOLAIRE")}}});
    // One row per follow-up entry. TYPE_SUIVI is a code from 0 to 11 of the entry type table, and
    // REMARQUE holds at most 250 characters.
    m.tables.push_back({S("SUIVI_ELEVE"),
                        {Int(S("SUIVI_ELEVE_ID"), true), Int(S("ELEVE_ID")), Int(S("TYPE_SUIVI")),
                         DateTime(S("DATE")), Text(S("REMARQUE"), 250), Text(S("CODE_USER"), 10),
                         Int(S("ANNEE_SCOLAIRE"))},
                        {S("SUIVI_ELEVE_ID")},
                        {{S("ANNEE_SCOLAIRE")}}});
    // The counter rows must come before the reference lists: DiscSeedTypes ends with an UPDATE of
    // the TYPE_SANCTION counter, which would change nothing if the row were missing.
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, QStringLiteral("SUIVI_ELEVE"));
        EnsureCounterRow(db, QStringLiteral("FAIT"));
        EnsureCounterRow(db, QStringLiteral("SANCTION"));
        EnsureCounterRow(db, QStringLiteral("SANCTION_PLANIFICATION"));
        // Not the table's name: TExclusions draws its identifiers under this one.
        EnsureCounterRow(db, QStringLiteral("EXCLUSIONS"));
        EnsureCounterRow(db, QStringLiteral("TYPE_SANCTION"));
        // The seeded entries go no higher than 49, well below this value.
        EnsureCounterRow(db, QStringLiteral("FAITS_COMMIS"), 100);
        DiscSeedTypes(db);
        DiscSeedFaitsCommis(db);
        DiscSeedDocuments(db);
        // The delivery reports find their log row by the gateway's
        // identifier: without these, every report reads the whole log.
        for (const char *colonne : {"SMS_OVH_ID", "SMS_UID", "SMS_ID"})
            db.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_DOCUMENT_ELEVE_%1 ON DOCUMENT_ELEVE (%1)")
                           .arg(QLatin1String(colonne)));
    };
    // The module is moved from here, so anything added to m has to come before this line.
    Schema::Register(std::move(m));
}
