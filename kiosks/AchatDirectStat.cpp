#include "kiosks/AchatDirectStat.h"

#include "core/Database.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"

#include <QHash>
#include <algorithm>

namespace {

// One (type, price, cashier) sum of the server, with where its first sale
// stands in the rows' order (day, then identifier).
struct TSommeAchatDirect
{
    int TypeRepasId = 0;
    Currency Prix;
    int CaissierId = 0;
    int Quantite = 0;
    Currency Total;
    TDateTime PremierJour;
    int PremierId = 0;
};

bool AchatDirectAvant(const TSommeAchatDirect &a, const TSommeAchatDirect &b)
{
    if (a.PremierJour != b.PremierJour)
        return a.PremierJour < b.PremierJour;
    return a.PremierId < b.PremierId;
}

} // namespace

QString LibelleCaissierAchat(const QString &nom, const QString &prenom)
{
    return QStringLiteral("Ajouté par : ") + nom + QLatin1Char(' ') + prenom;
}

TAchatsDirects::TAchatsDirects(TEcole &ecole, TDatabase *db)
    : m_ecole(ecole), m_db(db ? db : DataModule1->DBItm), m_annee(ecole.AnneeScolaire)
{
    if (TPersonnels *ps = ecole.GetPersonnels())
        if (const TPersonnel *client = ps->FindAchatDirect())
            m_clientId = client->Id;
}

TStatAchatDirect TAchatsDirects::Calcule(const TFiltreAchatDirect &filtre) const
{
    TStatAchatDirect stat;
    if (!Actif())
        return stat;
    const TDateTime debut = DateOnly(filtre.Debut);
    const TDateTime finExclue = DateOnly(filtre.Fin) + 1.0;
    if (finExclue <= debut)
        return stat;
    // Whole days: a row stored with a time of day still falls on its day.
    QString sql =
        QStringLiteral("SELECT REPAS_TYPE_ID, COUT, ACHAT_BY_ID, COUNT(*) AS NOMBRE, SUM(COUT) AS TOTAL, "
                       "MIN(DATE_REPAS) AS PREMIER_JOUR, MIN(REPAS_ELEVE_ID) AS PREMIER_ID FROM REPAS_ELEVE "
                       "WHERE ANNEE_SCOLAIRE = :iAnnee AND PERSONNEL_ID = :iClient AND DATE_REPAS >= :dDebut "
                       "AND DATE_REPAS < :dFin");
    if (filtre.TypeRepasId > 0)
        sql += QStringLiteral(" AND REPAS_TYPE_ID = :iType");
    if (filtre.CaissierId > 0)
        sql += QStringLiteral(" AND ACHAT_BY_ID = :iCaissier");
    sql += QStringLiteral(" GROUP BY REPAS_TYPE_ID, COUT, ACHAT_BY_ID");
    TQuery q(m_db);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m_annee);
    q.ParamByName(QStringLiteral("iClient")).SetAsInteger(m_clientId);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(debut);
    q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(finExclue);
    if (filtre.TypeRepasId > 0)
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(filtre.TypeRepasId);
    if (filtre.CaissierId > 0)
        q.ParamByName(QStringLiteral("iCaissier")).SetAsInteger(filtre.CaissierId);
    q.Open();
    QList<TSommeAchatDirect> sommes;
    for (; !q.Eof(); q.Next()) {
        TSommeAchatDirect s;
        s.TypeRepasId = q.FieldByName(QStringLiteral("REPAS_TYPE_ID")).AsInteger();
        s.Prix = q.FieldByName(QStringLiteral("COUT")).AsCurrency();
        s.CaissierId = q.FieldByName(QStringLiteral("ACHAT_BY_ID")).AsInteger();
        s.Quantite = q.FieldByName(QStringLiteral("NOMBRE")).AsInteger();
        s.Total = q.FieldByName(QStringLiteral("TOTAL")).AsCurrency();
        s.PremierJour = q.FieldByName(QStringLiteral("PREMIER_JOUR")).AsDateTime();
        s.PremierId = q.FieldByName(QStringLiteral("PREMIER_ID")).AsInteger();
        sommes << s;
    }
    q.Close();
    std::sort(sommes.begin(), sommes.end(), AchatDirectAvant);

    TTypesRepas *types = m_ecole.GetTypesRepas();
    TPersonnels *personnels = m_ecole.GetPersonnels();
    // A group is one type at one price; its key finds it again.
    QHash<QPair<int, qint64>, int> groupes;
    for (const TSommeAchatDirect &s : std::as_const(sommes)) {
        stat.TotalGeneral += s.Total;
        const TTypeRepas *type = types ? types->FindById(s.TypeRepasId) : nullptr;
        if (!type)
            continue;
        const QPair<int, qint64> cle(s.TypeRepasId, s.Prix.Raw());
        auto it = groupes.find(cle);
        if (it == groupes.end()) {
            TGroupeAchatDirect g;
            g.TypeRepasId = s.TypeRepasId;
            g.Libelle = type->LIBELLE;
            g.PrixUnitaire = s.Prix;
            stat.Groupes << g;
            it = groupes.insert(cle, int(stat.Groupes.size()) - 1);
        }
        TGroupeAchatDirect &g = stat.Groupes[*it];
        g.Quantite += s.Quantite;
        g.Total += s.Total;
        if (!filtre.Detail)
            continue;
        const TPersonnel *caissier = personnels ? personnels->GetById(s.CaissierId) : nullptr;
        if (!caissier || s.CaissierId == 0)
            continue;
        TLigneCaissierAchat l;
        l.CaissierId = s.CaissierId;
        l.Libelle = LibelleCaissierAchat(caissier->Nom, caissier->Prenom);
        l.Quantite = s.Quantite;
        l.Total = s.Total;
        g.Caissiers << l;
    }
    return stat;
}
