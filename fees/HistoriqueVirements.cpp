/*
 * Prepares the tree and the lines of a bank transfer history. TLiensExtraits reads the payment
 * tables of one school year and keeps, for each bank line they name, the pupil or staff member and
 * the module. RacinesHistorique gives the roots to show, each with a code, and
 * LignesGroupeHistorique takes such a code and returns the group's lines with their state. The
 * links decide that state, so they must be built for the same year as the lines they are used
 * with.
 */
#include "fees/HistoriqueVirements.h"

#include "core/Database.h"
#include "fees/Class_Extraits.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

// The tables are read in a fixed order and share one map, so a bank line named by several payments
// ends up with one merged link. When the child-care table is left out, lines paid only there count
// as unlinked.
TLiensExtraits::TLiensExtraits(int anneeScolaire, bool avecGarderie, TDatabase *db)
{
    struct TTable
    {
        const char *sql;
        int module;
        bool personnel;
    };
    // The flag says whether the query has a third column for the staff member; field 2 is read
    // only when it is set.
    const TTable tables[] = {
        {"select EXTRAIT_ID, ELEVE_ID from FRAIS_PAIEMENT where ANNEE_SCOLAIRE=:iAnnee and EXTRAIT_ID>0 "
         "order by FRAIS_PAIEMENT_ID",
         1, false},
        {"select EXTRAIT_ID, ELEVE_ID, PERSONNEL_ID from REPAS_PAIEMENT where ANNEE_SCOLAIRE=:iAnnee and "
         "EXTRAIT_ID>0 order by REPAS_PAIEMENT_ID",
         2, true},
        {"select EXTRAIT_ID, ELEVE_ID from GARDERIE_PAIEMENT where ANNEE_SCOLAIRE=:iAnnee and EXTRAIT_ID>0 "
         "order by GARDERIE_PAIEMENT_ID",
         3, false},
    };
    if (!db)
        db = DataModule1 ? DataModule1->DBItm : nullptr;
    for (const TTable &t : tables) {
        if (t.module == 3 && !avecGarderie)
            continue;
        TQuery q(db);
        q.SetRequestLive(false);
        q.SQL().Add(QLatin1String(t.sql));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // Creates an empty link the first time a bank line is met and finds the same one again
            // afterwards.
            TLienExtrait &l = m_liens[q.Fields(0).AsInteger()];
            const int eleve = q.Fields(1).IsNull() ? 0 : q.Fields(1).AsInteger();
            const int personnel = t.personnel && !q.Fields(2).IsNull() ? q.Fields(2).AsInteger() : 0;
            // A meal payment of a staff member carries no pupil.
            if (eleve > 0) {
                l.EleveId = eleve;
                l.PersonnelId = 0;
            } else if (personnel > 0 && l.EleveId == 0) {
                l.PersonnelId = personnel;
            }
            // Set by every row, even one that changed no person: in the example above the module
            // ends as 2, that of the last row read.
            l.Module = t.module;
        }
    }
}

QString LibelleModuleExtrait(int module)
{
    switch (module) {
    case 1:
        return QStringLiteral("Frais scolaire");
    case 2:
        return QStringLiteral("Repas");
    case 3:
        return QStringLiteral("Garderie");
    default:
        return {};
    }
}

// The special groups come first, then the occupied months from the latest to the earliest, and
// last the months of the following year. The function is asked about a month by its code; without
// a function no month is listed.
QList<TRacineHistorique> RacinesHistorique(int inconnus, int caches, int lignesAnneePrecedente,
                                           const std::function<bool(int)> &moisOccupe)
{
    QList<TRacineHistorique> r;
    if (inconnus > 0)
        r.append({QStringLiteral("Mouvements inconnus"), kGroupeInconnus});
    if (caches > 0)
        r.append({QStringLiteral("Mouvements ignoré"), kGroupeCaches});
    if (lignesAnneePrecedente > 1)
        r.append({QStringLiteral("Mouvements de l'année précédente"), kGroupeAnneePrecedente});
    // Codes 1 to 12 are calendar months. Those above 12 stand for the following year, so August is
    // 8 in the first year and 13 in the next, and the two never share a root.
    static const struct
    {
        const char16_t *texte;
        int code;
    } mois[] = {
        {u"Juillet", 7},
        {u"Juin", 6},
        {u"Mai", 5},
        {u"Avril", 4},
        {u"Mars", 3},
        {u"Février", 2},
        {u"Janvier", 1},
        {u"Décembre", 12},
        {u"Novembre", 11},
        {u"Octobre", 10},
        {u"Septembre", 9},
        {u"Août", 8},
        {u"Août année suivante", 13},
        {u"Septembre année suivante", 14},
        {u"Octobre année suivante", 15},
        {u"Novembre année suivante", 16},
    };
    for (const auto &m : mois)
        if (moisOccupe && moisOccupe(m.code))
            r.append({QString::fromUtf16(m.texte), m.code});
    return r;
}

// The lines point to the objects of the collections passed in, so they must not outlive them. An
// unknown or ignored group takes this year's links alone; the other groups can also use those of
// the previous year.
QList<TLigneHistoriqueVirement> LignesGroupeHistorique(int groupe, const TExtraits &annee,
                                               const TLiensExtraits &liens, const TExtraits *precedentes,
                                               const TLiensExtraits *liensPrecedents)
{
    QList<TLigneHistoriqueVirement> r;
    auto ligneDe = [](TExtrait *l, const TLienExtrait &lien, TEtatMouvement etat) -> TLigneHistoriqueVirement {
        return {l, etat, lien.EleveId, lien.PersonnelId, lien.Module};
    };
    if (groupe == kGroupeInconnus || groupe == kGroupeCaches) {
        const bool caches = groupe == kGroupeCaches;
        for (int i = 0; i < annee.Count(); ++i) {
            TExtrait *l = annee.GetItem(i);
            // One test serves both groups: the ignore flag must equal the group's, and the line
            // must have no link. An ignored line that a payment names is therefore in neither.
            if (l->FLG_IGNORE == caches && !liens.Lien(l->Id).Lie())
                r.append(ligneDe(l, {}, caches ? TEtatMouvement::Ignore : TEtatMouvement::Inconnu));
        }
        return r;
    }
    if (groupe == kGroupeAnneePrecedente) {
        if (!precedentes)
            return r;
        for (int i = 0; i < precedentes->Count(); ++i) {
            TExtrait *l = precedentes->GetItem(i);
            // Without the previous year's links, its lines are still listed, only with no person
            // or module.
            const TLienExtrait lien = liensPrecedents ? liensPrecedents->Lien(l->Id) : TLienExtrait();
            r.append(ligneDe(l, lien, TEtatMouvement::AnneeAnterieure));
        }
        return r;
    }
    // Any other code is taken as a month, with the codes RacinesHistorique gives.
    TExtraitList mois;
    annee.ListByMonth(groupe, mois);
    for (TExtrait *l : mois) {
        if (l->FLG_IGNORE)
            continue;
        // This year's link is tried first, so a line linked in both years is shown as Comptabilise
        // and appears once.
        const TLienExtrait lien = liens.Lien(l->Id);
        if (lien.Lie()) {
            r.append(ligneDe(l, lien, TEtatMouvement::Comptabilise));
            continue;
        }
        const TLienExtrait avant = liensPrecedents ? liensPrecedents->Lien(l->Id) : TLienExtrait();
        // Lines that stay without a person belong to the unknown root only.
        if (avant.Lie())
            r.append(ligneDe(l, avant, TEtatMouvement::AnneeAnterieure));
    }
    return r;
}
