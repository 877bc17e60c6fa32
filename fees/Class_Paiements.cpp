#include "fees/Class_Paiements.h"

#include "core/SqlValues.h"

TPaiements::TPaiements(int anneeScolaire) : AnneeScolaire(anneeScolaire)
{
    Load();
}

void TPaiements::SetSQL()
{
    // The identifier keeps the order the same on every server.
    SelectSQL = QStringLiteral("SELECT * FROM PAIEMENTS WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY PAIEMENT_ID");
    KeyField = QStringLiteral("PAIEMENT_ID");
    CounterName = QStringLiteral("PAIEMENTS");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TPaiements::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *p = new TPaiement;
        Items.append(p);
        p->Id = q.FieldByName(QStringLiteral("PAIEMENT_ID")).AsInteger();
        p->ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        p->MOIS = q.FieldByName(QStringLiteral("MOIS")).AsInteger();
        const TField &verse = q.FieldByName(QStringLiteral("MONTANT_VERSE"));
        p->MONTANT_VERSE = verse.IsNull() ? Currency() : verse.AsCurrency();
    }
}

void TPaiements::WriteItem(int index)
{
    const TPaiement *p = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(p->ELEVE_ID);
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    q.FieldByName(QStringLiteral("MOIS")).SetAsInteger(p->MOIS);
    // The amount lives in MONTANT_VERSE; MONTANT is never read.
    q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(Currency());
    q.FieldByName(QStringLiteral("MONTANT_VERSE")).SetAsCurrency(p->MONTANT_VERSE);
}

TPaiement *TPaiements::Add(TPaiement *paiement)
{
    TDistributor::Add(paiement);
    return paiement;
}

TPaiement *TPaiements::Find(int eleveId, int mois) const
{
    for (int i = 0; i < Count(); ++i) {
        TPaiement *p = GetItem(i);
        if (p->ELEVE_ID == eleveId && p->MOIS == mois)
            return p;
    }
    return nullptr;
}

bool TPaiements::Exists(int eleveId, int mois) const
{
    return Find(eleveId, mois) != nullptr;
}

Currency TPaiements::MontantVerse(int eleveId, int mois) const
{
    const TPaiement *p = Find(eleveId, mois);
    return p ? p->MONTANT_VERSE : Currency();
}

Currency TPaiements::TotalVerse(int eleveId) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ELEVE_ID == eleveId)
            total += GetItem(i)->MONTANT_VERSE;
    return total;
}

Currency TPaiements::TotalVerseBetween(int eleveId, TDateTime du, TDateTime au) const
{
    // Whole days: a bound with a time of day still takes in its day.
    const double debut = DateOnly(du).Value();
    const double fin = DateOnly(au).Value();
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TPaiement *p = GetItem(i);
        if (p->ELEVE_ID != eleveId || p->MOIS < 1 || p->MOIS > 12)
            continue;
        // September to December belong to the year the school year begins.
        const int annee = p->MOIS > 8 ? AnneeScolaire : AnneeScolaire + 1;
        const double premier = TDateTime::EncodeDate(annee, p->MOIS, 1).Value();
        const double dernier = (p->MOIS == 12 ? TDateTime::EncodeDate(annee + 1, 1, 1)
                                              : TDateTime::EncodeDate(annee, p->MOIS + 1, 1))
                                   .Value() -
                               1;
        const bool premierDedans = premier >= debut && premier <= fin;
        const bool dernierDedans = dernier >= debut && dernier <= fin;
        if (premierDedans || dernierDedans)
            total += p->MONTANT_VERSE;
    }
    return total;
}
