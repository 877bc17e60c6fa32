/*
 * Describes the internship, certificate, jury and employability visa tables to the schema registry
 * and attaches a seed that fills their fixed rows. Registration itself only stores the
 * description; the seed's statements run later, on the database passed to it. The seed adds the
 * certificate settings, then the documents of each certificate type, brings the jury index up to
 * date and last asks for the counter rows. Its inserts look for the row first, so another run adds
 * only what is missing. The table declaration and the index update take the jury key from one
 * function, which keeps them identical.
 */
#include "internships/InternshipsSchema.h"
#include "internships/VisaEvaluations.h"

#include "core/CoreSchema.h"
#include "model/school/SchoolSchema.h"
#include "platform/Schema.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <initializer_list>
#include <utility>

namespace {
// Turns each byte into one character, which suits the plain ASCII table and column names; the
// accented labels of the seeds go through fromUtf8 instead.
QString StageTexte(const char *text)
{
    return QString::fromLatin1(text);
}

// The certificate settings the program is delivered with; a row already
// there is kept, a missing one is added.
void SeedParamCertificats(TDatabase &db)
{
    // PARAM_CERTIFICAT has no primary key, so the NOT EXISTS test below is what keeps a second run
    // from doubling the rows. Each pair makes one row: type 8 with {7, 3} gives NIVEAU 7,
    // TYPE_ENSEIGNEMENT 3, TYPE_CERTIFICAT 8.
    const struct
    {
        int type;
        std::initializer_list<std::pair<int, int>> classes; // (level, teaching type)
    } certificats[] = {
        {1, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
        {2, {{6, 1}, {6, 3}, {6, 4}, {6, 5}, {7, 2}, {7, 5}}},
        {3, {{6, 2}, {6, 5}, {7, 2}, {7, 3}}},
        {4, {{6, 2}, {6, 3}, {6, 5}, {7, 2}, {7, 3}, {7, 5}}},
        {5, {{6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {7, 2}, {7, 3}, {7, 5}}},
        {6, {{7, 2}, {7, 3}, {7, 5}}},
        {7, {{1, 8}, {2, 8}, {2, 9}, {3, 2}, {3, 5}, {4, 2}, {4, 5}, {5, 5}, {6, 5}}},
        {8, {{7, 3}}},
        {9, {{4, 5}}},
        {10, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},
    };
    for (const auto &c : certificats)
        for (const auto &[niveau, typeEns] : c.classes) {
            TQuery q(&db);
            // A SELECT without FROM yields one row of the bound values, or none when the triple is
            // already there. The casts give PostgreSQL a type for parameters that stand alone in a
            // select list.
            q.SQL().Add(QStringLiteral(
                "INSERT INTO PARAM_CERTIFICAT (NIVEAU, TYPE_ENSEIGNEMENT, TYPE_CERTIFICAT) SELECT CAST(:iNiv "
                "AS "
                "INTEGER), CAST(:iEns AS INTEGER), CAST(:iType AS INTEGER) WHERE NOT EXISTS (SELECT 1 FROM "
                "PARAM_CERTIFICAT WHERE NIVEAU = :iNiv2 AND TYPE_ENSEIGNEMENT = :iEns2 AND TYPE_CERTIFICAT = "
                ":iType2)"));
            // The statement uses each value twice, to insert and to test, under two names. The
            // empty suffix binds iNiv, iEns and iType, the other iNiv2, iEns2 and iType2;
            // different values would make the test look for another row than the one inserted.
            for (const char *suffixe : {"", "2"}) {
                q.ParamByName(QStringLiteral("iNiv") + QLatin1String(suffixe)).SetAsInteger(niveau);
                q.ParamByName(QStringLiteral("iEns") + QLatin1String(suffixe)).SetAsInteger(typeEns);
                q.ParamByName(QStringLiteral("iType") + QLatin1String(suffixe)).SetAsInteger(c.type);
            }
            q.ExecSQL();
        }
    // Types that take the same results share an entry: {2, 5, 6, 8} with three results makes
    // twelve rows. A result number has no fixed label: 1 is "Certificat" for type 2 but "Délivre"
    // for type 7.
    const struct
    {
        std::initializer_list<int> types;
        std::initializer_list<std::pair<int, const char *>> resultats;
    } resultats[] = {
        {{1}, {{1, "Certif. + Mod A"}, {2, "Certif. + Mod B"}, {3, "Ajourné"}, {4, "Refusé"}}},
        {{2, 5, 6, 8}, {{1, "Certificat"}, {3, "Ajourné"}, {4, "Refusé"}}},
        {{3, 4}, {{1, "Confère"}, {3, "Ajourné"}, {4, "Ne confère pas"}}},
        {{7}, {{1, "Délivre"}, {17, "Délivre aprés analyse"}, {4, "Ne délivre pas"}}},
        {{9, 10}, {{1, "Délivre"}, {4, "Ne délivre pas"}}},
    };
    for (const auto &r : resultats)
        for (int type : r.types)
            for (const auto &[resultat, libelle] : r.resultats) {
                TQuery q(&db);
                // Only the type and the result are tested, so a LIBELLE changed in the database
                // survives the next run.
                q.SQL().Add(QStringLiteral(
                    "INSERT INTO PARAM_RESULTAT_CERTIFICAT (TYPE_CERTIFICAT, TYPE_RESULTAT, LIBELLE) SELECT "
                    "CAST(:iType AS INTEGER), CAST(:iRes AS INTEGER), CAST(:sLib AS VARCHAR(50)) WHERE NOT "
                    "EXISTS "
                    "(SELECT 1 FROM PARAM_RESULTAT_CERTIFICAT WHERE TYPE_CERTIFICAT = :iType2 AND "
                    "TYPE_RESULTAT = "
                    ":iRes2)"));
                q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
                q.ParamByName(QStringLiteral("iRes")).SetAsInteger(resultat);
                // An accented letter takes two bytes in UTF-8, which fromLatin1 would turn into
                // two wrong characters.
                q.ParamByName(QStringLiteral("sLib")).SetAsString(QString::fromUtf8(libelle));
                q.ParamByName(QStringLiteral("iType2")).SetAsInteger(type);
                q.ParamByName(QStringLiteral("iRes2")).SetAsInteger(resultat);
                q.ExecSQL();
            }
}
// The documents offered for each certificate type, in the delivered order;
// a present row is kept.
void SeedDocumentsCertificats(TDatabase &db)
{
    const struct
    {
        int type;
        std::initializer_list<int> documents;
    } types[] = {
        {1, {2, 3, 4, 19}},  {2, {2, 5, 6, 12, 18}},
        {3, {2, 1, 11, 15}}, {4, {2, 10, 13, 14, 17, 20, 21, 32, 34}},
        {5, {2, 16}},        {6, {2, 22, 23, 24}},
        {7, {2, 30}},        {8, {2, 27, 28, 29}},
        {9, {2, 31}},        {10, {2, 32, 33}},
    };
    for (const auto &t : types) {
        int ordre = 0;
        for (int document : t.documents) {
            // Counts the documents already present too, so a missing one comes back at its
            // delivered place: in type 3's list 2, 1, 11, 15, document 1 gets ORDRE 2 even when it
            // is the only one inserted.
            ++ordre;
            TQuery q(&db);
            // ORDRE is left out of the test, so a document whose position was changed is not
            // inserted a second time.
            q.SQL().Add(QStringLiteral(
                "INSERT INTO PARAM_CERTIFICAT_DOCUMENT (TYPE_CERTIFICAT, RAPPORT_ID, ORDRE) SELECT "
                "CAST(:iType "
                "AS INTEGER), CAST(:iDoc AS INTEGER), CAST(:iOrdre AS INTEGER) WHERE NOT EXISTS (SELECT 1 "
                "FROM "
                "PARAM_CERTIFICAT_DOCUMENT WHERE TYPE_CERTIFICAT = :iType2 AND RAPPORT_ID = :iDoc2)"));
            for (const char *suffixe : {"", "2"}) {
                q.ParamByName(QStringLiteral("iType") + QLatin1String(suffixe)).SetAsInteger(t.type);
                q.ParamByName(QStringLiteral("iDoc") + QLatin1String(suffixe)).SetAsInteger(document);
            }
            q.ParamByName(QStringLiteral("iOrdre")).SetAsInteger(ordre);
            q.ExecSQL();
        }
    }
}

// The jury lines' key holds the sub-class since version 6, so that a teacher
// sits on two sub-classes' juries of one grid. An index made before keeps its
// name and its old columns: it is made again; lines without a sub-class get
// "" so both databases compare them alike.
QStringList CleJuryClasse()
{
    // A unique index treats NULLs as different from one another, so one teacher entered twice with
    // a NULL JURY_ID would pass. COALESCE turns the NULL into 0 or '' and the second line
    // collides. The expressions keep their own parentheses because the list is also joined as it
    // stands into a CREATE INDEX.
    return {QStringLiteral("CODEETUDE"),
            QStringLiteral("CODEGRILLE"),
            QStringLiteral("ANNEESCOLAIRE"),
            QStringLiteral("(COALESCE(JURY_ID, 0))"),
            QStringLiteral("(COALESCE(PROFESSEUR_ID, 0))"),
            QStringLiteral("(COALESCE(SOUS_CLASSE, ''))")};
}

// Rebuilds the index at each run of the seed, even when it already has the present columns, since
// the catalogue is asked for the name only. JURY_CLASSE must exist by then, as the first statement
// updates it.
void MetAJourCleJuryClasse(TDatabase &db)
{
    // Stands before the existence test so that a database without the index gets its NULLs
    // replaced too.
    db.Execute(QStringLiteral("UPDATE JURY_CLASSE SET SOUS_CLASSE = '' WHERE SOUS_CLASSE IS NULL"));
    const bool sqlite = db.Dialect().DialectKind() == SqlDialect::Kind::SQLite;
    TQuery existe(&db);
    // PostgreSQL stores unquoted names in lower case, hence UPPER on the stored name. The
    // visibility test leaves out an index of the same name in a schema off the search path, which
    // the unqualified DROP below would not find.
    existe.SQL().Add(sqlite
                         ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                          "UPPER(name) = :sIndex")
                         : QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class c WHERE c.relkind = 'i' "
                                          "AND UPPER(c.relname) = :sIndex AND "
                                          "pg_catalog.pg_table_is_visible(c.oid)"));
    existe.ParamByName(QStringLiteral("sIndex")).SetAsString(QStringLiteral("UX_JURY_CLASSE_1"));
    existe.Open();
    // Missing: Ensure makes it after the seeds, from the declaration.
    if (existe.Fields(0).AsInteger() == 0)
        return;
    // The old index must go first, because the new one takes the same name and a name in use is
    // refused.
    db.Execute(QStringLiteral("DROP INDEX UX_JURY_CLASSE_1"));
    db.Execute(QStringLiteral("CREATE UNIQUE INDEX UX_JURY_CLASSE_1 ON JURY_CLASSE (%1)")
                   .arg(CleJuryClasse().join(QStringLiteral(", "))));
}
} // namespace

void RegisterInternshipsSchema()
{
    RegisterSchoolSchema();
    const auto S = StageTexte;
    // Each entry pushed into tables gives the name, the columns, the primary key and the plain
    // indexes, with an optional fifth list for the unique keys.
    SchemaModule m;
    m.name = S("internships");
    m.version = 9;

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
    // The pupils' internships (declared in part by the pupil's schema) and
    // their employers.
    // The employer and place indexes serve the checks before an employer's
    // deletion.
    m.tables.push_back({S("STAGE"),
                        {Int(S("STAGE_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                         Int(S("EMPLOYEUR_ID")), DateTime(S("DATE_DEBUT")), DateTime(S("DATE_FIN")),
                         DateTime(S("DATE_RUPTURE")), Text(S("COMMENTAIRE_RUPTURE"), 255), Int(S("DUREE")),
                         Int(S("PERIODE_ESSAI_M")), Float(S("SALAIRE_MENSUEL")), DateTime(S("PREMIER_PAIEMENT")),
                         DateTime(S("DATE_SIGNATURE")), Int(S("DOCS_ID")), Int(S("NB_HEURE_ENTREPRISE")),
                         Int(S("NB_HEURE_FORMATION")), Int(S("TUTEUR_ID")), Int(S("REPRESENTANT_ID")),
                         Int(S("SECTEUR_ACTIVITE_ELEVE_ID")), Int(S("PROF_ID")), Int(S("LIEU_ID"))},
                        {S("STAGE_ID")},
                        {{S("ELEVE_ID")}, {S("ANNEE_SCOLAIRE")}, {S("EMPLOYEUR_ID")}, {S("LIEU_ID")}}});
    {
        // The columns are added in runs of one type, and the runs follow the order of the
        // declaration. Names such as COMMISION_PARIT are the database's own spelling, so
        // correcting one here would declare a different column.
        std::vector<ColumnDef> colonnes{Int(S("EMPLOYEUR_ID"), true)};
        for (const char *c : {"NOM", "RAISON_SOCIALE", "RUE", "NUMERO", "BOITE", "CODE_POSTAL", "LOCALITE", "PAYS",
                              "TELEPHONE", "FAX", "GSM"})
            colonnes.push_back(Text(S(c), 100));
        colonnes.push_back(Memo(S("NOTES")));
        for (const char *c : {"COMMISION_PARIT", "TVA", "COMPTE_BANCAIRE"})
            colonnes.push_back(Text(S(c), 100));
        colonnes.push_back(Int(S("NOMBRE_SALARIE")));
        for (const char *c : {"CODE_NACE", "ONSS", "NOM_ASSURANCE", "NUM_POLICE", "MAIL", "NUM_UNIT_ENTREPRISE"})
            colonnes.push_back(Text(S(c), 100));
        // Seven days with two ends each make fourteen columns, from HOR_LUN_DEB and HOR_LUN_FIN to
        // HOR_DIM_FIN, held as text of up to 20 characters.
        for (const char *jour : {"LUN", "MAR", "MER", "JEU", "VEN", "SAM", "DIM"})
            for (const char *bout : {"DEB", "FIN"})
                colonnes.push_back(Text(S("HOR_") + S(jour) + S("_") + S(bout), 20));
        colonnes.push_back(Int(S("PARENT_ID")));
        colonnes.push_back(Int(S("FLG_TEMPORAIRE")));
        m.tables.push_back({S("EMPLOYEURS"), colonnes, {S("EMPLOYEUR_ID")}, {{S("PARENT_ID")}}});
    }
    m.tables.push_back({S("RESP_EMPLOYEURS"),
                        {Int(S("RESP_EMPLOYEUR_ID"), true), Int(S("EMPLOYEUR_ID")), Text(S("NOM"), 100),
                         Text(S("PRENOM"), 100), Text(S("FONCTION"), 100), Text(S("TUTEUR"), 100),
                         Text(S("TELEPHONE"), 100), Text(S("FAX"), 100), Text(S("GSM"), 100), Text(S("MAIL"), 100)},
                        {S("RESP_EMPLOYEUR_ID")},
                        {{S("EMPLOYEUR_ID")}}});
    m.tables.push_back({S("SECTEUR_ACTIVITE"),
                        {Int(S("SECTEUR_ID"), true), Text(S("LIBELLE"), 100), Text(S("COMMISSION_PARITAIRE"), 255)},
                        {S("SECTEUR_ID")},
                        {}});
    // The pair is the key, so an employer has a sector once at most. EMPLOYEUR_ID comes first in
    // it, which lets the key also serve a search by employer without another index.
    m.tables.push_back({S("SECTEUR_ACTIVITE_EMPLOYEUR"),
                        {Int(S("SECTEUR_ID"), true), Int(S("EMPLOYEUR_ID"), true)},
                        {S("EMPLOYEUR_ID"), S("SECTEUR_ID")},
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
    // A pupil's certificates: one per year, class, grid and type.
    m.tables.push_back(
        {S("DIPLOME"),
         {Int(S("DIPLOME_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
          Text(S("CLASSE_CODE"), 10), Text(S("GRILLE_CODE"), 18), Int(S("TYPE_CERTIFICAT")),
          Int(S("TYPE_RESULTAT")), Int(S("TYPE_SESSION")), Text(S("NUMERO"), 18),
          Text(S("RESTRICTIONS"), 250), Text(S("NOM_CQ1"), 200), Text(S("NOM_CQ2"), 200),
          Text(S("NOM_CQ3"), 200), Text(S("NOM_CQ4"), 200), Text(S("NOM_CQ5"), 200), Text(S("NOM_CQ6"), 200)},
         {S("DIPLOME_ID")},
         {{S("ELEVE_ID")}},
         {{S("ELEVE_ID"), S("CLASSE_CODE"), S("GRILLE_CODE"), S("ANNEE_SCOLAIRE"), S("TYPE_CERTIFICAT")}}});
    // Which classes can obtain which certificate, and the results a type takes.
    m.tables.push_back({S("PARAM_CERTIFICAT"),
                        {Int(S("NIVEAU")), Int(S("TYPE_ENSEIGNEMENT")), Int(S("TYPE_CERTIFICAT"))},
                        {},
                        {}});
    // The label depends on both numbers, so it has to be looked up by type and result together.
    m.tables.push_back({S("PARAM_RESULTAT_CERTIFICAT"),
                        {Int(S("TYPE_CERTIFICAT")), Int(S("TYPE_RESULTAT")), Text(S("LIBELLE"), 50)},
                        {},
                        {}});
    // The decision attestations catalogue, delivered with the database: an
    // attestation is in force up to ANNEE_OBSOLETE (none: still in force).
    m.tables.push_back({S("ATTESTATIONS"),
                        {Int(S("ATTESTATION_ID"), true), Text(S("CODECLASSE"), 20), Int(S("TYPE_RESULTAT")),
                         Text(S("LIBELLE_COURT"), 75), Text(S("LIBELLE_OFFICIEL"), 250),
                         Text(S("NUMERO_ANNEXE"), 30), Text(S("REMARQUES"), 250), Text(S("OBSOLETE"), 1),
                         Int(S("OPTIONS_TYPE")), Int(S("SESSION")), Int(S("AGE_MIN")), Int(S("AGE_MAX")),
                         Int(S("TYPE_CERTIFICAT")), Blob(S("LAYOUT")), Int(S("ANNEE_OBSOLETE"))},
                        {S("ATTESTATION_ID")},
                        {{S("CODECLASSE")}}});
    // The qualification juries: outside members, each grid's jury of a year
    // (a member or a teacher once, NULLs counted as 0) and its approval day.
    m.tables.push_back(
        {S("JURY"),
         {Int(S("JURY_ID"), true), Text(S("NOM"), 60), Text(S("PRENOM"), 60), Int(S("TITRE")),
          Text(S("ADRESSE_RUE"), 80), Text(S("ADRESSE_CP"), 5), Text(S("ADRESSE_LOCALITE"), 30),
          Text(S("ADRESSE_PAYS"), 20), Text(S("COMPETENCES"), 254)},
         {S("JURY_ID")},
         {}});
    // The key lets a teacher sit twice on one grid's jury in a year, once for sub-class A and once
    // for B, but not twice for A. A change to it belongs in CleJuryClasse, so that new and
    // existing databases follow the same rule.
    m.tables.push_back(
        {S("JURY_CLASSE"),
         {Int(S("JURYCLASSEID"), true), Text(S("CODEETUDE"), 20), Text(S("CODEGRILLE"), 20),
          Int(S("ANNEESCOLAIRE")), Int(S("JURY_ID")), Int(S("PROFESSEUR_ID")), Text(S("QUALITE_JURY"), 200),
          Text(S("COURS_PROFESSEUR"), 200), Text(S("SOUS_CLASSE"), 10)},
         {S("JURYCLASSEID")},
         {{S("PROFESSEUR_ID")}},
         {CleJuryClasse()}});
    // The key has no sub-class: one approval date covers the grid's whole jury for the year.
    m.tables.push_back({S("JURY_CLASSE_APROUVE"),
                        {Text(S("CODEETUDE"), 20, true), Text(S("CODEGRILLE"), 20, true),
                         Int(S("ANNEESCOLAIRE"), true), DateTime(S("DATE_APPROBATION"))},
                        {S("CODEETUDE"), S("CODEGRILLE"), S("ANNEESCOLAIRE")},
                        {}});
    // The documents each certificate type prints, in the delivered order.
    m.tables.push_back({S("PARAM_CERTIFICAT_DOCUMENT"),
                        {Int(S("TYPE_CERTIFICAT")), Int(S("RAPPORT_ID")), Int(S("ORDRE"))},
                        {},
                        {}});
    // The employability visa: a pupil's sheets (one per year and number)
    // and each teacher's row of a sheet; codes 0 to 5, never NULL. The
    // column names keep their spelling.
    {
        // Both lists begin with their fixed columns and take the rest from CriteresVisa, so a
        // criterion added there widens the two tables together.
        std::vector<ColumnDef> colonnes{Int(S("VISA_EVALUATION_ELEVE_ID"), true), Int(S("ELEVE_ID"), true),
                                        Int(S("ANNEE_SCOLAIRE"), true), Int(S("NUMERO_EVALUTION"), true),
                                        DateTime(S("DATE_EVALUTATION")), Int(S("STAGE_ID"), true),
                                        Int(S("STAGE_5E_ID"), true), Text(S("COMMENTAIRE"), 255)};
        std::vector<ColumnDef> profs{Int(S("VISA_EVALUATION_PROF_ID"), true), Int(S("VISA_EVALUATION_ELEVE_ID"), true),
                                     Int(S("NUMERO_EVALUTION"), true), Int(S("PROF_ID"), true)};
        // The pupil's columns come first, then the employer's: criteria with Colonne X and Y give
        // X_ELEVE, Y_ELEVE, X_EMPLOYEUR, Y_EMPLOYEUR.
        for (const char *suffixe : {"_ELEVE", "_EMPLOYEUR"})
            for (const TCritereVisa &c : CriteresVisa())
                colonnes.push_back(Int(S(c.Colonne) + S(suffixe), true));
        // A teacher's row holds each criterion once, as X_PROF; further teachers on a sheet add
        // rows, not columns.
        for (const TCritereVisa &c : CriteresVisa())
            profs.push_back(Int(S(c.Colonne) + S("_PROF"), true));
        m.tables.push_back({S("VISA_EVALUATION_ELEVE"),
                            colonnes,
                            {S("VISA_EVALUATION_ELEVE_ID")},
                            {},
                            {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE"), S("NUMERO_EVALUTION")}}});
        m.tables.push_back({S("VISA_EVALUATION_PROF"),
                            profs,
                            {S("VISA_EVALUATION_PROF_ID")},
                            {},
                            {{S("VISA_EVALUATION_ELEVE_ID"), S("PROF_ID")}}});
    }
    // Captures nothing, so it can be kept and run after this function has returned. The jury
    // update belongs here because the declared keys are made after the seeds, when the NULL
    // sub-classes have already been replaced.
    m.seed = [](TDatabase &db) {
        SeedParamCertificats(db);
        SeedDocumentsCertificats(db);
        MetAJourCleJuryClasse(db);
        // These are counter names and do not all match the tables: JURYCLASSE, ATTESTATION and
        // SECTEUR stand beside JURY_CLASSE, ATTESTATIONS and SECTEUR_ACTIVITE. The row is asked
        // for under the exact spelling given here.
        for (const char *name :
             {"EVALUATION_STAGE", "EPREUVE_CERTIFICATIVE", "DIPLOME", "ATTESTATION", "JURY", "JURYCLASSE", "STAGE",
              "EMPLOYEURS", "RESP_EMPLOYEURS", "SECTEUR", "VISA_EVALUATION_ELEVE", "VISA_EVALUATION_PROF"})
            EnsureCounterRow(db, QString::fromLatin1(name));
        for (const char *name : {"DiplomeReferentS", "DiplomeVariant", "DiplomeComplementaires"})
            EnsureCounterRow(db, QString::fromLatin1(name));
    };
    // The module is moved away, so a table or seed set on m after this line would not be
    // registered.
    Schema::Register(std::move(m));
}
