/*
 * Declares the organisation tables and registers them as schema modules. Each Register function of
 * the namespace fills one SchemaModule with a name, a version and tables, in some cases also a
 * test that switches it on and a seed that adds counters or first rows, then hands it to
 * Schema::Register. These functions get no database: the test and the seed are stored lambdas that
 * receive it later. RegisterOrganisationSchema is the entry point and sets the order.
 */
#include "organisation/OrganisationSchema.h"

#include "core/CoreSchema.h"
#include "core/DatabaseUpgrade.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {
// Turns each byte into one character, which suits the ASCII names of modules, tables and columns.
// Accented text must not pass through it: the two UTF-8 bytes of "é" would become two characters,
// so the frame labels use fromUtf8.
QString OrgTexte(const char *text)
{
    return QString::fromLatin1(text);
}

// The 26 frames of the network's reference frame: id, official number, label
// and short label. Frame 1 (common core) is the one the book tests by number.
struct CarnetCadre
{
    // The key tested by the seed and stored in the three frame columns of WBE_CADRE_REFERENCE, so
    // an id must keep its frame.
    int id;
    // Not unique: ids 24 and 25 both carry 95 and differ only in their label, so this number
    // cannot serve as a key.
    int officiel;
    const char *libelle;
    const char *court;
};

// Labels must fit PR_MATIERE_CADRE, 80 characters for the long one and 30 for the short one. A
// change to a row here does not reach a database that already has its id; a new frame needs a new
// id.
const CarnetCadre kCarnetCadres[] = {
    {1, 11, "Formation commune", "FC"},
    {2, 13, "Activités spécifique de soutien", ""},
    {3, 17, "Cours en DASPA", "DASPA"},
    {4, 18, "Formation obligatoire en langue moderne", ""},
    {5, 24, "Formation optionnelle obligatoire 7ième PES", "FO 7PES"},
    {6, 28, "Formation optionnelle obligatoire", "FO"},
    {7, 34, "Formation au choix : formation optionnelle : Option de base simple", "OBS"},
    {8, 35, "Formation au choix : formation optionnelle : OBG 35", "OBG"},
    {9, 38, "Formation au choix : formation optionnelle : OBS 38", "OBS"},
    {10, 45, "Options de base groupées : Article 45, y compris les Options en urgence", "OBG"},
    {11, 49, "Options de base groupées : Article 49", "OBG"},
    {12, 51, "Activités complementaires", "AC"},
    {13, 55, "Formation au choix : activités au choix", ""},
    {14, 56, "Formation à dominante intégrée ou à combinaison d'options", ""},
    {15, 58, "Activites au choix", ""},
    {16, 71, "Renforcement d'un cours de FC 11", "RENFORCEMENT"},
    {17, 75, "Renforcement d'un cours d'une OBG 35 - 45 - 49", "RENFORCEMENT"},
    {18, 81, "Remédiation d'un cours de FC 11", "REMEDIATION"},
    {19, 84, "Remédiation d'un cours d'une OBS 34", "REMEDIATION"},
    {20, 85, "Remédiation d'un cours d'une OBG 35 - 45 - 49", "REMEDIATION"},
    {21, 87, "Remédiation DASPA", "REMEDIATION"},
    {22, 88, "Remédiation d'un cours d'une OBS 18 - 28 - 38", "REMEDIATION"},
    {23, 91, "Remédiation d'un cours de FC en année complémentaire", "REMEDIATION"},
    {24, 95, "Remédiation d'un cours d'une OBG en année complémantaire (cadre 35)", "REMEDIATION"},
    {25, 95, "Remédiation d'un cours d'une OBG en année complémantaire (cadre 49)", "REMEDIATION"},
    {26, 36, "Formation au choix : formation optionnelle : OBG 36 (3e Polyvalente)", ""},
};

// Inserts the frames that are missing, by id: a rerun adds nothing and a
// frame the administrator corrected stays as it is.
void SeedCarnetCadres(TDatabase &db)
{
    // One statement per frame, so a partly filled table gets just the missing ids: with 1 to 25
    // present, only 26 is added. A frame that was deleted is inserted again the next time this
    // runs.
    for (const CarnetCadre &c : kCarnetCadres) {
        TQuery q(&db);
        q.SQL().Add(QStringLiteral("INSERT INTO PR_MATIERE_CADRE "
                                   "(PR_MATIERE_CADRE_ID, MATIERE_CADRE_OFFICIEL_ID, LIBELLE_OFFICIEL, LIBELLE_COURT) "
                                   "SELECT :id, :officiel, :libelle, NULLIF(:court, '') WHERE NOT EXISTS "
                                   "(SELECT 1 FROM PR_MATIERE_CADRE WHERE PR_MATIERE_CADRE_ID = :id2)"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(c.id);
        q.ParamByName(QStringLiteral("officiel")).SetAsInteger(c.officiel);
        q.ParamByName(QStringLiteral("libelle")).SetAsString(QString::fromUtf8(c.libelle));
        q.ParamByName(QStringLiteral("court")).SetAsString(QString::fromUtf8(c.court));
        // Same value as id; otherwise the test would look at a different row from the one
        // inserted.
        q.ParamByName(QStringLiteral("id2")).SetAsInteger(c.id);
        q.ExecSQL();
    }
}

// The teachers' hours started as the subject's hours in 2023, the year the
// book came: copied once, while no class subject of that year has its own.
void CopyCarnetHeures2023(TDatabase &db)
{
    // The subquery looks at the whole year, not at the row being updated: a single NB_HEURE_PROF
    // filled in 2023, even with 0, stops the copy for every class subject, so hours already
    // entered are not overwritten. Both hour columns must exist before the seed runs, as this
    // module does not declare them.
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("UPDATE MATIERES_CLASSES SET NB_HEURE_PROF = NB_HEURE_MATIERE "
                               "WHERE ANNEESCOLAIRE = :annee AND NOT EXISTS (SELECT 1 FROM MATIERES_CLASSES m2 "
                               "WHERE m2.ANNEESCOLAIRE = :annee2 AND m2.NB_HEURE_PROF IS NOT NULL)"));
    q.ParamByName(QStringLiteral("annee")).SetAsInteger(2023);
    q.ParamByName(QStringLiteral("annee2")).SetAsInteger(2023);
    q.ExecSQL();
}

// Registers the attribution book: its reference lists, the reference frame that joins them and the
// attributions themselves. It also names columns of three school tables, listed without a key
// because the school's schema already defines those tables.
void RegisterAttributionBook()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("projet-carnet-attribution");
    m.version = 2;
    // Asked with the database in hand, so one registration serves databases with and without the
    // project. The lambda captures nothing and can outlive this function.
    m.enabled = [](TDatabase &db) { return ProjectSwitchedOn(db, QStringLiteral("PRJ_CARNET")); };
    m.tables.push_back({S("LISTE_FONCTIONS"),
                        {Int(S("FONCTION_ID"), true), Text(S("LIBELLE_OFFICIEL"), 100, true),
                         Int(S("PR_MATIERE_CLASSIFICATION_ID")), Int(S("PR_ANFOFI_NIVEAU_ID")),
                         Text(S("CODE_RTF"), 10), Text(S("CODE_RL10"), 10), Int(S("CODE_PRIMOWEB")),
                         Text(S("CODE_FONCTION"), 10), Text(S("CODE_IMMERSION"), 10), Int(S("TYPE_ENSEIGNEMENT")),
                         Int(S("NIVEAU_ENSEIGNEMENT")), Int(S("PERSONNEL_CATEGORIE_ID")),
                         Int(S("PERSONNEL_TYPE_ID"))},
                        {S("FONCTION_ID")},
                        {{S("TYPE_ENSEIGNEMENT")}}});
    m.tables.push_back({S("LISTE_ACCROCHE_COUR_FONCTION"),
                        {Int(S("ACCROCHE_COUR_FONCTION_ID"), true), Int(S("FONCTION_ID"), true),
                         Int(S("MATIERE_ID"), true)},
                        {S("ACCROCHE_COUR_FONCTION_ID")},
                        {{S("FONCTION_ID")}}});
    m.tables.push_back({S("PR_MATIERE"),
                        {Int(S("PR_MATIERE_ID"), true), Text(S("CODE_MATIERE_OFFICIEL"), 10, true),
                         Text(S("LIBELLE_OFFICIEL"), 150, true), Text(S("LIBELLE_COURT"), 100),
                         Int(S("FLG_LANGUE_MODERNE")), Int(S("FLG_COURS_PHILOSOPHIQUE")), Int(S("FLG_LABORATOIRE")),
                         Int(S("FLG_COURS_PERSO"))},
                        {S("PR_MATIERE_ID")},
                        {}});
    // The seed below fills this table with fixed ids, so it is not among the tables given a
    // counter there.
    m.tables.push_back({S("PR_MATIERE_CADRE"),
                        {Int(S("PR_MATIERE_CADRE_ID"), true), Int(S("MATIERE_CADRE_OFFICIEL_ID"), true),
                         Text(S("LIBELLE_OFFICIEL"), 80, true), Text(S("LIBELLE_COURT"), 30)},
                        {S("PR_MATIERE_CADRE_ID")},
                        {}});
    m.tables.push_back({S("PR_MATIERE_OBG_OPTION"),
                        {Int(S("PR_MATIERE_OBG_OPTION_ID"), true), Int(S("CODE_OBG_OFFICIEL"), true),
                         Text(S("LIBELLE"), 150, true), Int(S("ANNEE_SCOLAIRE_DEBUT")), Int(S("ANNEE_SCOLAIRE_FIN"))},
                        {S("PR_MATIERE_OBG_OPTION_ID")},
                        {}});
    // One row ties an official subject, with an option where there is one, to up to three frames;
    // the first is required and the other two may stay NULL.
    m.tables.push_back({S("WBE_CADRE_REFERENCE"),
                        {Int(S("WBE_CADRE_REFERENCE_ID"), true), Int(S("PR_MATIERE_ID"), true),
                         Int(S("PR_MATIERE_OBG_OPTION_ID")), Text(S("CODE_ANFOFI"), 20), Int(S("PR_ANFOFI_NIVEAU")),
                         Int(S("PR_MATIERE_CADRE_ID1"), true), Int(S("PR_MATIERE_CADRE_ID2")),
                         Int(S("PR_MATIERE_CADRE_ID3"))},
                        {S("WBE_CADRE_REFERENCE_ID")},
                        {{S("CODE_ANFOFI")}}});
    // The charge is kept as two whole numbers, so a fraction such as 1/3 stays exact where a
    // decimal would round it.
    m.tables.push_back({S("WBE_CARNET_ATTRIBUTION"),
                        {Int(S("CARNET_ATTRIBUTION_ID"), true), Text(S("NUMERO_FASE"), 10, true),
                         Int(S("ANNEE_SCOLAIRE"), true), Int(S("PERSONNEL_ID"), true), Int(S("FONCTION_ID")),
                         Text(S("CODE_ANFOFI"), 20, true), Int(S("PR_MATIERE_ID"), true),
                         Int(S("PR_MATIERE_OBG_OPTION_ID")), Int(S("TYPE_STATUT")), Int(S("CHARGE_NUMERATEUR")),
                         Int(S("CHARGE_DENOMINATEUR"))},
                        {S("CARNET_ATTRIBUTION_ID")},
                        {}});
    // The columns the book writes on the school's own tables. The school
    // schema has them already; naming them here keeps the book complete on
    // its own (an existing column is left alone).
    m.tables.push_back({S("MATIERES"),
                        {Int(S("CODE_OFFICIEL")), Int(S("CODE_OFFICIEL_LM2")), Int(S("CODE_OFFICIEL_LM3"))},
                        {},
                        {}});
    {
        // 2 columns, 8 groups of 4 and the group flag make 35. For i = 3 the group is PROFID3,
        // FONCTION_ID3, TYPE_STATUT_PROF3 and HEURE_PROF3; the hours are Float, so half hours can
        // be kept.
        std::vector<ColumnDef> c{Int(S("FONCTION_ID")), Int(S("TYPE_STATUT_PROF"))};
        for (int i = 1; i <= 8; ++i)
            c.insert(c.end(), {Int(QStringLiteral("PROFID%1").arg(i)), Int(QStringLiteral("FONCTION_ID%1").arg(i)),
                               Int(QStringLiteral("TYPE_STATUT_PROF%1").arg(i)),
                               Float(QStringLiteral("HEURE_PROF%1").arg(i))});
        c.push_back(Int(S("FLG_GROUPE_PROF")));
        m.tables.push_back({S("MATIERES_CLASSES"), std::move(c), {}, {}});
    }
    m.tables.push_back({S("PROFESSEUR"), {Text(S("MATRICULE"), 40)}, {}, {}});
    // The counters bear the names of their tables, the form TListesCsv expects for those it
    // raises. The two steps after them check what is already there, so the seed can run again on a
    // filled database.
    m.seed = [](TDatabase &db) {
        for (const char *name : {"LISTE_FONCTIONS", "LISTE_ACCROCHE_COUR_FONCTION", "PR_MATIERE_OBG_OPTION",
                                 "WBE_CADRE_REFERENCE", "WBE_CARNET_ATTRIBUTION"})
            EnsureCounterRow(db, QString::fromLatin1(name));
        // The delivered official courses hold the keys below 10000.
        EnsureCounterRow(db, QStringLiteral("PR_MATIERE"), 9999);
        SeedCarnetCadres(db);
        CopyCarnetHeures2023(db);
    };
    Schema::Register(std::move(m));
}

// Always present: the statistics transmission and the orientation dialogs
// read them whether or not the book is active. Their rows come from the
// published lists (organisation/ImportReferencesWBE.h).
void RegisterReferencesGenerales()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("references-wbe");
    m.version = 1;
    // No seed and no counter here: the ids come with the published list.
    m.tables.push_back({S("LISTE_ECOLE_WBE"),
                        {Int(S("LISTE_ECOLE_WBE_ID"), true), Int(S("NUMERO_FASE"), true),
                         Text(S("NOM_ECOLE"), 200, true), Int(S("ZONE"), true)},
                        {S("LISTE_ECOLE_WBE_ID")},
                        {}});
    // There is no id column: the pair CODE_ETUDE and NUM_OPTION tells rows apart, so the same
    // option number may stand under two studies.
    m.tables.push_back({S("LISTE_OPTION"),
                        {Text(S("CODE_ETUDE"), 30, true), Text(S("NUM_OPTION"), 10, true), Text(S("LIBELLE"), 250)},
                        {},
                        {},
                        {{S("CODE_ETUDE"), S("NUM_OPTION")}}});
    Schema::Register(std::move(m));
}

// Registers three lists for databases where the project PRJ_PERSO is switched on. A health centre
// points at its locality by LOCALITE_ID, which may stay NULL.
void RegisterStaffProject()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("projet-personnel");
    m.version = 1;
    m.enabled = [](TDatabase &db) { return ProjectSwitchedOn(db, QStringLiteral("PRJ_PERSO")); };
    m.tables.push_back({S("LISTE_LOCALITE"),
                        {Int(S("LOCALITE_ID"), true), Text(S("LIBELLE_COMMUNE"), 100), Text(S("LIBELLE_LOCALITE"), 100),
                         Text(S("CODE_POSTAL"), 10), Int(S("TYPE_PROVINCE")), Int(S("TYPE_REGION")),
                         Int(S("PARENT_ID"))},
                        {S("LOCALITE_ID")},
                        {{S("CODE_POSTAL")}}});
    m.tables.push_back({S("LISTE_CENTRE_SANTE"),
                        {Int(S("CENTRE_SANTE_ID"), true), Text(S("NOM"), 100), Text(S("ADRESSE"), 150),
                         Int(S("LOCALITE_ID")), Text(S("EMAIL"), 100), Text(S("TELEPHONE"), 30)},
                        {S("CENTRE_SANTE_ID")},
                        {}});
    m.tables.push_back({S("LISTE_CODE_ETAT_CIVIL"),
                        {Int(S("ETAT_CIVIL_ID"), true), Int(S("CODE_ETAT_CIVIL")), Text(S("LIBELLE"), 50)},
                        {S("ETAT_CIVIL_ID")},
                        {}});
    m.seed = [](TDatabase &db) {
        // These counters do not bear the names of their tables. Code that takes a key must ask for
        // the name as spelled here, since another spelling would name another counter.
        for (const char *name : {"ListeLocaliteS", "CentreSante", "CodeEtatCivil"})
            EnsureCounterRow(db, QString::fromLatin1(name));
    };
    Schema::Register(std::move(m));
}

// Registers four tables that form a chain: a subject in a class for one year, its teachers, the
// parts of a teacher's share, and the pupils of a part. Each lower table stores and indexes the id
// of the row above: if ATTRIB_CLASSE row 7 has two teachers, two ATTRIB_CLASSE_PROF rows carry
// ATTRIB_CLASSE_ID 7. That id is required, so rows are written from the top down.
void RegisterAttributionClasses()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("organisation-attributions");
    m.version = 1;
    // The index starts with the year, so it serves a search by year or by year and class, but not
    // by class alone.
    m.tables.push_back({S("ATTRIB_CLASSE"),
                        {Int(S("ATTRIB_CLASSE_ID"), true), Int(S("ANNEE_SCOLAIRE"), true), Text(S("CLASSE_CODE"), 10),
                         Text(S("SOUS_CLASSE"), 10), Text(S("GRILLE_CODE"), 10), Int(S("MATIERE_ID")),
                         Int(S("TYPE_MATIERE")), Int(S("TYPE_SOUS_MATIERE")), Int(S("CATEGORIE")),
                         Int(S("FLG_ENFANT_MATIERE"))},
                        {S("ATTRIB_CLASSE_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("CLASSE_CODE")}}});
    m.tables.push_back({S("ATTRIB_CLASSE_PROF"),
                        {Int(S("ATTRIB_CLASSE_PROF_ID"), true), Int(S("ATTRIB_CLASSE_ID"), true),
                         Int(S("PROFESSEUR_ID"), true)},
                        {S("ATTRIB_CLASSE_PROF_ID")},
                        {{S("ATTRIB_CLASSE_ID")}}});
    m.tables.push_back({S("ATTRIB_CLASSE_PROF_PART"),
                        {Int(S("ATTRIB_CLASSE_PROF_PART_ID"), true), Int(S("ATTRIB_CLASSE_PROF_ID"), true),
                         Text(S("LIBELLE"), 100)},
                        {S("ATTRIB_CLASSE_PROF_PART_ID")},
                        {{S("ATTRIB_CLASSE_PROF_ID")}}});
    m.tables.push_back({S("ATTRIB_CLASSE_PROF_PART_ELEVE"),
                        {Int(S("ATTRIB_CLASSE_PROF_PART_ELE_ID"), true), Int(S("ATTRIB_CLASSE_PROF_PART_ID"), true),
                         Int(S("ELEVE_ID"), true)},
                        {S("ATTRIB_CLASSE_PROF_PART_ELE_ID")},
                        {{S("ATTRIB_CLASSE_PROF_PART_ID")}}});
    m.seed = [](TDatabase &db) {
        for (const char *name :
             {"ATTRIB_CLASSE", "ATTRIB_CLASSE_PROF", "ATTRIB_CLASSE_PROF_PART", "ATTRIB_CLASSE_PROF_PART_ELEVE"})
            EnsureCounterRow(db, QString::fromLatin1(name));
    };
    Schema::Register(std::move(m));
}

// Always on: the time clock and the recap share it whatever the projects.
void RegisterPointageSchema()
{
    const auto S = OrgTexte;
    SchemaModule m;
    m.name = S("organisation-pointage");
    m.version = 1;
    // TIME_FIN may be NULL, so a row can exist before the end time is known. The key column is
    // spelled with one S where the table has two, and queries must follow each spelling.
    m.tables.push_back({S("PERSONNEL_POINTEUSSE"),
                        {Int(S("PERSONNEL_POINTEUSE_ID"), true), Int(S("PERSONNEL_ID"), true),
                         DateTime(S("DATE_POINTAGE")), DateTime(S("TIME_DEBUT")), DateTime(S("TIME_FIN")),
                         Int(S("ANNEE_SCOLAIRE"), true)},
                        {S("PERSONNEL_POINTEUSE_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("DATE_POINTAGE")}}});
    // The counter is named with one S, the table with two.
    m.seed = [](TDatabase &db) { EnsureCounterRow(db, QStringLiteral("PERSONNEL_POINTEUSE")); };
    Schema::Register(std::move(m));
}
} // namespace

void RegisterOrganisationSchema()
{
    // The school's schema goes first: the attribution book names columns on MATIERES,
    // MATIERES_CLASSES and PROFESSEUR, and its seed reads hours that the book does not declare.
    // None of the modules below adds columns to a table of another one below.
    RegisterSchoolSchema();
    RegisterReferencesGenerales();
    RegisterAttributionBook();
    RegisterStaffProject();
    RegisterAttributionClasses();
    RegisterPointageSchema();
}
