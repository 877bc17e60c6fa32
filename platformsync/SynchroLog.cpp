/*
 * Appends rows to the SYNCHRO_LOG table, reads them back and turns their module and status numbers
 * into French names. A TSynchroLog holds a start date and a connection it does not own: Ajoute
 * writes through that connection and GetLignes lists what is later than the date. Rows are not
 * cached, so one just added shows up in the next GetLignes if its server time is after the start
 * date. The names come from two arrays indexed directly by the stored number.
 */
#include "platformsync/SynchroLog.h"

#include "core/Database.h"
#include "core/base/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDate>
#include <array>

namespace {
// The position is the stored TYPE_MODULE, so inserting or moving an entry would rename rows
// already logged. Index 32, for instance, must stay the text that goes with
// ModuleSynchro::Cloture. A new name goes at the end, with the array size and
// ModuleSynchro::Dernier raised to match.
const std::array<const char16_t *, 47> kNomsModules = {
    u"Général",
    u"Téléchargement points",
    u"Envoi des points",
    u"Professeurs",
    u"Elèves",
    u"Attributions",
    u"Matières",
    u"Modèles Bulletins",
    u"Bulletins Classes",
    u"Parents",
    u"Parents Elèves",
    u"Absences",
    u"Téléchargement présences",
    u"Plateforme web",
    u"Téléchargement commentaires",
    u"Envoi commentaires",
    u"Photos",
    u"Résultats",
    u"Envoi des soldes repas",
    u"Envoi des paramètres",
    u"Périodes",
    u"Frais scolaire",
    u"Envoi des soldes frais",
    u"Envoi des types de repas",
    u"Envoi de l'historique des repas",
    u"Envoi de la provision frais",
    u"Compétences",
    u"Evaluations compétences",
    u"Evaluations élèves",
    u"Bulletin Modulaire",
    u"Epreuve",
    u"Epreuve matière",
    u"Cloture de l'année antérieure",
    u"Congés",
    u"Rapports de comportements",
    u"Envoi de la liste des sanctions",
    u"Validation des rapports de comportement",
    u"Stages",
    u"Indicateurs",
    u"Evaluation OBG",
    u"Evaluation élève pve",
    u"Envoi des type de garderie",
    u"Envoi de l'historique des garderies",
    u"Envoi des soldes garderies",
    u"Evaluations certificatives",
    u"Implantation",
    u"Aménagements raisonnables",
};

// Indexed by TYPE_STATUT in the same way. Numbers 5 and 9 give the same text, so a status cannot
// be recovered from its name.
const std::array<const char16_t *, 10> kNomsStatuts = {
    u"Information",
    u"Erreur communication",
    u"Erreur HTTP",
    u"Erreur Plateforme",
    u"Synchronisation en cours",
    u"Erreur Quio",
    u"Paramètres incorrects",
    u"Maintenance",
    u"Configuration plateforme",
    u"Erreur Quio",
};
} // namespace

QString NomModuleSynchro(int module)
{
    // The number comes straight from a database row, and -1 or 47 would index outside the array.
    if (module < 0 || module >= int(kNomsModules.size()))
        return {};
    return QString::fromUtf16(kNomsModules[size_t(module)]);
}

QString NomStatutSynchro(int statut)
{
    // Unlike an unknown module, an unknown status keeps its number visible: 12 gives "Statut
    // inconnu (12)".
    if (statut < 0 || statut >= int(kNomsStatuts.size()))
        return QStringLiteral("Statut inconnu (%1)").arg(statut);
    return QString::fromUtf16(kNomsStatuts[size_t(statut)]);
}

TDateTime DebutSynchroLogRecent()
{
    // Uses this computer's date, while the rows carry the server's time. Called at 15:00 on the
    // 10th, it gives the 9th at 00:00, a window of 39 hours.
    return TDateTime::FromDate(QDate::currentDate().addDays(-1));
}

TSynchroLog::TSynchroLog(TDateTime depuis, TDatabase *db)
    : m_depuis(depuis), m_db(db ? db : DataModule1->DBItm)
{
}

void TSynchroLog::Ajoute(int module, int statut, const QString &utilisateur, const QString &version,
                         const QString &nomPc, const QString &message)
{
    // The counter's row stays locked to the end of the transaction, so two
    // workstations logging at once never share a number.
    const bool propre = !m_db->InTransaction();
    // Inside a caller's transaction the row simply joins it: nothing is committed or rolled back
    // here, and the counter stays locked until the caller ends it.
    if (propre)
        m_db->StartTransaction();
    try {
        TQuery compteur(m_db);
        compteur.SQL().Add(
            QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = 'SYNCHRO_LOG'"));
        compteur.ExecSQL();
        // Without this test a missing counter would go unnoticed, because the INSERT ... SELECT
        // below would then select no row and insert nothing, without an error.
        if (compteur.RowsAffected() != 1)
            throw Exception(QStringLiteral("Le compteur de table SYNCHRO_LOG n'existe pas !"));
        TQuery q(m_db);
        q.SQL().Add(
            QStringLiteral("INSERT INTO SYNCHRO_LOG (SYNCHRO_ID, DATE_SYNCHRO, TYPE_MODULE, TYPE_STATUT, "
                           "MESSAGE, NOM_PC, VERSION_QUIO, NOM_USER)"));
        // Reads the counter in the same transaction as the UPDATE, so it sees the new value: a
        // counter at 41 becomes 42, and 42 is the SYNCHRO_ID.
        q.SQL().Add(
            QStringLiteral("SELECT VALUE, getdate(), :iModule, :iStatut, :sMessage, :sPc, :sVersion, :sUser "
                           "FROM COUNTERS WHERE TABLE_NAME = 'SYNCHRO_LOG'"));
        q.ParamByName(QStringLiteral("iModule")).SetAsInteger(module);
        q.ParamByName(QStringLiteral("iStatut")).SetAsInteger(statut);
        q.ParamByName(QStringLiteral("sMessage")).SetAsString(message.left(kLongueurMessage));
        q.ParamByName(QStringLiteral("sPc")).SetAsString(nomPc.left(kLongueurTexte));
        q.ParamByName(QStringLiteral("sVersion")).SetAsString(version.left(kLongueurVersion));
        q.ParamByName(QStringLiteral("sUser")).SetAsString(utilisateur.left(kLongueurTexte));
        q.ExecSQL();
        if (propre)
            m_db->Commit();
    } catch (...) {
        // Undoes the counter step along with the insert; the original exception then goes on to
        // the caller in both cases.
        if (propre)
            m_db->Rollback();
        throw;
    }
}

std::vector<TLigneSynchroLog> TSynchroLog::GetLignes() const
{
    TQuery q(m_db);
    q.SetRequestLive(false);
    // The column order is tied to the Fields(0) to Fields(6) reads below. SYNCHRO_ID decides
    // between rows with the same date, the higher number first.
    q.SQL().Add(QStringLiteral(
        "SELECT DATE_SYNCHRO, TYPE_MODULE, TYPE_STATUT, MESSAGE, NOM_USER, VERSION_QUIO, NOM_PC "
        "FROM SYNCHRO_LOG WHERE DATE_SYNCHRO > :dDepuis ORDER BY DATE_SYNCHRO DESC, "
        "SYNCHRO_ID DESC"));
    q.ParamByName(QStringLiteral("dDepuis")).SetAsDateTime(m_depuis);
    q.Open();
    std::vector<TLigneSynchroLog> lignes;
    for (; !q.Eof(); q.Next()) {
        TLigneSynchroLog l;
        l.Date = q.Fields(0).AsDateTime();
        l.DateTexte = l.Date.ToDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        l.Module = q.Fields(1).AsInteger();
        l.NomModule = NomModuleSynchro(l.Module);
        l.Statut = q.Fields(2).AsInteger();
        l.Message = q.Fields(3).AsString();
        l.NomUtilisateur = q.Fields(4).AsString();
        l.Version = q.Fields(5).AsString();
        l.NomPc = q.Fields(6).AsString();
        lignes.push_back(std::move(l));
    }
    return lignes;
}
