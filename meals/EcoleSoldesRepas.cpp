// The year's meal balances in one pass, and the clean-up of the duplicate
// platform reservations.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "model/school/Class_Personnel.h"
#include "model/school/EcritureEleves.h"
#include "model/school/NettoyageAnnee.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"

namespace {

Currency SoldesAnneeMontant(const TField &f)
{
    return f.IsNull() ? Currency() : f.AsCurrency();
}

// Every person of the year with meals or meal payments, with his sums:
// payments, cost of meals and, for a pupil, the part an outside body pays
// (its payments and the billed meals of its meal types). The sums stay
// apart so that the balance is computed in money, never by the server's
// floating sums.
QString SoldesAnneeSelect(const QString &personne, const QString &tableRepas, bool avecOrganisme)
{
    const QString payeOrganisme =
        avecOrganisme ? QStringLiteral(", SUM(CASE WHEN FLG_CPAS = 1 THEN MONTANT END) AS PAYE_CPAS")
                      : QString();
    const QString consommeOrganisme =
        avecOrganisme
            ? QStringLiteral(", SUM(CASE WHEN FLG_FACTURER = 1 AND REPAS_TYPE_ID IN (SELECT REPAS_TYPE_ID "
                             "FROM REPAS_TYPE WHERE FLG_CPAS = 1) THEN COUT END) AS CONSOMME_CPAS")
            : QString();
    const QString colonnesOrganisme =
        avecOrganisme ? QStringLiteral(", P.PAYE_CPAS, R.CONSOMME_CPAS") : QString();
    return QStringLiteral(
               "SELECT E.%1 AS PERSONNE, COALESCE(P.PAYE, 0) AS PAYE, COALESCE(R.CONSOMME, 0) AS CONSOMME%3 "
               "FROM (SELECT %1 FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee AND %1 <> 0 "
               "UNION SELECT %1 FROM %2 WHERE ANNEE_SCOLAIRE = :iAnnee AND %1 <> 0) E "
               "LEFT JOIN (SELECT %1, SUM(MONTANT) AS PAYE%4 FROM REPAS_PAIEMENT "
               "WHERE ANNEE_SCOLAIRE = :iAnnee GROUP BY %1) P ON P.%1 = E.%1 "
               "LEFT JOIN (SELECT %1, SUM(COUT) AS CONSOMME%5 FROM %2 "
               "WHERE ANNEE_SCOLAIRE = :iAnnee GROUP BY %1) R ON R.%1 = E.%1 "
               "ORDER BY E.%1")
        .arg(personne, tableRepas, colonnesOrganisme, payeOrganisme, consommeOrganisme);
}

// The meal columns of the technical copy (all but the moment of removal).
QString DoublonsColonnesRepas()
{
    QStringList colonnes;
    if (const TableDef *t = Schema::FindTable(QStringLiteral("TECH_REPAS_ELEVE")))
        for (const ColumnDef &c : t->columns)
            if (c.name != QLatin1String("DATE_SUPPRESSION"))
                colonnes << c.name;
    return colonnes.join(QStringLiteral(", "));
}

// A platform reservation of the year (from its first day) that repeats an
// older row of the same pupil, day and meal type, whatever that row's kind.
// The platform's rows are those of the reservation kind 3 and those the
// import writes (user "LMV").
const char *const kConditionDoublons = "WHERE RE.DATE_REPAS >= :dDebut"
                                       " AND RE.ELEVE_ID <> 0"
                                       " AND RE.FLG_RESERVATION = 1"
                                       " AND (RE.TYPE_RESERVATION = 3 OR RE.CODE_USER = :sPlateforme)"
                                       " AND EXISTS (SELECT 1 FROM REPAS_ELEVE R2"
                                       "  WHERE R2.ELEVE_ID = RE.ELEVE_ID"
                                       "  AND R2.DATE_REPAS = RE.DATE_REPAS"
                                       "  AND R2.REPAS_TYPE_ID = RE.REPAS_TYPE_ID"
                                       "  AND R2.REPAS_ELEVE_ID < RE.REPAS_ELEVE_ID)";

void DoublonsParametres(TQuery &q, TDateTime debut)
{
    EcritureEleves::Date(q, "dDebut", debut);
    EcritureEleves::Texte(q, "sPlateforme", QStringLiteral("LMV"));
}

} // namespace

void TEcole::ChargeSoldesRepas()
{
    const QString tableRepas = AnneePassee && GlobalParams.ARCHIV_REP ? QStringLiteral("ARCHIVES_REPAS_ELEVE")
                                                                      : QStringLiteral("REPAS_ELEVE");
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(SoldesAnneeSelect(QStringLiteral("ELEVE_ID"), tableRepas, true));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
        q.Open();
        TField &personne = q.FieldByName(QStringLiteral("PERSONNE"));
        TField &paye = q.FieldByName(QStringLiteral("PAYE"));
        TField &consomme = q.FieldByName(QStringLiteral("CONSOMME"));
        TField &payeOrganisme = q.FieldByName(QStringLiteral("PAYE_CPAS"));
        TField &consommeOrganisme = q.FieldByName(QStringLiteral("CONSOMME_CPAS"));
        for (; !q.Eof(); q.Next()) {
            TEleve *eleve = GetEleveById(personne.AsInteger());
            if (!eleve)
                continue;
            Currency solde = SoldesAnneeMontant(paye) - SoldesAnneeMontant(consomme);
            if (eleve->HasOrganisme())
                solde -= SoldesAnneeMontant(payeOrganisme) - SoldesAnneeMontant(consommeOrganisme);
            eleve->SoldeRepasCache = solde;
        }
    }
    TPersonnels *personnels = GetPersonnels();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(SoldesAnneeSelect(QStringLiteral("PERSONNEL_ID"), tableRepas, false));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    TField &personne = q.FieldByName(QStringLiteral("PERSONNE"));
    TField &paye = q.FieldByName(QStringLiteral("PAYE"));
    TField &consomme = q.FieldByName(QStringLiteral("CONSOMME"));
    for (; !q.Eof(); q.Next())
        if (TPersonnel *p = personnels ? personnels->GetById(personne.AsInteger()) : nullptr)
            p->SoldeRepasCache = SoldesAnneeMontant(paye) - SoldesAnneeMontant(consomme);
}

int TEcole::SupprimeDoublonsReservationsRepas()
{
    // The duplicates were charged: removing them changes the meal balances.
    ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    const QString colonnes = DoublonsColonnesRepas();
    const QString condition = QLatin1String(kConditionDoublons);
    const TDateTime debut = GetDateDebutAnnee();
    int supprimees = 0;
    EcritureEleves::EnTransaction([&] {
        TQueryInternal copie;
        copie.SQL().Add(
            QStringLiteral("INSERT INTO TECH_REPAS_ELEVE (%1, DATE_SUPPRESSION) SELECT RE.%2, getdate() "
                           "FROM REPAS_ELEVE RE ")
                .arg(colonnes, QString(colonnes).replace(QStringLiteral(", "), QStringLiteral(", RE."))) +
            condition);
        DoublonsParametres(copie, debut);
        copie.ExecSQL();
        supprimees = 0;
        if (copie.RowsAffected() == 0)
            return true;
        NettoyageAnnee::Etape("doublons-reservations");
        TQueryInternal suppression;
        suppression.SQL().Add(
            QStringLiteral("DELETE FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID IN (SELECT RE.REPAS_ELEVE_ID "
                           "FROM REPAS_ELEVE RE ") +
            condition +
            QStringLiteral(" AND EXISTS (SELECT 1 FROM TECH_REPAS_ELEVE T WHERE T.REPAS_ELEVE_ID = "
                           "RE.REPAS_ELEVE_ID))"));
        DoublonsParametres(suppression, debut);
        suppression.ExecSQL();
        supprimees = suppression.RowsAffected();
        return true;
    });
    return supprimees;
}
