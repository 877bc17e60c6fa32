/*
 * Moves the rows of one pupil identifier onto another, or archives a duplicate pupil, across the
 * main database. The entry points check first, then run their SQL through one transaction wrapper
 * that turns an exception into text, so an empty text means success. Which tables are touched is
 * worked out from the registered schema rather than from a fixed list, except for tables that have
 * a rule of their own. A duplicate is merged first and archived second, because the archive
 * refuses while other tables still name the source. The report card step depends on a hook held
 * for the whole process, which has to be set before the merge runs.
 */
#include "students/FusionDossiers.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"

#include <QMap>
#include <QSet>

#include <exception>
#include <utility>

namespace {

using FdLieur = std::function<void(TQuery &)>;

// The caller's binder fills the parameters after the text is set and before execution, because the
// parameter names come from the text. The count is read from the same query object once the
// statement has run.
int FdExec(const QString &sql, const FdLieur &lie)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    lie(q);
    q.ExecSQL();
    return q.RowsAffected();
}

// The pupils' column of a table: ELEVE_ID, or ELEVEID for the few that
// spell it so; empty for the others.
struct FdTable
{
    // Stays empty while the modules are being read and is settled once all columns are known. An
    // empty value keeps the table out of every merge and archive step.
    QString colonne;
    // Union of the columns declared for this table name by the modules retained; the archive also
    // uses it to find the columns ETUDES shares with its archive table.
    QSet<QString> colonnes;
    // Each entry is one complete key. FdDeplaceTable looks for collisions key by key, so columns
    // of different keys must not be pooled.
    std::vector<QStringList> uniques; // key and unique indexes
};

// Archives of deleted rows keep the identifier they had.
bool FdEstArchive(const QString &table)
{
    // Besides staying out of the moves, these tables must not count as remaining data:
    // ArchiveDoublon itself writes the source's identifier into ETUDES_SUPPRIMEE and would
    // otherwise block its own work.
    return table.startsWith(QLatin1String("TECH_")) || table == QLatin1String("ETUDES_SUPPRIMEE");
}

// Builds the map afresh on each call, so it follows the modules enabled at that moment. Callers
// take it once, before their transaction starts, and use that copy throughout.
QMap<QString, FdTable> FdTablesSchema()
{
    QMap<QString, FdTable> tables;
    for (const SchemaModule &m : Schema::Modules()) {
        if (m.database.compare(QLatin1String("dbitm"), Qt::CaseInsensitive) != 0)
            continue;
        // The predicate needs an open main database object; without one the module is kept rather
        // than dropped.
        if (m.enabled && DataModule1 && DataModule1->DBItm && !m.enabled(*DataModule1->DBItm))
            continue;
        for (const TableDef &t : m.tables) {
            // Indexing creates the entry or finds the existing one, so two modules declaring the
            // same table add to one definition instead of replacing each other.
            FdTable &f = tables[t.name];
            for (const ColumnDef &c : t.columns)
                f.colonnes.insert(c.name);
            if (!t.primaryKey.isEmpty())
                f.uniques.push_back(t.primaryKey);
            for (const QStringList &u : t.uniqueIndexes)
                f.uniques.push_back(u);
        }
    }
    // A second pass, since a later module may add the pupil's column to a table already met.
    // ELEVE_ID wins when a table has both spellings.
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        if (it->colonnes.contains(QStringLiteral("ELEVE_ID")))
            it->colonne = QStringLiteral("ELEVE_ID");
        else if (it->colonnes.contains(QStringLiteral("ELEVEID")))
            it->colonne = QStringLiteral("ELEVEID");
    }
    return tables;
}

// The tables the earlier merge of two files already treats, each by its own
// rule (absences by day and period, one address, one photo...).
const QSet<QString> &FdTablesFusionneEleves()
{
    // Membership keeps a table away from FdDeplaceTable, whose rule of replacing the kept file's
    // row would otherwise be applied on top of the specific one. A table with its own treatment in
    // TEcole::FusionneEleves belongs here.
    static const QSet<QString> t{
        QStringLiteral("ABSENCES"),     QStringLiteral("ADRESSE"),
        QStringLiteral("BULLETIN_ELEVE"), QStringLiteral("DOCUMENT_ELEVE"),
        QStringLiteral("EI_ELEVE"),      QStringLiteral("ELEVES"),
        QStringLiteral("EMPRUNT_LIVRE"), QStringLiteral("ENGAGEMENTS_ELEVE"),
        QStringLiteral("ETUDES"),        QStringLiteral("EVALUATION_COMPETENCE_PIA"),
        QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("GROUPE_CLASSES"),
        QStringLiteral("INFO_ELEVE"),    QStringLiteral("PHOTO_ELEVE"),
        QStringLiteral("STAGE")};
    return t;
}

// The rows of `n` move to `o`; where a key or unique index holds the pupil's
// column, the current file's row replaces the one of the kept file that has
// the same other key values.
void FdDeplaceTable(const QString &table, const FdTable &def, int n, int o)
{
    // One binder serves all the statements below: iActuel is the identifier that disappears,
    // iGarde the one that stays. A name absent from a statement is skipped.
    auto lie = [&](TQuery &q) {
        if (TParam *p = q.FindParam(QStringLiteral("iGarde")))
            p->SetAsInteger(o);
        if (TParam *p = q.FindParam(QStringLiteral("iActuel")))
            p->SetAsInteger(n);
    };
    const QString &k = def.colonne;
    // Has to run before the deletion below, while both rows still exist. With 50 paid on the kept
    // file and 30 on the current one for the same month, the current row becomes 80; where a key
    // covers pupil, year and month, the kept row is then deleted and the 80 moves over. The EXISTS
    // leaves months paid on one file only unchanged.
    if (table == QLatin1String("PAIEMENTS") && k == QLatin1String("ELEVE_ID")) {
        // A month both files paid is one row of the month: it keeps what
        // both paid, never only one of the amounts.
        FdExec(QStringLiteral(
                   "UPDATE PAIEMENTS SET MONTANT_VERSE = COALESCE(MONTANT_VERSE, 0) + (SELECT "
                   "COALESCE(SUM(G.MONTANT_VERSE), 0) FROM PAIEMENTS G WHERE G.ELEVE_ID = :iGarde AND "
                   "G.ANNEE_SCOLAIRE = PAIEMENTS.ANNEE_SCOLAIRE AND G.MOIS = PAIEMENTS.MOIS) WHERE ELEVE_ID = "
                   ":iActuel AND EXISTS (SELECT 1 FROM PAIEMENTS G WHERE G.ELEVE_ID = :iGarde AND "
                   "G.ANNEE_SCOLAIRE = PAIEMENTS.ANNEE_SCOLAIRE AND G.MOIS = PAIEMENTS.MOIS)"),
               lie);
    }
    // Clears the way for the final UPDATE, which would break a unique key if both files held the
    // same other values. With key (ELEVE_ID, ANNEE_SCOLAIRE), current 12 and kept 7, the row (7,
    // 2024) is deleted only if (12, 2024) exists; (7, 2023) stays.
    for (const QStringList &u : def.uniques) {
        // A key without the pupil's column cannot collide, because the move changes nothing else
        // in the row.
        if (!u.contains(k))
            continue;
        QStringList conditions;
        conditions << QStringLiteral("X.%1 = :iActuel").arg(k);
        // Two NULLs are matched explicitly, since plain equality with NULL is not true in SQL and
        // such a pair would be missed. A key made of the pupil's column alone adds no condition
        // here, so any current row replaces the kept one.
        for (const QString &c : u)
            if (c != k)
                conditions << QStringLiteral("(X.%1 = %2.%1 OR (X.%1 IS NULL AND %2.%1 IS NULL))").arg(c, table);
        FdExec(QStringLiteral("DELETE FROM %1 WHERE %2 = :iGarde AND EXISTS (SELECT 1 FROM %1 X WHERE %3)")
                   .arg(table, k, conditions.join(QStringLiteral(" AND "))),
               lie);
    }
    // Comes last: at this point no kept row shares a declared key with a moving row. Rows without
    // a counterpart simply change owner.
    FdExec(QStringLiteral("UPDATE %1 SET %2 = :iGarde WHERE %2 = :iActuel").arg(table, k), lie);
}

// Reads the first column of the first row, so the statement must put its count there; no row at
// all gives 0.
int FdCompte(const QString &sql, const FdLieur &lie)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    lie(q);
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
}

// `quoi` is the subject that opens the sentence. The closing line promises that nothing was saved,
// so this text suits only failures that came out of FdEnTransaction.
QString FdMessageEchec(const QString &quoi, const QString &detail)
{
    return quoi + QStringLiteral(" n'a pas pu être faite : ") + detail +
           QStringLiteral("\r\nAucune modification n'a été enregistrée.");
}

// Runs `work` in one transaction; the failure's text, empty on success.
QString FdEnTransaction(const std::function<void()> &work)
{
    // Commit is inside the try, so a failing commit is reported like a failing step. When `work`
    // throws, Commit is not reached and its writes are abandoned with `tx`.
    try {
        TSaveTransaction tx;
        work();
        tx.Commit();
        return {};
    } catch (const Exception &e) {
        // An exception without text still needs a non-empty result, because callers read an empty
        // string as success.
        return e.Message().isEmpty() ? QStringLiteral("erreur inconnue") : e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// A static inside a function is built on first use, so the hook can be registered even during
// static initialisation of another unit.
FusionDossiers::TCopieBulletin &FdHookBulletin()
{
    static FusionDossiers::TCopieBulletin hook;
    return hook;
}

} // namespace

namespace FusionDossiers {

// The order is a contract: position i here names the text at position i in both lists given to
// ChampsDifferents.
const QStringList &ChampsCompares()
{
    static const QStringList c{QStringLiteral("Nom"),         QStringLiteral("DateNaissance"),
                               QStringLiteral("LieuNaissance"), QStringLiteral("PaysNaissance"),
                               QStringLiteral("NomResponsable"), QStringLiteral("PrenomResponsable"),
                               QStringLiteral("Adresse"),     QStringLiteral("Numero"),
                               QStringLiteral("Boite"),       QStringLiteral("CodePostal"),
                               QStringLiteral("Localite")};
    return c;
}

QStringList ChampsDifferents(const QStringList &actuel, const QStringList &precedent)
{
    QStringList differents;
    const QStringList &noms = ChampsCompares();
    // value(i) yields an empty text past the end, so short lists are accepted and a missing text
    // equals an empty one. Entries beyond the compared names are ignored. "Dupont" against
    // "DUPONT" counts as different.
    for (int i = 0; i < noms.size(); ++i)
        if (actuel.value(i) != precedent.value(i))
            differents << noms[i];
    return differents;
}

QString MessageIdentiques()
{
    return QStringLiteral("Les informations de cet élèves sont identiques sur les 2 années.\r\n"
                          "Aucune fusion n'a lieu d'être.");
}

QString QuestionFusion(const QString &nomActuel, const QString &nomPrecedent)
{
    return QStringLiteral("Confirmez-vous la fusion du dossier de l'élève ") + nomActuel +
           QStringLiteral("\r\n avec les informations de l'année précédente reprises sous le nom de ") +
           nomPrecedent + QStringLiteral(" ?");
}

// ELEVES is left out because its row is the pupil itself, not a row that refers to one. The
// blocking check in ArchiveDoublon applies the same filter.
QStringList TablesEleve()
{
    QStringList noms;
    const auto tables = FdTablesSchema();
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        if (!it->colonne.isEmpty() && it.key() != QLatin1String("ELEVES") && !FdEstArchive(it.key()))
            noms << it.key();
    noms.sort();
    return noms;
}

// The older identifier survives: rows move from `actuelId` to `precedentId`, so swapping the
// arguments would keep the wrong file.
bool FusionneDossierScolaire(TEcole &ecole, int actuelId, int precedentId)
{
    ExigeDroit();
    if (actuelId <= 0 || precedentId <= 0)
        return false;
    if (actuelId == precedentId) {
        ShowInfo(MessageIdentiques());
        return false;
    }
    const int annee = ecole.AnneeScolaire;
    // Counts the study rows still open this year on the file to be kept; one is enough to refuse,
    // as the merge would bring in the current file's enrolment as well. Temporary rows, marked
    // "O", do not count. COALESCE matters because NULL <> 'O' is not true in SQL and would drop a
    // row that has no mark.
    const int inscrit = FdCompte(
        QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = :iGarde AND ANNEE_SCOLAIRE = :iAnnee "
                       "AND DATE_SORTIE IS NULL AND COALESCE(TEMPORAIRE, :sVide) <> :sTemp"),
        [&](TQuery &q) {
            q.ParamByName(QStringLiteral("iGarde")).SetAsInteger(precedentId);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
            q.ParamByName(QStringLiteral("sVide")).SetAsString(QStringLiteral(""));
            q.ParamByName(QStringLiteral("sTemp")).SetAsString(QStringLiteral("O"));
        });
    if (inscrit > 0) {
        ShowWarning(QStringLiteral("L'élève de l'année précédente est déjà inscrit dans l'année en cours.\r\n"
                                   "La fusion est refusée : choisissez l'élève inscrit l'année précédente "
                                   "seulement."));
        return false;
    }
    const auto tables = FdTablesSchema();
    // The specific merge runs first, then the generic move of the remaining tables. Both share the
    // transaction, so a failure on the last table also undoes the work of FusionneEleves.
    const QString echec = FdEnTransaction([&] {
        ecole.FusionneEleves(actuelId, precedentId);
        for (auto it = tables.cbegin(); it != tables.cend(); ++it)
            if (!it->colonne.isEmpty() && !FdTablesFusionneEleves().contains(it.key()) &&
                !FdEstArchive(it.key()))
                FdDeplaceTable(it.key(), *it, actuelId, precedentId);
    });
    if (!echec.isEmpty()) {
        ShowError(FdMessageEchec(QStringLiteral("La fusion des dossiers"), echec));
        return false;
    }
    return true;
}

// Replaces the previous hook; passing an empty function turns the report card step off.
void SetCopieBulletinHook(TCopieBulletin hook)
{
    FdHookBulletin() = std::move(hook);
}

// Shows nothing itself, so callers choose how to present the text. The checks go from cheap to
// costly, and the first that fails gives the message. Names must match exactly, case included.
QString RefusDoublon(TEcole &ecole, int sourceId, const QString &nomSource, int destinationId,
                     const QString &nomDestination, bool archive)
{
    if (sourceId <= 0 || destinationId <= 0)
        return QStringLiteral("Veuillez choisir l'élève source et l'élève de destination.");
    if (sourceId == destinationId)
        return QStringLiteral("L'élève source et l'élève de destination sont le même dossier (ID %1).\r\n"
                              "Aucune fusion n'a lieu d'être.")
            .arg(sourceId);
    if (nomSource != nomDestination)
        return QStringLiteral("Le nom de l'élève n'est pas identique.");
    // Only the merge is limited to a pupil of a single year; with `archive` true the test is not
    // even called.
    if (!archive && !ecole.IsEleveUneAnnee(sourceId))
        return QStringLiteral("L'élève est présent dans plusieurs année. Ce module ne traite qu'une seule année");
    return {};
}

bool FusionneDoublon(TEcole &ecole, int sourceId, const QString &nomSource, int destinationId,
                     const QString &nomDestination, QStringList &journal)
{
    ExigeDroit();
    const QString refus = RefusDoublon(ecole, sourceId, nomSource, destinationId, nomDestination, false);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return false;
    }
    // Looked up in the registered schema, so an installation without the councils module logs the
    // step as not done instead of failing.
    const bool avecConseils = Schema::FindTable(QStringLiteral("CONSEIL_CLASSE")) != nullptr;
    // Lines gather here and reach `journal` after the transaction ends. Each is added once its
    // step has returned, so after a failure the log stops at the last step that succeeded.
    QStringList lignes;
    QString echecBulletin;
    const QString echec = FdEnTransaction([&] {
        if (const TCopieBulletin &copie = FdHookBulletin()) {
            // A card that cannot be copied leaves the card as it was, and the
            // other steps go on.
            TDatabase *db = DataModule1->DBItm;
            // The savepoint confines the damage of a failed copy: its partial writes can be undone
            // without losing the enclosing transaction.
            db->Execute(QStringLiteral("SAVEPOINT fusion_bulletin"));
            try {
                copie(ecole, sourceId, destinationId);
            } catch (const Exception &e) {
                echecBulletin = e.Message().isEmpty() ? QStringLiteral("erreur inconnue") : e.Message();
            } catch (const std::exception &e) {
                echecBulletin = QString::fromUtf8(e.what());
            }
            // Rolling back to a savepoint does not remove it, so the RELEASE that follows runs in
            // both cases.
            if (!echecBulletin.isEmpty())
                db->Execute(QStringLiteral("ROLLBACK TO SAVEPOINT fusion_bulletin"));
            db->Execute(QStringLiteral("RELEASE SAVEPOINT fusion_bulletin"));
            lignes << (echecBulletin.isEmpty() ? QStringLiteral("Bulletins traités")
                                               : QStringLiteral("Bulletins NON traités"));
        } else {
            lignes << QStringLiteral("Bulletins NON traités");
        }
        lignes << QStringLiteral("Absences traitées (%1)").arg(ecole.FusionneAbsences(sourceId, destinationId));
        lignes << QStringLiteral("Suivi scolaire traités (%1)")
                      .arg(ecole.TransfereDocumentsEtSuivi(sourceId, destinationId));
        lignes << QStringLiteral("Fait disciplinaires traités (%1)")
                      .arg(ecole.TransfereFaitsDiscipline(sourceId, destinationId));
        lignes << QStringLiteral("Frais Scolaires traités (%1)")
                      .arg(ecole.TransfereFraisEleve(sourceId, destinationId));
        lignes << QStringLiteral("Paiements Frais traités (%1)")
                      .arg(ecole.TransferePaiementsFrais(sourceId, destinationId));
        lignes << QStringLiteral("Repas traités (%1)").arg(ecole.TransfereRepas(sourceId, destinationId));
        lignes << QStringLiteral("Paiements Repas traités (%1)")
                      .arg(ecole.TransferePaiementsRepas(sourceId, destinationId));
        if (avecConseils) {
            CopieConseilsClasse(sourceId, destinationId);
            lignes << QStringLiteral("Conseils de classe 1 traités");
        } else {
            lignes << QStringLiteral("Conseils de classe NON traités");
        }
    });
    // The step lines are added even when the transaction failed; the cancellation line after them
    // tells the reader that none of those steps was kept.
    journal << lignes;
    // The copy's error was caught inside the transaction, so it is shown here and does not change
    // the return value.
    if (!echecBulletin.isEmpty())
        ShowError(echecBulletin);
    if (!echec.isEmpty()) {
        journal << QStringLiteral("Fusion annulée : aucune modification n'a été enregistrée");
        ShowError(FdMessageEchec(QStringLiteral("La fusion du dossier en doublon"), echec));
        return false;
    }
    return true;
}

int CopieConseilsClasse(int sourceId, int destinationId)
{
    ExigeDroit();
    // Remediation types are copied by identifier, an obsolete one included.
    int crees = 0;
    // Only the source's years are visited, each with its own pair of models, and the counts are
    // summed: 3 created in one year and 0 in another return 3.
    for (const int annee : TConseilsClasse::AnneesEleve(sourceId)) {
        TConseilsClasse source(sourceId, annee, nullptr);
        TConseilsClasse cible(destinationId, annee, nullptr);
        crees += cible.CopieDe(source);
    }
    return crees;
}

// ELEVES is absent on purpose: TEcole::SupprimeEleve handles that row once these are gone. A table
// added here has its source rows deleted without being moved to the destination.
const QStringList &TablesDossierEleve()
{
    static const QStringList t{
        QStringLiteral("ADRESSE"),           QStringLiteral("INFO_ELEVE"),       QStringLiteral("INFO_ELEVE_ANNEE"),
        QStringLiteral("INFO_APPRENTISSAGE"), QStringLiteral("SANTE_ELEVE"),      QStringLiteral("TRANSPORT_ELEVE"),
        QStringLiteral("DROIT_IMAGE_ELEVE"), QStringLiteral("PHOTO_ELEVE"),      QStringLiteral("SORTIE_ELEVE"),
        QStringLiteral("PARENT_ELEVE"),      QStringLiteral("ETUDES")};
    return t;
}

bool ArchiveDoublon(TEcole &ecole, int sourceId, const QString &nomSource, int destinationId,
                    const QString &nomDestination)
{
    ExigeDroit();
    const QString refus = RefusDoublon(ecole, sourceId, nomSource, destinationId, nomDestination, true);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return false;
    }
    const auto tables = FdTablesSchema();
    // Tolerates a statement without iSource, and is reused inside the larger binder of the archive
    // INSERT.
    auto lieSource = [&](TQuery &q) {
        if (TParam *p = q.FindParam(QStringLiteral("iSource")))
            p->SetAsInteger(sourceId);
    };
    QStringList bloque;
    const QString echec = FdEnTransaction([&] {
        // The study rows are kept as a removed row is, with the user's code.
        QStringList colonnes;
        // Keeps the columns that both tables have, so a column known to one side only cannot break
        // the copy. USER_CODE and DATE_SUPPRESSION are excluded because they receive bound values
        // and would otherwise be named twice.
        if (const TableDef *t = Schema::FindTable(QStringLiteral("ETUDES_SUPPRIMEE")))
            for (const ColumnDef &c : t->columns)
                if (c.name != QLatin1String("USER_CODE") && c.name != QLatin1String("DATE_SUPPRESSION") &&
                    tables.value(QStringLiteral("ETUDES")).colonnes.contains(c.name))
                    colonnes << c.name;
        const QString liste = colonnes.join(QStringLiteral(", "));
        // The same list serves as target and as selection, which keeps the columns aligned. This
        // must precede the deletions below, since ETUDES is among the tables emptied.
        FdExec(QStringLiteral("INSERT INTO ETUDES_SUPPRIMEE (%1, USER_CODE, DATE_SUPPRESSION) SELECT %1, :sUser, "
                              ":dSuppression FROM ETUDES WHERE ELEVE_ID = :iSource")
                   .arg(liste),
               [&](TQuery &q) {
                   lieSource(q);
                   q.ParamByName(QStringLiteral("sUser")).SetAsString(CurrentUser.NomUtilisateur.left(10));
                   q.ParamByName(QStringLiteral("dSuppression")).SetAsDateTime(Clock::Now());
               });
        // A listed table that the enabled modules do not declare, or that has no pupil's column,
        // is skipped rather than queried.
        for (const QString &t : TablesDossierEleve())
            if (tables.contains(t) && !tables.value(t).colonne.isEmpty())
                FdExec(QStringLiteral("DELETE FROM %1 WHERE %2 = :iSource").arg(t, tables.value(t).colonne),
                       lieSource);
        // Whatever else still names the source would lose its pupil.
        for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
            if (it->colonne.isEmpty() || it.key() == QLatin1String("ELEVES") || FdEstArchive(it.key()))
                continue;
            // Runs after the deletions, so what is found lies outside the pupil's own file. A
            // single leftover row in PAIEMENTS, for instance, puts that name in the message.
            if (FdCompte(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :iSource").arg(it.key(), it->colonne),
                         lieSource) > 0)
                bloque << it.key();
        }
        // All blocking tables are collected before throwing, so the user sees the whole list at
        // once. The exception also undoes the archive rows and deletions already made.
        if (!bloque.isEmpty())
            throw Exception(QStringLiteral("des données de l'élève restent dans %1 ; faites d'abord la fusion.")
                                .arg(bloque.join(QStringLiteral(", "))));
        ecole.SupprimeEleve(sourceId);
        // Confirms the outcome in the database instead of relying on SupprimeEleve to raise; a row
        // still present becomes a failure and cancels everything.
        if (FdCompte(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = :iSource"), lieSource) != 0)
            throw Exception(QStringLiteral("le dossier de l'élève n'a pas été archivé."));
    });
    if (!echec.isEmpty()) {
        ShowError(FdMessageEchec(QStringLiteral("L'archivage de l'élève en doublon"), echec));
        return false;
    }
    return true;
}

} // namespace FusionDossiers
