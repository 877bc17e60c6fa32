#include "core/CoreSchema.h"

#include "core/ParamCodes.h"
#include "core/UserCodes.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {
// UTILISATEUR.USER_CODE's width.
constexpr int kUserCodeSize = 10;

void InsertIfMissing(TDatabase &db, const QString &table, const QString &nameCol, const QString &valueCol,
                     const QString &name, int start)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT :sNom, :iValeur").arg(table, nameCol, valueCol));
    q.SQL().Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %2 = :sNom)").arg(table, nameCol));
    q.ParamByName(QStringLiteral("sNom")).SetAsString(name);
    q.ParamByName(QStringLiteral("iValeur")).SetAsInteger(start);
    q.ExecSQL();
}

// The accounts the system itself needs exist from the start, so that their
// protection has rows to protect and a fundamental school can later enable
// its account. No password (MOTPASSE NULL) matches any typed one, the empty
// one included, until an administrator sets one; no right either.
void EnsureSystemUser(TDatabase &db, const QString &code, const QString &nom)
{
    // A deployment's code longer than the column could not be stored as it is.
    if (code.isEmpty() || code.size() > kUserCodeSize)
        return;
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, AUTORISATION) "
                               "SELECT :sCode, :sNom, :sPrenom, 0"));
    q.SQL().Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM UTILISATEUR WHERE USER_CODE = :sCode)"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.ParamByName(QStringLiteral("sNom")).SetAsString(nom);
    q.ParamByName(QStringLiteral("sPrenom")).SetAsString(QStringLiteral("Système"));
    q.ExecSQL();
}
// The grouped-option code was an integer, which lost the official code's
// leading zeros: each number becomes its four digits. 0 was never an official
// code, and nothing beyond four digits fits one: both become no code (NULL),
// which the windows that need a code ask for again.
void ConvertGridOptionCode(TDatabase &db)
{
    const QString column = QStringLiteral("CODE_OPTION_GRP");
    const QString digits = QStringLiteral("CAST(%1 AS VARCHAR(4))").arg(column);
    Schema::ConvertIntegerColumn(
        db, QStringLiteral("GRILLE"), column,
        QStringLiteral("CASE WHEN %1 BETWEEN 1 AND 9999 THEN SUBSTR('000' || %2, LENGTH(%2)) END")
            .arg(column, digits));
}
} // namespace

void EnsureCounterRow(TDatabase &db, const QString &name, int start)
{
    InsertIfMissing(db, QStringLiteral("COUNTERS"), QStringLiteral("TABLE_NAME"), QStringLiteral("VALUE"), name, start);
}

void RemonteCompteurTable(TDatabase &db, const QString &compteur, const QString &table, const QString &cle,
                          int debut)
{
    EnsureCounterRow(db, compteur, debut);
    TQuery max(&db);
    max.SQL().Add(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(cle, table));
    max.Open();
    const int plusHaut = max.Fields(0).AsInteger();
    TQuery q(&db);
    q.SQL().Add(
        QStringLiteral("UPDATE COUNTERS SET VALUE = :iMax WHERE TABLE_NAME = :sCompteur AND VALUE < :iMax"));
    q.ParamByName(QStringLiteral("iMax")).SetAsInteger(plusHaut);
    q.ParamByName(QStringLiteral("sCompteur")).SetAsString(compteur);
    q.ExecSQL();
}

void EnsureGlobalCounterRow(TDatabase &db, const QString &name, int start)
{
    InsertIfMissing(db, QStringLiteral("COMPTEUR_FONCTIONEL"), QStringLiteral("NOM"), QStringLiteral("VALEUR"), name,
                    start);
}

void RegisterCoreSchema()
{
    SchemaModule m;
    m.name = QStringLiteral("core");
    m.version = 9; // 7: GRILLE.CODE_OPTION_GRP holds the code's four digits as text; 8: VERROU_ARGENT; 9: TACHE
    // The draws address these two tables by column position: keep the order.
    m.tables.push_back({QStringLiteral("COUNTERS"),
                        {Text(QStringLiteral("TABLE_NAME"), 30, true), Int(QStringLiteral("VALUE"), true)},
                        {QStringLiteral("TABLE_NAME")},
                        {}});
    // Never holds a row: money writes lock it first (TTransactionArgent).
    m.tables.push_back({QStringLiteral("VERROU_ARGENT"),
                        {Int(QStringLiteral("VERROU_ID"), true)},
                        {QStringLiteral("VERROU_ID")},
                        {}});
    m.tables.push_back({QStringLiteral("COMPTEUR_FONCTIONEL"),
                        {Text(QStringLiteral("NOM"), 30, true), Int(QStringLiteral("VALEUR"))},
                        {QStringLiteral("NOM")},
                        {}});
    // Wider than the historical 10/80 characters: one code is eleven
    // characters long and enciphered secrets need room.
    m.tables.push_back({QStringLiteral("PARAM"),
                        {Text(QStringLiteral("CODE_PARAM"), 12, true), Text(QStringLiteral("VALEUR"), 255),
                         Text(QStringLiteral("ACTIF"), 1)},
                        {QStringLiteral("CODE_PARAM")},
                        {}});
    m.tables.push_back({QStringLiteral("UTILISATEUR"),
                        {Text(QStringLiteral("USER_CODE"), kUserCodeSize, true), Text(QStringLiteral("NOM"), 30),
                         Text(QStringLiteral("PRENOM"), 30), Text(QStringLiteral("MOTPASSE"), 255),
                         Text(QStringLiteral("FLG_MODIFICATION"), 1), Text(QStringLiteral("NUM_COMPTE"), 16),
                         Int(QStringLiteral("CPT_JUSTIFICATIF")), Text(QStringLiteral("TYPE_STRUCTURE"), 1),
                         Int(QStringLiteral("FLG_ONLY_BIBLIO")), Int(QStringLiteral("FLG_ONLY_PRESENCE")),
                         Text(QStringLiteral("MAIL"), 250), Text(QStringLiteral("TELEPHONE"), 30),
                         Int(QStringLiteral("AUTORISATION")), Text(QStringLiteral("FONCTION"), 40),
                         Int(QStringLiteral("FLG_REMOTE")), Text(QStringLiteral("CODE_IMPLANTATION"), 10),
                         Int(QStringLiteral("FLG_FINANCE"))},
                        {QStringLiteral("USER_CODE")},
                        {}});
    m.tables.push_back({QStringLiteral("PARAM_ECOLE"),
                        {Int(QStringLiteral("PARAM_ECOLE_ID"), true), Memo(QStringLiteral("VALEUR"))},
                        {QStringLiteral("PARAM_ECOLE_ID")},
                        {}});
    // The school key's fingerprint (SHA-256 of the key file, never the key):
    // one row, written by the first workstation that uses a key.
    m.tables.push_back({QStringLiteral("CLE_ECOLE"),
                        {Int(QStringLiteral("CLE_ECOLE_ID"), true), Text(QStringLiteral("EMPREINTE_SHA256"), 64, true)},
                        {QStringLiteral("CLE_ECOLE_ID")},
                        {}});
    m.tables.push_back({QStringLiteral("IMAGE_ECOLE"),
                        {Int(QStringLiteral("IMAGE_ID"), true), {QStringLiteral("IMAGE_PIC"), ColType::Blob, 0, true}},
                        {QStringLiteral("IMAGE_ID")},
                        {}});
    m.tables.push_back({QStringLiteral("GRILLE"),
                        {Text(QStringLiteral("CLASSE_CODE"), 10, true), Text(QStringLiteral("GRILLE_CODE"), 18, true),
                         Text(QStringLiteral("DESCRIPTIF"), 60), Text(QStringLiteral("CHOIX"), 18),
                         DateTime(QStringLiteral("LAST_MODIF_DATE")), Text(QStringLiteral("TYPE_STRUCTURE"), 1),
                         Text(QStringLiteral("LIBELLE_OFFICIEL"), 255), Text(QStringLiteral("PHASE"), 40),
                         Text(QStringLiteral("SECTEUR_PROFESS"), 100), Text(QStringLiteral("GROUPE_PROFESS"), 100),
                         Text(QStringLiteral("METIER"), 100), Int(QStringLiteral("SECTION")),
                         Int(QStringLiteral("CODE_DOMINANTE")), Text(QStringLiteral("CODE_OPTION_GRP"), 4),
                         Int(QStringLiteral("HEURE_OPTION_GRP")), Text(QStringLiteral("CODE_ETNIC"), 250),
                         Text(QStringLiteral("OBSOLETE"), 1), Int(QStringLiteral("TYPE_OPTION_SPECIFIQUE")),
                         Int(QStringLiteral("FLG_ARTICLE45")), Int(QStringLiteral("NIVEAU_C3D")),
                         Int(QStringLiteral("FLG_DFPC_6TQ"))},
                        {QStringLiteral("CLASSE_CODE"), QStringLiteral("GRILLE_CODE")},
                        {}});
    m.tables.push_back({QStringLiteral("CLASSE"),
                        {Text(QStringLiteral("CLASSE_CODE"), 10, true), Text(QStringLiteral("DEGRE"), 60),
                         Text(QStringLiteral("ANNEE"), 40), Text(QStringLiteral("NIVEAU"), 2),
                         Int(QStringLiteral("TYPE_ENSEIGNEMENT")), Text(QStringLiteral("OBSOLETE"), 1)},
                        {QStringLiteral("CLASSE_CODE")},
                        {}});
    // The technical log: keys drawn from the counter LOG_TECHNIQUE, the first
    // row being 1 (the first-run test looks for row 1).
    m.tables.push_back({QStringLiteral("LOG_TECHNIQUE"),
                        {Int(QStringLiteral("LOG_TECHNIQUE_ID"), true), DateTime(QStringLiteral("DATE_LOG"), true),
                         Int(QStringLiteral("TYPE_LOG"), true), Int(QStringLiteral("TYPE_ACTION"), true),
                         Text(QStringLiteral("NOM_PC"), 40), Text(QStringLiteral("VERSION_QUIO"), 20),
                         Text(QStringLiteral("NOM_USER"), 40), Text(QStringLiteral("MESSAGE"), 250),
                         Int(QStringLiteral("TYPE_ERREUR"))},
                        {QStringLiteral("LOG_TECHNIQUE_ID")},
                        {}});
    // One row per workstation connection of a user; DATE_FIN stays empty
    // while the program runs (the list of connected users).
    m.tables.push_back({QStringLiteral("USER_QUIO"),
                        {Int(QStringLiteral("USER_ID"), true), Text(QStringLiteral("USER_CODE"), 40, true),
                         Text(QStringLiteral("NOM_PC"), 40), Text(QStringLiteral("VERSION_QUIO"), 20),
                         DateTime(QStringLiteral("DATE_CONNEXION"), true), DateTime(QStringLiteral("DATE_FIN"))},
                        {QStringLiteral("USER_ID")},
                        {}});
    // The main window's task list.
    m.tables.push_back({QStringLiteral("TACHE"),
                        {Int(QStringLiteral("TACHE_ID"), true), Text(QStringLiteral("LIBELLE"), 100),
                         Int(QStringLiteral("FLG_EFFECTUE")), DateTime(QStringLiteral("DATE_ACTION")),
                         DateTime(QStringLiteral("DATE_MAX"))},
                        {QStringLiteral("TACHE_ID")},
                        {}});
    m.seed = [](TDatabase &db) {
        ConvertGridOptionCode(db);
        for (const char *name : {"CPT_ABSENCE_GLOBAL", "CPT_LIVRE", "CPT_PERSONNEL", "CPT_SMS",
                                 "NUMERO_COMMANDE_REPAS", "NUMERO_TICKET_REPAS"})
            EnsureGlobalCounterRow(db, QString::fromLatin1(name));
        for (const char *name : {"DBDOC_PIA", "LOG_TECHNIQUE", "USER_QUIO"})
            EnsureCounterRow(db, QString::fromLatin1(name));
        db.Execute(QStringLiteral("INSERT INTO PARAM_ECOLE (PARAM_ECOLE_ID) SELECT 3 "
                                  "WHERE NOT EXISTS (SELECT 1 FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = 3)"));
        SeedParamRows(db);
        EnsureSystemUser(db, TechnicalUserCode(), QStringLiteral("Compte technique"));
        EnsureSystemUser(db, FundamentalUserCode(), QStringLiteral("Compte fondamental"));
    };
    Schema::Register(std::move(m));

    // The PARAM rows of codes added to the table later, in a database made
    // before them: the parameters window's save only updates existing rows.
    SchemaModule lignesParam;
    lignesParam.name = QStringLiteral("core-param");
    lignesParam.version = 1; // 1: SMS_RELAIS
    lignesParam.seed = [](TDatabase &db) { SeedParamRows(db); };
    Schema::Register(std::move(lignesParam));

    SchemaModule documents;
    documents.name = QStringLiteral("core-documents");
    documents.database = QStringLiteral("DOCUMENTS");
    documents.version = 1;
    // The document's bytes are read by position: keep the order.
    documents.tables.push_back({QStringLiteral("PIA"),
                                {Int(QStringLiteral("PIA_ID"), true), Int(QStringLiteral("ELEVE_ID"), true),
                                 Int(QStringLiteral("TYPE_DOCUMENT"), true), DateTime(QStringLiteral("DATE_DOCUMENT")),
                                 Blob(QStringLiteral("DOCUMENT"))},
                                {QStringLiteral("PIA_ID")},
                                {{QStringLiteral("ELEVE_ID"), QStringLiteral("TYPE_DOCUMENT")}}});
    Schema::Register(std::move(documents));
}
