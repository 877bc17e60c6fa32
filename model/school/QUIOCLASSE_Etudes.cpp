// Study rows upkeep: duplicates, archived deletion, the update from the
// administration's file, and the justification numbers.
#include "core/Database.h"
#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "model/school/CompteursJustificatifs.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/Schema.h"

#include <QDateTime>

namespace {

// Runs `work` in a transaction of db, or in the caller's when one is open;
// rolled back (its own only) when `work` raises.
template <class Work> auto EtudesEnTransaction(TDatabase &db, Work work)
{
    // Whoever opens the transaction closes it. A nested call finds one open and leaves both commit
    // and rollback to its caller, so its writes stand or fall with the outer work.
    const bool propre = !db.InTransaction();
    if (propre)
        db.StartTransaction();
    try {
        // The result is stored so that the commit can run before it is returned. That is why work
        // must return a value: a lambda returning void would not compile here, hence the plain
        // return true in some callers. Commit sits inside the try, so a commit that raises also
        // leads to the rollback.
        auto resultat = work();
        if (propre)
            db.Commit();
        return resultat;
    } catch (...) {
        if (propre) {
            // A rollback that raises is swallowed, so the bare throw below still passes on the
            // exception that stopped the work, which is the one callers report.
            try {
                db.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

// The archive's columns that come from ETUDES, as declared.
QStringList ColonnesEtudesArchivees()
{
    // The same list serves as the target of the INSERT and as the SELECT on ETUDES, so each column
    // declared in the archive, apart from the two skipped here, must exist under the same name in
    // ETUDES. The two skipped are bound by the callers with the user and the time of deletion.
    QStringList colonnes;
    if (const TableDef *t = Schema::FindTable(QStringLiteral("ETUDES_SUPPRIMEE")))
        for (const ColumnDef &c : t->columns)
            if (c.name != QLatin1String("USER_CODE") && c.name != QLatin1String("DATE_SUPPRESSION"))
                colonnes << c.name;
    return colonnes;
}

// Drops the milliseconds: 10:15:42.730 becomes 10:15:42.000.
TDateTime DebutSeconde(TDateTime t)
{
    QDateTime dt = t.ToDateTime();
    const QTime h = dt.time();
    dt.setTime(QTime(h.hour(), h.minute(), h.second()));
    return TDateTime::FromDateTime(dt);
}

} // namespace

// Adds one to the counter and returns its new value, or 0 when no row has that key. Callers must
// therefore test for 0 before using the number. Database exceptions pass through to them.
int TireCompteurJustificatif(TDatabase &db, TCompteurJustificatif compteur, const QVariant &proprietaire)
{
    QString table, colonne, cle;
    // Table and column names cannot be bound as parameters, so they are spliced into the SQL. They
    // come only from these literals; the key received from the caller is always bound.
    switch (compteur) {
    case TCompteurJustificatif::Utilisateur:
        table = QStringLiteral("UTILISATEUR"), colonne = QStringLiteral("CPT_JUSTIFICATIF"),
        cle = QStringLiteral("USER_CODE");
        break;
    case TCompteurJustificatif::Global:
        table = QStringLiteral("COMPTEUR_FONCTIONEL"), colonne = QStringLiteral("VALEUR"), cle = QStringLiteral("NOM");
        break;
    case TCompteurJustificatif::Eleve:
        table = QStringLiteral("ELEVES"), colonne = QStringLiteral("COMPTEUR_ABS"), cle = QStringLiteral("ELEVE_ID");
        break;
    }
    // Both statements need the same key, bound with the type of its column: an integer for
    // ELEVE_ID, text for USER_CODE and NOM.
    auto lie = [&](TQuery &q) {
        if (compteur == TCompteurJustificatif::Eleve)
            q.ParamByName(QStringLiteral("pCle")).SetAsInteger(proprietaire.toLongLong());
        else
            q.ParamByName(QStringLiteral("pCle")).SetAsString(proprietaire.toString());
    };
    return EtudesEnTransaction(db, [&] {
        // The update comes first: it takes the row's lock, so that the read
        // sees this draw and no other.
        TQuery maj(&db);
        // COALESCE lets a counter that was never set start: null gives 1, and 7 gives 8. Without
        // it null + 1 would stay null.
        maj.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + 1 WHERE %3 = :pCle").arg(table, colonne, cle));
        lie(maj);
        maj.ExecSQL();
        // Stopping here keeps the read below from looking for a field in an empty result.
        if (maj.RowsAffected() == 0)
            return 0;
        TQuery lecture(&db);
        lecture.SetRequestLive(false);
        // The placeholders are numbered differently from the UPDATE: here %1 is the column and %2
        // the table.
        lecture.SQL().Add(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :pCle").arg(colonne, table, cle));
        lie(lecture);
        lecture.Open();
        return lecture.Fields(0).AsInteger();
    });
}

void TEcole::SupprimeDoublonsEtudes()
{
    ExigeDroit();
    // Of two open rows of a pupil in a year with the same inscription date,
    // the one changed before the other goes.
    const QString avant = QStringLiteral(
        "DELETE FROM ETUDES WHERE DATE_SORTIE IS NULL AND EXISTS (SELECT 1 FROM ETUDES T2 "
        "WHERE T2.ELEVE_ID = ETUDES.ELEVE_ID AND T2.ANNEE_SCOLAIRE = ETUDES.ANNEE_SCOLAIRE "
        "AND T2.INSCRIPTION_DATE = ETUDES.INSCRIPTION_DATE AND T2.DATE_SORTIE IS NULL "
        "AND ETUDES.DATE_MAJ < T2.DATE_MAJ");
    EtudesEnTransaction(*DataModule1->DBItm, [&] {
        TQueryInternal q;
        q.SQL().Add(avant + QStringLiteral(" AND T2.CLASSE_CODE = ETUDES.CLASSE_CODE "
                                          "AND T2.SOUS_CLASSE = ETUDES.SOUS_CLASSE "
                                          "AND T2.GRILLE_CODE = ETUDES.GRILLE_CODE "
                                          "AND T2.CODE_IMPLANTATION = ETUDES.CODE_IMPLANTATION)"));
        q.ExecSQL();
        q.SQL().Clear();
        // This pass closes the condition without comparing class, sub-class, grid or site, so rows
        // that differ in those also count as duplicates. The removed rows are not copied to
        // ETUDES_SUPPRIMEE by this method.
        q.SQL().Add(avant + QLatin1Char(')'));
        q.ExecSQL();
        return true;
    });
}

// Archives and deletes the row only when exactly one matches. No match ends silently, and several
// matches delete nothing and show a message.
void TEcole::SupprimeEtude(int eleveId, const QString &codeUtilisateur, TDateTime dateMaj)
{
    ExigeDroit();
    // The row is named by its last change, to the second: a bound range.
    const TDateTime debut = DebutSeconde(dateMaj);
    // The upper bound is excluded: a change at 10:15:42.730 is looked for from 10:15:42 up to, but
    // not including, 10:15:43. A row stored with or without milliseconds is found either way.
    const TDateTime fin = TDateTime::FromDateTime(debut.ToDateTime().addSecs(1));
    const QString colonnes = ColonnesEtudesArchivees().join(QStringLiteral(", "));
    const TDateTime maintenant = GetDateServeur();
    // The lambda answers whether several rows matched, not whether it succeeded. The message waits
    // until after the call, so a transaction opened here is not held while the user reads it.
    const bool plusieurs = EtudesEnTransaction(*DataModule1->DBItm, [&] {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ETUDE_ID FROM ETUDES WHERE ELEVE_ID = :iEleve "
                                   "AND DATE_MAJ >= :dDebut AND DATE_MAJ < :dFin"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(debut);
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(fin);
        q.Open();
        if (q.RecordCount() != 1)
            return q.RecordCount() > 1;
        // From here on the row is named by its id, so the copy and the deletion act on the same
        // row.
        const int etudeId = q.Fields(0).AsInteger();
        TQueryInternal w;
        // The copy must precede the deletion because it reads the row from ETUDES. The list fills
        // both %1 places, which keeps the columns in the same order on both sides, with the two
        // bound values last.
        w.SQL().Add(QStringLiteral("INSERT INTO ETUDES_SUPPRIMEE (%1, USER_CODE, DATE_SUPPRESSION) "
                                   "SELECT %1, :sUser, :dSuppression FROM ETUDES WHERE ETUDE_ID = :iEtude")
                        .arg(colonnes));
        w.ParamByName(QStringLiteral("sUser")).SetAsString(codeUtilisateur);
        w.ParamByName(QStringLiteral("dSuppression")).SetAsDateTime(maintenant);
        w.ParamByName(QStringLiteral("iEtude")).SetAsInteger(etudeId);
        w.ExecSQL();
        w.SQL().Clear();
        w.SQL().Add(QStringLiteral("DELETE FROM ETUDES WHERE ETUDE_ID = :iEtude"));
        w.ParamByName(QStringLiteral("iEtude")).SetAsInteger(etudeId);
        w.ExecSQL();
        return false;
    });
    if (plusieurs)
        ShowMessage(QStringLiteral("L'effacement n'a pas été effectué. Ce cas particulier doit être géré par le "
                                   "service de support d'Quio"));
}

void TEcole::SupprimeEtudeId(int eleveId, int etudeId, const QString &codeUtilisateur)
{
    ExigeDroit();
    const QString colonnes = ColonnesEtudesArchivees().join(QStringLiteral(", "));
    const TDateTime maintenant = GetDateServeur();
    EtudesEnTransaction(*DataModule1->DBItm, [&] {
        // The pupil's id guards against a stale id naming another pupil's row.
        TQueryInternal w;
        w.SQL().Add(QStringLiteral("INSERT INTO ETUDES_SUPPRIMEE (%1, USER_CODE, DATE_SUPPRESSION) "
                                   "SELECT %1, :sUser, :dSuppression FROM ETUDES "
                                   "WHERE ETUDE_ID = :iEtude AND ELEVE_ID = :iEleve")
                        .arg(colonnes));
        w.ParamByName(QStringLiteral("sUser")).SetAsString(codeUtilisateur);
        w.ParamByName(QStringLiteral("dSuppression")).SetAsDateTime(maintenant);
        w.ParamByName(QStringLiteral("iEtude")).SetAsInteger(etudeId);
        w.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        w.ExecSQL();
        // Raising undoes the transaction when it was opened here and tells the caller. Unlike
        // SupprimeEtude, a missing row is an error, and the DELETE is never reached without an
        // archived copy.
        if (w.RowsAffected() != 1)
            throw Exception(QStringLiteral("Cette ligne d'historique n'existe plus : rien n'a été effacé."));
        w.SQL().Clear();
        w.SQL().Add(QStringLiteral("DELETE FROM ETUDES WHERE ETUDE_ID = :iEtude AND ELEVE_ID = :iEleve"));
        w.ParamByName(QStringLiteral("iEtude")).SetAsInteger(etudeId);
        w.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        w.ExecSQL();
        return true;
    });
}

void TEcole::MetAJourEtudeSiel(int eleveId, const TInfoSiel &siel)
{
    ExigeDroit();
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT * FROM ETUDES WHERE ELEVE_ID = :iEleve AND DATE_SORTIE IS NULL "
                               "AND ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    // No open row of the year, or two that the file cannot tell apart.
    if (q.RecordCount() != 1)
        return;
    // The alternative code counts only when the main one is empty.
    auto ouAlternative = [](const QString &code, const QString &alternative) {
        return code.isEmpty() ? alternative : code;
    };
    QString langue2 = ouAlternative(siel.CodeLangue2, siel.CodeLangueAlt2);
    QString langue3 = ouAlternative(siel.CodeLangue3, siel.CodeLangueAlt3);
    static const QStringList classesLanguesGardees = {
        QStringLiteral("1 D2 3 TQ"), QStringLiteral("1 D2 4 TQ"), QStringLiteral("1 D3 5 TQ"),
        QStringLiteral("1 D3 6 TQ"), QStringLiteral("1 D2 3 P"),  QStringLiteral("1 D2 4 P"),
        QStringLiteral("1 D3 5 P"),  QStringLiteral("1 D3 6 P"),  QStringLiteral("1 D3 7 P"),
        QStringLiteral("1 D3 7B P"), QStringLiteral("1 D3 7 TQ")};
    // The ordinary file of the qualifying years carries no second and third
    // languages: the ones the school wrote stay.
    if ((langue2.isEmpty() || langue3.isEmpty()) &&
        GetParamValeur(NumeroParam(QLatin1String("SRCINFELEV"))) == QStringLiteral("Siel (ordinaire)") &&
        classesLanguesGardees.contains(siel.ClasseCode)) {
        // One missing language is enough to consult the row for both, so a filled CODE_LANGUE_2
        // wins even over one the file supplies. Trimming makes a column of blanks count as empty,
        // in which case the file's value stays.
        const QString l2 = q.FieldByName(QStringLiteral("CODE_LANGUE_2")).AsString().trimmed();
        const QString l3 = q.FieldByName(QStringLiteral("CODE_LANGUE_3")).AsString().trimmed();
        if (!l2.isEmpty())
            langue2 = l2;
        if (!l3.isEmpty())
            langue3 = l3;
    }
    // An empty value from the file is written like any other and clears the column; only the
    // second and third languages have the exception above.
    const std::pair<const char *, QString> valeurs[] = {
        {"CODE_RELIGION", siel.CodeReligion},
        {"CODE_LANGUE", ouAlternative(siel.CodeLangue1, siel.CodeLangueAlt1)},
        {"CODE_LANGUE_2", langue2},
        {"CODE_LANGUE_3", langue3},
        {"CODE_INTEXT", siel.CodeIntExt},
        {"TYPE", siel.Type},
        {"FORME", siel.Forme},
        {"PHASE_SP", siel.PhaseSp},
        {"MATURITE", siel.Maturite},
    };
    q.Edit();
    bool change = false;
    for (const auto &[colonne, valeur] : valeurs) {
        TField &f = q.FieldByName(QLatin1String(colonne));
        // Writing only real differences lets an identical file leave DATE_MAJ alone. That date
        // matters elsewhere: SupprimeDoublonsEtudes uses it to choose the surviving row and
        // SupprimeEtude to find one.
        if (f.AsString() != valeur) {
            f.SetAsString(valeur);
            change = true;
        }
    }
    if (!change) {
        // Edit was already called, so the row has to be released from editing even though nothing
        // changed.
        q.Cancel();
        return;
    }
    q.FieldByName(QStringLiteral("DATE_MAJ")).SetAsDateTime(GetDateServeur());
    q.Post();
}

// Returns the number drawn, or -1 when the mode is unusable or the draw failed.
int TEcole::GetNumeroJustificatif(int eleveId)
{
    // A setting that is no number is no mode: nothing is drawn.
    if (ModeCompteurAbsences == 0) {
        // ModeCompteurAbsences at 0 means the setting has not been read yet. A setting of " 2 "
        // gives mode 2 and is remembered; an empty one or "4" returns -1 and leaves the field at
        // 0, so the next call reads the setting again.
        int mode = 0;
        if (!TryStrToInt(GetParamValeur(NumeroParam(QLatin1String("CPT_ABSENC"))).trimmed(), mode) || mode < 1 ||
            mode > 3)
            return -1;
        ModeCompteurAbsences = static_cast<std::uint8_t>(mode);
    }
    switch (ModeCompteurAbsences) {
    case 1: return IncrementeCompteurUtilisateur();
    case 2: return IncrementeCompteurGlobal(QStringLiteral("CPT_ABSENCE_GLOBAL"));
    case 3: return IncrementeCompteurAbs(eleveId);
    default: return -1;
    }
}

int TEcole::IncrementeCompteurUtilisateur()
{
    TQuery &utilisateur = DataModule1->QryUtilisateur;
    // The user whose counter advances is the one the QryUtilisateur query is currently bound to.
    const QString code = utilisateur.ParamByName(QStringLiteral("sCodeUtilisateur")).AsString();
    int numero = 0;
    try {
        numero = TireCompteurJustificatif(*DataModule1->DBItm, TCompteurJustificatif::Utilisateur, code);
        // A missing user is turned into an exception so that it takes the same path as a database
        // error: one message, then -1.
        if (numero == 0)
            throw Exception(QStringLiteral("l'utilisateur « %1 » n'existe pas").arg(code));
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Impossible de mettre à jour le compteur d'absence\r\nCode erreur : ") + e.Message());
        return -1;
    }
    // The login's row shows the new counter from now on.
    if (utilisateur.Active() && utilisateur.State() == TDataSetState::dsBrowse)
        utilisateur.Reopen();
    return numero;
}

int TEcole::IncrementeCompteurGlobal(const QString &nom)
{
    try {
        const int numero = TireCompteurJustificatif(*DataModule1->DBItm, TCompteurJustificatif::Global, nom);
        // A missing counter row is reported with its own message here, while a database error goes
        // through the handler below; both give -1.
        if (numero == 0) {
            ShowMessage(QStringLiteral("Le compteur global absence n'existe pas !"));
            return -1;
        }
        return numero;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return -1;
    }
}

int TEcole::IncrementeCompteurAbs(int eleveId)
{
    try {
        const int numero = TireCompteurJustificatif(*DataModule1->DBItm, TCompteurJustificatif::Eleve, eleveId);
        // As for the user's counter, 0 becomes an exception so that the handler below reports both
        // kinds of failure.
        if (numero == 0)
            throw Exception(QStringLiteral("aucun élève n'a l'identifiant %1").arg(eleveId));
        return numero;
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Erreur durant la récupération d'un numéro de justificatif élève : ") +
                  e.Message());
        return -1;
    }
}
