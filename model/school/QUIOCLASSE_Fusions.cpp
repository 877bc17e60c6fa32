// Duplicate student files: moving one file's rows to the other table by
// table, archiving and deleting the emptied file, and the merges of the
// online pre-enrolment's files by national number.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"

#include <QSet>

namespace {

// One UPDATE moving the rows of `sourceId` to `cibleId`; the rows moved.
int DeplaceLignesFichier(const char *table, const char *colonne, int sourceId, int cibleId)
{
    ExigeDroit();
    TQueryInternal q;
    // Table and column are spliced into the text, so callers must pass literals, never outside
    // input. The target's own rows are not looked at: nothing is replaced or compared, unlike in
    // FusionneAbsences.
    q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = :sDestinationID WHERE %2 = :sSourceID")
                    .arg(QLatin1String(table), QLatin1String(colonne)));
    q.ParamByName(QStringLiteral("sDestinationID")).SetAsInteger(cibleId);
    q.ParamByName(QStringLiteral("sSourceID")).SetAsInteger(sourceId);
    q.ExecSQL();
    return q.RowsAffected();
}

// The other files holding that national number.
QList<int> AutresFichiersNiss(const QString &niss, int eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // The file eleveId is excluded, so the result holds only its possible merge partners, lowest
    // id first.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE NISS = :sNiss AND ELEVE_ID <> :sEleveID "
                               "ORDER BY ELEVE_ID"));
    q.ParamByName(QStringLiteral("sNiss")).SetAsString(niss);
    q.ParamByName(QStringLiteral("sEleveID")).SetAsInteger(eleveId);
    q.Open();
    QList<int> ids;
    for (q.First(); !q.Eof(); q.Next())
        ids << q.Fields(0).AsInteger();
    return ids;
}

void MessagePlusieursNiss(const QString &niss)
{
    ShowMessage(
        QStringLiteral("Il existe plusieurs élèves possédant le même numéro de registre national : ") + niss +
        QStringLiteral("\r\nVeuillez contacter le support Quio pour traiter ce cas de figure."));
}

// Faite means the rows were moved and the file deleted. Plusieurs means two or more other files
// share the number, Aucune that there is none; in both cases FusionneFichierNiss has written
// nothing.
enum class TFusionNiss { Faite, Plusieurs, Aucune };

} // namespace

bool TEcole::IsEleveUneAnnee(int eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(DISTINCT ANNEE_SCOLAIRE) FROM ETUDES WHERE ELEVE_ID = :iEleve"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.Open();
    // Years are counted once however many study rows they hold, and a pupil without study rows
    // also gives true.
    return q.Fields(0).AsInteger() < 2;
}

// Returns the number of absences moved. A period is identified by DATE_ABS and HEURE, and the
// target must not end up with two rows for the same one.
int TEcole::FusionneAbsences(int sourceId, int cibleId)
{
    ExigeDroit();
    int deplacees = 0;
    EcritureEleves::EnTransaction([&] {
        // The deletion has to come first, because it frees the periods that the UPDATE would
        // otherwise find taken. With an unjustified target row and a justified source row for the
        // same hour, the target row goes and the source row moves. If both are justified, the
        // target keeps its own and the source row stays where it is.
        TQueryInternal q;
        // The target's unjustified period gives way to the source's justified one.
        q.SQL().Add(QStringLiteral("DELETE FROM ABSENCES WHERE ELEVE_ID = :iCible AND JUSTIF_ID IS NULL "
                                   "AND EXISTS (SELECT 1 FROM ABSENCES A WHERE A.ELEVE_ID = :iSource "
                                   "AND A.DATE_ABS = ABSENCES.DATE_ABS AND A.HEURE = ABSENCES.HEURE "
                                   "AND A.JUSTIF_ID IS NOT NULL)"));
        q.ParamByName(QStringLiteral("iCible")).SetAsInteger(cibleId);
        q.ParamByName(QStringLiteral("iSource")).SetAsInteger(sourceId);
        q.ExecSQL();
        q.SQL().Clear();
        q.SQL().Add(QStringLiteral("UPDATE ABSENCES SET ELEVE_ID = :iCible WHERE ELEVE_ID = :iSource "
                                   "AND NOT EXISTS (SELECT 1 FROM ABSENCES A WHERE A.ELEVE_ID = :iCible "
                                   "AND A.DATE_ABS = ABSENCES.DATE_ABS AND A.HEURE = ABSENCES.HEURE)"));
        q.ParamByName(QStringLiteral("iCible")).SetAsInteger(cibleId);
        q.ParamByName(QStringLiteral("iSource")).SetAsInteger(sourceId);
        q.ExecSQL();
        // Read after the UPDATE, so the target rows deleted above are not counted.
        deplacees = q.RowsAffected();
        return true;
    });
    return deplacees;
}

int TEcole::TransfereFaitsDiscipline(int sourceId, int cibleId)
{
    return DeplaceLignesFichier("FAIT_DISCIPLINE", "ELEVE_ID", sourceId, cibleId);
}

int TEcole::TransfereFraisEleve(int sourceId, int cibleId)
{
    return DeplaceLignesFichier("FRAIS_ELEVE", "ELEVE_ID", sourceId, cibleId);
}

int TEcole::TransferePaiementsFrais(int sourceId, int cibleId)
{
    return DeplaceLignesFichier("FRAIS_PAIEMENT", "ELEVE_ID", sourceId, cibleId);
}

int TEcole::TransferePaiementsRepas(int sourceId, int cibleId)
{
    return DeplaceLignesFichier("REPAS_PAIEMENT", "ELEVE_ID", sourceId, cibleId);
}

int TEcole::TransfereRepas(int sourceId, int cibleId)
{
    return DeplaceLignesFichier("REPAS_ELEVE", "ELEVE_ID", sourceId, cibleId);
}

int TEcole::TransfereDocumentsEtSuivi(int sourceId, int cibleId)
{
    int deplacees = 0;
    EcritureEleves::EnTransaction([&] {
        // The key column is spelled ELEVEID in DOCUMENT_ELEVE but ELEVE_ID in SUIVI_ELEVE. One
        // transaction covers both moves, and the result is the sum of their rows.
        deplacees = DeplaceLignesFichier("DOCUMENT_ELEVE", "ELEVEID", sourceId, cibleId) +
                    DeplaceLignesFichier("SUIVI_ELEVE", "ELEVE_ID", sourceId, cibleId);
        return true;
    });
    return deplacees;
}

// Copies the file to TECH_ELEVES, then deletes it from ELEVES. Rows in other tables are not moved
// here, so a merge must do that beforehand.
void TEcole::SupprimeEleve(int eleveId)
{
    ExigeDroit();
    // The columns are those declared for the archive, so each must also exist in ELEVES, from
    // which the same list is selected.
    QStringList colonnes;
    if (const TableDef *t = Schema::FindTable(QStringLiteral("TECH_ELEVES")))
        for (const ColumnDef &c : t->columns)
            colonnes << c.name;
    const QString liste = colonnes.join(QStringLiteral(", "));
    EcritureEleves::EnTransaction([&] {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO TECH_ELEVES (%1) SELECT %1 FROM ELEVES WHERE ELEVE_ID = :sSourceID")
                .arg(liste));
        q.ParamByName(QStringLiteral("sSourceID")).SetAsInteger(eleveId);
        q.ExecSQL();
        // Without exactly one archived copy the DELETE is skipped; an unknown id therefore ends
        // here without a message.
        if (q.RowsAffected() != 1)
            return false;
        q.SQL().Clear();
        q.SQL().Add(QStringLiteral("DELETE FROM ELEVES WHERE ELEVE_ID = :sSourceID"));
        q.ParamByName(QStringLiteral("sSourceID")).SetAsInteger(eleveId);
        q.ExecSQL();
        return true;
    });
}

void TEcole::SupprimeEleveSansEtude(int eleveId)
{
    ExigeDroit();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = :sEleveID"));
    q.ParamByName(QStringLiteral("sEleveID")).SetAsInteger(eleveId);
    q.Open();
    // The count covers all school years, so a single old study row is enough to keep the file.
    if (q.Fields(0).AsInteger() == 0)
        SupprimeEleve(eleveId);
}

// Fills the two lists with the files that share a matricule across the divide between present and
// departed pupils. Whatever the lists held before is discarded.
void TEcole::GetElevesDoublonsMatricule(QList<TEleve *> &presents, QList<TEleve *> &sortis)
{
    presents.clear();
    sortis.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    // A blank matricule pairs nobody.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE IN (SELECT MATRICULE FROM ELEVES "
                               "WHERE RTRIM(MATRICULE) <> :sVide GROUP BY MATRICULE HAVING COUNT(*) > 1) "
                               "ORDER BY MATRICULE, ELEVE_ID"));
    q.ParamByName(QStringLiteral("sVide")).SetAsString(QStringLiteral(""));
    q.Open();
    // Files for which GetEleveById returns null are left out, and FlgSortie decides which list
    // receives the others.
    for (q.First(); !q.Eof(); q.Next())
        if (TEleve *e = GetEleveById(q.Fields(0).AsInteger()))
            (e->FlgSortie ? sortis : presents).append(e);
    auto matricules = [](const QList<TEleve *> &eleves) {
        QSet<QString> m;
        for (const TEleve *e : eleves)
            m.insert(e->GetMatricule());
        return m;
    };
    // The SQL also returns duplicates that lie wholly on one side, so each list is filtered
    // against the other. With A, A, B present and B, C departed, only B remains in both lists. The
    // second filter can use the already reduced list, since the first removed no shared matricule.
    const QSet<QString> desSortis = matricules(sortis);
    presents.removeIf([&](const TEleve *e) { return !desSortis.contains(e->GetMatricule()); });
    const QSet<QString> desPresents = matricules(presents);
    sortis.removeIf([&](const TEleve *e) { return !desPresents.contains(e->GetMatricule()); });
}

namespace {

// The merge of one pre-enrolled file, without message: the caller shows it
// once the transaction is over.
TFusionNiss FusionneFichierNiss(TEcole &ecole, const QString &niss, int eleveId)
{
    // This function opens no transaction of its own, so callers wrap it in one: a failure between
    // the moves and the deletion must not leave a half-merged file.
    ExigeDroit();
    const QList<int> autres = AutresFichiersNiss(niss, eleveId);
    if (autres.size() >= 2)
        return TFusionNiss::Plusieurs;
    // Nobody to give the study rows to.
    if (autres.isEmpty())
        return TFusionNiss::Aucune;
    // The other file is the one that survives; eleveId is emptied into it and deleted.
    const int garde = autres.first();
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("UPDATE ETUDES SET ELEVE_ID = :sEleveID WHERE ELEVE_ID = :sElevePreinscritID"));
    q.ParamByName(QStringLiteral("sEleveID")).SetAsInteger(garde);
    q.ParamByName(QStringLiteral("sElevePreinscritID")).SetAsInteger(eleveId);
    q.ExecSQL();
    TQueryInternal photo;
    photo.SetRequestLive(false);
    photo.SQL().Add(QStringLiteral("SELECT 1 FROM PHOTO_ELEVE WHERE ELEVE_ID = :cEleveID"));
    photo.ParamByName(QStringLiteral("cEleveID")).SetAsInteger(garde);
    photo.Open();
    // The photo moves only when the surviving file has none, so an existing photo is neither
    // replaced nor doubled.
    if (photo.IsEmpty()) {
        q.SQL().Clear();
        q.SQL().Add(QStringLiteral(
            "UPDATE PHOTO_ELEVE SET ELEVE_ID = :sEleveID WHERE ELEVE_ID = :sElevePreinscritID"));
        q.ParamByName(QStringLiteral("sEleveID")).SetAsInteger(garde);
        q.ParamByName(QStringLiteral("sElevePreinscritID")).SetAsInteger(eleveId);
        q.ExecSQL();
    }
    // Deletion comes last, once the study rows, and the photo if needed, carry the surviving id.
    ecole.SupprimeEleve(eleveId);
    return TFusionNiss::Faite;
}

// The other files of that number without study rows go when there are
// several; false when several remain.
bool VerifieFichiersNiss(TEcole &ecole, const QString &niss, int eleveId)
{
    // A blank number identifies nobody, so it is accepted without searching for files that are
    // blank too.
    if (niss.trimmed().isEmpty())
        return true;
    const QList<int> autres = AutresFichiersNiss(niss, eleveId);
    // A single other file is spared even without study rows, since it may be the one to merge
    // with. Of three others, two without study rows are deleted and one remains, which is
    // accepted; if two have study rows, the answer is false.
    if (autres.size() > 1)
        for (int id : autres)
            ecole.SupprimeEleveSansEtude(id);
    // The files are searched again because the loop may have deleted some, possibly all of them.
    return AutresFichiersNiss(niss, eleveId).size() < 2;
}

} // namespace

bool TEcole::VerifieDoublonsNiss(const QString &niss, int eleveId)
{
    // Starts false and is filled through the pointer, so the message below depends on the outcome
    // of the transaction and appears only after it.
    bool ok = false;
    // A refusal deletes nothing: the support treats the case whole.
    EcritureEleves::EnTransaction([&] { return VerifieFichiersNiss(*this, niss, eleveId); }, &ok);
    if (!ok)
        MessagePlusieursNiss(niss);
    return ok;
}

void TEcole::FusionneEleveNiss(const QString &niss, int eleveId)
{
    ExigeDroit();
    TFusionNiss resultat = TFusionNiss::Aucune;
    EcritureEleves::EnTransaction([&] {
        resultat = FusionneFichierNiss(*this, niss, eleveId);
        // Only a completed merge is reported as success. Aucune also gives false but shows no
        // message, as there was nothing to merge.
        return resultat == TFusionNiss::Faite;
    });
    if (resultat == TFusionNiss::Plusieurs)
        MessagePlusieursNiss(niss);
}

void TEcole::FusionneDoublonsNiss(int anneeScolaire)
{
    ExigeDroit();
    struct Fichier
    {
        int eleveId;
        QString niss;
    };
    // The list is read completely before the first merge, because the merges delete from ELEVES,
    // the table this query reads.
    QList<Fichier> fichiers;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        // Selects the files with study rows in the given year that have a MATRICULE_QUIO but no
        // MATRICULE, and whose national number appears on more than one file.
        q.SQL().Add(QStringLiteral(
            "SELECT ELEVE_ID, NISS FROM ELEVES WHERE ELEVE_ID IN (SELECT ELEVE_ID FROM ETUDES "
            "WHERE ANNEE_SCOLAIRE = :sAnneeScolaire) AND MATRICULE_QUIO IS NOT NULL AND NISS IS NOT NULL "
            "AND RTRIM(NISS) <> :sVide AND ((MATRICULE IS NULL) OR (MATRICULE = :sVide)) "
            "AND NISS IN (SELECT NISS FROM ELEVES GROUP BY NISS HAVING COUNT(*) > 1) ORDER BY ELEVE_ID"));
        q.ParamByName(QStringLiteral("sAnneeScolaire")).SetAsInteger(anneeScolaire);
        q.ParamByName(QStringLiteral("sVide")).SetAsString(QStringLiteral(""));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            fichiers.append({q.Fields(0).AsInteger(), q.Fields(1).AsString()});
    }
    // An entry may have lost its partner by its turn. If files 10 and 20 are both listed with the
    // same number, 10 is merged into 20 and deleted; when 20 comes up no other file is left, the
    // result is Aucune and 20 stays unchanged.
    for (const Fichier &f : fichiers) {
        // Each pupil whole or not at all; a refusal ends the merge.
        bool refus = false;
        EcritureEleves::EnTransaction([&] {
            // The check may already have deleted files without study rows; returning false undoes
            // those deletions along with the rest of this pupil's work.
            if (!VerifieFichiersNiss(*this, f.niss, f.eleveId)) {
                refus = true;
                return false;
            }
            // Several other files were ruled out just above; with none left
            // the pupil stays as he was, deletions included.
            return FusionneFichierNiss(*this, f.niss, f.eleveId) == TFusionNiss::Faite;
        });
        if (refus) {
            MessagePlusieursNiss(f.niss);
            // Pupils merged in earlier turns stay merged, and those later in the list are not
            // touched.
            return;
        }
    }
}
