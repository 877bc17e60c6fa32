/*
 * Adds up the money of a period and turns the result into printable documents.
 * CalculeRecapComptable groups the fee payments read from the database by fee and pupil, then adds
 * the bank lines booked under another school year and those booked to nobody, each kind in its own
 * section. Its TRecapComptable then feeds either a summary with a row per section or a detailed
 * document with a row per pupil or bank line. The recap keeps plain pointers to pupils, fees and
 * bank lines, so it must not outlive the collections they came from.
 */
#include "fees/RecapComptable.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Collation.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/ImpressionRecapComptable.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kRecapNonAttribue = QStringLiteral("Mouvement non attribué");
const QString kRecapAutreAnnee = QStringLiteral("Paiement attribué a une autre année scolaire");

// Sorts an index beside each key, then moves the rows out in that order, so the rows themselves
// move once, after the sorting is done.
void RecapTriParLibelle(QList<TLigneRecapComptable> &lignes)
{
    // Sort keys: one collation of each label, not one per comparison.
    const QCollator &c = FrenchCollator(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, qsizetype>> cles;
    cles.reserve(std::size_t(lignes.size()));
    for (qsizetype i = 0; i < lignes.size(); ++i)
        cles.emplace_back(c.sortKey(lignes[i].Libelle), i);
    // Stable, so rows with equal labels keep the order they came in, for example two pupils with
    // the same name.
    std::stable_sort(cles.begin(), cles.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QList<TLigneRecapComptable> triees;
    triees.reserve(lignes.size());
    for (const auto &cle : cles)
        triees.append(std::move(lignes[cle.second]));
    lignes = std::move(triees);
}

// A class's label is looked up among the year's sub-classes: once a class.
using TRecapLibellesClasses = QHash<const TClasse *, QString>;

// Fills the identity of the row and leaves its totals at their defaults; RecapLigneCumul sets them
// afterwards. The class cache is shared by all sections of one calculation.
TLigneRecapComptable RecapLigneEleve(TEleve *eleve, TRecapLibellesClasses &classes)
{
    TLigneRecapComptable l;
    l.Eleve = eleve;
    l.Libelle = eleve->NOM.toUpper() + QLatin1Char(' ') + eleve->PRENOM;
    if (eleve->Classe) {
        auto it = classes.find(eleve->Classe);
        if (it == classes.end())
            it = classes.insert(eleve->Classe, eleve->Classe->GetLibelle());
        l.Classe = *it;
    }
    return l;
}

// A fee (or the payments on no fee) and its pupils in the order of their
// first payment.
struct TRecapCumulFrais
{
    // Sum over every pupil of the fee, including those RecapLigneCumul later leaves out of the
    // rows.
    TTotauxRecap Totaux;
    // QHash has no usable order, so this list carries it. Each id is appended at the moment its
    // ParEleve entry is created, so the two hold the same pupils.
    QList<int> OrdreEleves;
    QHash<int, TTotauxRecap> ParEleve;
};

// The period's money received by the year's pupils, by fee and pupil, from
// one read of the rows: the rule of the payment collection's dated sums
// (not a refund, cash, transfer, or a transfer naming another module).
QHash<int, TRecapCumulFrais> RecapLitPaiementsPeriode(int annee, TDateTime debut, TDateTime fin,
                                                      QList<int> &ordreFrais)
{
    QHash<int, TRecapCumulFrais> cumuls;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // A null refund flag counts as not refunded, while a null pupil or a null transfer module
    // fails its test and drops the row. The order by payment id is what defines "first payment"
    // for the fee and pupil lists.
    q.SQL().Add(QStringLiteral(
        "SELECT FRAIS_ID, ELEVE_ID, TYPE_PAIEMENT, MONTANT FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE = "
        ":iAnnee "
        "AND DATE_PAIEMENT >= :dDebut AND DATE_PAIEMENT < :dApres AND ELEVE_ID <> 0 "
        "AND COALESCE(FLG_REMBOURSEMENT, 0) <> 1 AND (TYPE_PAIEMENT = 0 OR TYPE_PAIEMENT = 1 OR "
        "(TYPE_PAIEMENT = 4 AND MODULE_TYPE_TRANSFERT <> 0)) ORDER BY FRAIS_PAIEMENT_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(debut));
    // The upper bound is midnight after the last day and is excluded. With an end of 31 March, the
    // limit is 1 April 00:00, so a payment of 31 March at 18:00 still counts.
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(fin) + 1);
    q.Open();
    TField &frais = q.Fields(0);
    TField &eleve = q.Fields(1);
    TField &type = q.Fields(2);
    TField &montant = q.Fields(3);
    for (; !q.Eof(); q.Next()) {
        // A null fee and fee 0 share key 0, the group of payments on no fee that
        // CalculeRecapComptable looks up later.
        const int fraisId = frais.IsNull() ? 0 : frais.AsInteger();
        const int eleveId = eleve.AsInteger();
        const Currency m = montant.IsNull() ? Currency() : montant.AsCurrency();
        auto it = cumuls.find(fraisId);
        if (it == cumuls.end()) {
            it = cumuls.insert(fraisId, {});
            ordreFrais.append(fraisId);
        }
        // The same amount goes to the fee here and to the pupil below, so a fee's totals equal the
        // sum of its pupils' totals.
        it->Totaux.Ajoute(type.AsInteger(), m);
        auto e = it->ParEleve.find(eleveId);
        if (e == it->ParEleve.end()) {
            e = it->ParEleve.insert(eleveId, {});
            it->OrdreEleves.append(eleveId);
        }
        e->Ajoute(type.AsInteger(), m);
    }
    return cumuls;
}

// The section's totals are copied from the whole group, not summed from its rows. If one pupil
// paid 50 and another, not held by the year, paid 30, the section shows 80 with a single row of
// 50.
TLigneRecapComptable RecapLigneCumul(TEcole &ecole, const QString &libelle, const TRecapCumulFrais &cumul,
                                     TRecapLibellesClasses &classes)
{
    TLigneRecapComptable ligne;
    ligne.Libelle = libelle;
    ligne.Totaux = cumul.Totaux;
    for (int eleveId : cumul.OrdreEleves) {
        // A pupil the year does not hold stays in the totals only.
        TEleve *eleve = ecole.GetEleveById(eleveId);
        if (!eleve)
            continue;
        TLigneRecapComptable l = RecapLigneEleve(eleve, classes);
        l.Totaux = cumul.ParEleve.value(eleveId);
        ligne.Enfants.append(l);
    }
    return ligne;
}

// The period's bank lines booked by a fee payment of another school year;
// under FLG_LIMITA only those of the user's account, as his own lines.
Currency RecapSommeAutreAnnee(int annee, TDateTime debut, TDateTime fin, QSet<int> &lignes)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // The subquery keeps each bank line to one result row however many payments refer to it. A
    // line of 100 split into two payments of 50 in another year adds 100, not 200.
    q.SQL().Add(QStringLiteral("SELECT EXTRAIT_ID, MONTANT FROM EXTRAITS WHERE EXTRAIT_ID IN "
                               "(SELECT EXTRAIT_ID FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE <> :iAnnee) "
                               "AND DATE_VIREMENT >= :dDebut AND DATE_VIREMENT < :dApres"));
    // The condition and its parameter, set further down, hang on the same flag and must change
    // together.
    if (GlobalParams.FLG_LIMITA)
        q.SQL().Add(QStringLiteral(" AND NUM_COMPTE = :sCompte"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(debut));
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(fin) + 1);
    if (GlobalParams.FLG_LIMITA)
        q.ParamByName(QStringLiteral("sCompte")).SetAsString(CurrentUser.NumCompte);
    q.Open();
    Currency somme;
    TField &id = q.Fields(0);
    TField &montant = q.Fields(1);
    for (; !q.Eof(); q.Next()) {
        // The id is recorded even when the amount is null, so the caller still knows the line is
        // booked.
        lignes.insert(id.AsInteger());
        if (!montant.IsNull())
            somme += montant.AsCurrency();
    }
    return somme;
}

// Whether a meal or childcare payment books the line to a pupil the year
// holds, or a meal payment to a staff member (the fee side is known).
bool RecapLigneReserveeAilleurs(TEcole &ecole, int extraitId)
{
    for (TModulePaiement m : {TModulePaiement::Repas, TModulePaiement::Garderie}) {
        IPaiementsModule *module = PaiementsModule(m);
        // A module that is absent or inactive has no say, and the line can still be claimed by the
        // other one.
        if (!module || !module->Actif())
            continue;
        const TPaiementLie lie = module->TrouveParExtrait(ecole, extraitId);
        if (lie.Id == 0)
            continue;
        // A payment whose pupil the year does not hold does not settle the question: the staff
        // test and the next module still get their turn.
        if (lie.EleveId != 0 && ecole.GetEleveById(lie.EleveId))
            return true;
        if (m == TModulePaiement::Repas && lie.PersonnelId != 0 && ecole.GetPersonnelByExtrait(extraitId))
            return true;
    }
    return false;
}

} // namespace

// The amount goes to at most one of the three means of payment but to Total in every case, so a
// type matching none of the constants shows up in Total alone.
void TTotauxRecap::Ajoute(int typePaiement, Currency montant)
{
    if (typePaiement == kPaiementFraisLiquide)
        Liquide += montant;
    else if (typePaiement == kPaiementFraisVirement)
        Virement += montant;
    else if (typePaiement == kPaiementFraisTransfert)
        Transfert += montant;
    Total += montant;
}

void TTotauxRecap::Ajoute(const TTotauxRecap &autre)
{
    Liquide += autre.Liquide;
    Virement += autre.Virement;
    Transfert += autre.Transfert;
    Total += autre.Total;
}

// Returns the first section of that kind, or null. There can be several Frais sections, one per
// fee, so for that kind the others are reached through Sections. The pointer goes into the list
// and is lost if the list changes.
const TSectionRecapLigne *TRecapComptable::Section(TSectionRecap genre) const
{
    for (const TSectionRecapLigne &s : Sections)
        if (s.Genre == genre)
            return &s;
    return nullptr;
}

// The order of the steps sets the order of the printed sections: fees by label, payments on no
// fee, unbooked bank lines, then lines of another year. Grand totals are built up on the way and
// completed at the end.
TRecapComptable CalculeRecapComptable(TEcole &ecole, const TExtraits &lignes, TDateTime debut, TDateTime fin)
{
    TRecapComptable recap;
    recap.Debut = debut;
    recap.Fin = fin;
    TAllFrais *tousFrais = ecole.GetAllFrais();

    TRecapLibellesClasses classes;
    QList<int> ordreFrais;
    const QHash<int, TRecapCumulFrais> cumuls =
        RecapLitPaiementsPeriode(ecole.AnneeScolaire, debut, fin, ordreFrais);
    QList<TSectionRecapLigne> sectionsFrais;
    for (int fraisId : ordreFrais) {
        // The const operator[] of QHash returns a copy; binding it to a const reference keeps that
        // copy alive for the whole pass.
        const TRecapCumulFrais &cumul = cumuls[fraisId];
        // Done before the skips below, so money on no fee, or on a fee that gets no section, still
        // counts in the grand totals.
        recap.Totaux.Ajoute(cumul.Totaux);
        if (fraisId == 0)
            continue;
        // The result is used without a null test: the code counts on getting an object, with
        // IsEmptyFee marking the one to pass over.
        TFrais *frais = tousFrais->FindById(fraisId);
        if (frais->IsEmptyFee())
            continue;
        TSectionRecapLigne s;
        s.Genre = TSectionRecap::Frais;
        s.Frais = frais;
        s.Ligne = RecapLigneCumul(ecole, frais->LIBELLE, cumul, classes);
        sectionsFrais.append(s);
    }
    {
        const QCollator &c = FrenchCollator(Qt::CaseInsensitive);
        // Fees with equal labels stay in the order of their first payment. Pupil rows inside a fee
        // section are not sorted and keep their first-payment order too.
        std::stable_sort(sectionsFrais.begin(), sectionsFrais.end(),
                         [&c](const TSectionRecapLigne &a, const TSectionRecapLigne &b) {
                             return c.compare(a.Ligne.Libelle, b.Ligne.Libelle) < 0;
                         });
    }
    recap.Sections = sectionsFrais;

    if (cumuls.contains(0)) {
        TSectionRecapLigne s;
        s.Genre = TSectionRecap::SansFrais;
        // With FLG_PROVIS set, money on no fee is expected as provisions and gets a plain section;
        // otherwise it is highlighted as not linked to a fee.
        s.BlancSurRouge = !GlobalParams.FLG_PROVIS;
        s.Ligne = RecapLigneCumul(ecole,
                                  GlobalParams.FLG_PROVIS ? QStringLiteral("Paiement des provisions")
                                                          : QStringLiteral("Paiement non lié à un frais"),
                                  cumuls[0], classes);
        RecapTriParLibelle(s.Ligne.Enfants);
        // When the year holds none of the pupils concerned, the section is dropped, though the
        // amounts are already in the grand totals.
        if (!s.Ligne.Enfants.isEmpty())
            recap.Sections.append(s);
    }

    // A line booked in another year is booked to somebody: it is counted in
    // its own row, never among the unbooked lines as well.
    QSet<int> lignesAutreAnnee;
    // Must run before the unbooked lines are picked, since that test reads the set filled here.
    recap.AutreAnnee = RecapSommeAutreAnnee(ecole.AnneeScolaire, debut, fin, lignesAutreAnnee);

    // Lines booked by a fee payment whose pupil the year holds, from one walk.
    QHash<int, int> eleveParLigne;
    TPaiementsEleves *paiements = ecole.GetPaiementsEleves();
    for (int i = 0; i < paiements->Count(); ++i) {
        const TPaiementEleve *p = paiements->GetItem(i);
        // Payments without a bank line carry 0 and are skipped. The first payment met for a line
        // decides its pupil; whether the year holds that pupil is checked in the test below.
        if (p->EXTRAIT_ID != 0 && !eleveParLigne.contains(p->EXTRAIT_ID))
            eleveParLigne.insert(p->EXTRAIT_ID, p->ELEVE_ID);
    }
    TSectionRecapLigne nonAttribue;
    nonAttribue.Genre = TSectionRecap::NonAttribue;
    nonAttribue.BlancSurRouge = true;
    nonAttribue.Ligne.Libelle = kRecapNonAttribue;
    const QList<const TExtrait *> nonAttribuees =
        LignesNonAttribueesRecap(lignes, debut, fin, [&](const TExtrait &e) {
            // Any one of the three reasons marks the line as booked. A line without a fee payment
            // gives pupil id 0, which is expected to find nobody. The module search comes last, so
            // it runs just for lines the two lookups did not settle.
            return lignesAutreAnnee.contains(e.Id) || ecole.GetEleveById(eleveParLigne.value(e.Id, 0)) ||
                   RecapLigneReserveeAilleurs(ecole, e.Id);
        });
    for (const TExtrait *e : nonAttribuees) {
        TLigneRecapComptable l;
        l.Libelle = e->DONNEUR_ORDRE;
        l.Extrait = e;
        // A bank line is a transfer by nature, so its amount goes to Virement and Total and leaves
        // the other two at zero.
        l.Totaux.Virement = e->MONTANT;
        l.Totaux.Total = e->MONTANT;
        nonAttribue.Ligne.Enfants.append(l);
        recap.NonAttribue += e->MONTANT;
    }
    RecapTriParLibelle(nonAttribue.Ligne.Enfants);
    nonAttribue.Ligne.Totaux.Virement = recap.NonAttribue;
    nonAttribue.Ligne.Totaux.Total = recap.NonAttribue;
    if (!nonAttribue.Ligne.Enfants.isEmpty())
        recap.Sections.append(nonAttribue);

    // The test is on the sum, so lines that cancel out, such as 40 and -40, give no section.
    if (recap.AutreAnnee != Currency()) {
        TSectionRecapLigne s;
        s.Genre = TSectionRecap::AutreAnnee;
        s.Ligne.Libelle = kRecapAutreAnnee;
        s.Ligne.Totaux.Virement = recap.AutreAnnee;
        s.Ligne.Totaux.Total = recap.AutreAnnee;
        recap.Sections.append(s);
    }
    // Up to here the grand totals hold fee payments alone. With 50 in cash and 200 by transfer, 30
    // unbooked and 20 from another year bring Virement to 250 and Total to 300.
    recap.Totaux.Virement += recap.NonAttribue + recap.AutreAnnee;
    recap.Totaux.Total += recap.NonAttribue + recap.AutreAnnee;
    return recap;
}

QString MontantRecapComptable(Currency montant)
{
    return FormatMontantCourt(montant) + QStringLiteral(" €");
}

QString NomRapportRecapComptable(const TRecapComptable &recap)
{
    return NomRecapComptable(recap.Debut, recap.Fin);
}

namespace {

// Builds the "name=value" entries common to both documents; DocumentRecapComptable takes them
// apart again to repeat them on its root node.
QStringList RecapVariables(const TRecapComptable &recap, const QString &anneeScolaire, TDateTime aujourdhui)
{
    QStringList v;
    SetNodeValue(v, QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    SetNodeValue(v, QStringLiteral("DateDocument"), FormatDateLong2(aujourdhui));
    SetNodeValue(v, QStringLiteral("P1"), FormatDateLong2(recap.Debut));
    SetNodeValue(v, QStringLiteral("P2"), FormatDateLong2(recap.Fin));
    SetNodeValue(v, QStringLiteral("AnneeScolaire"), anneeScolaire);
    return v;
}

// The prefix completes the key names, so "Frais" gives FraisTotPaye and "Eleve" gives
// EleveTotPaye. The report model reads values by these names, so a key changed here has to change
// there.
void RecapValeursTotaux(TNoeudDocumentCompte &n, const QString &prefixe, const TTotauxRecap &t)
{
    SetNodeValue(n, prefixe + QStringLiteral("TotPaye"), MontantRecapComptable(t.Total));
    SetNodeValue(n, prefixe + QStringLiteral("TotLiquide"), MontantRecapComptable(t.Liquide));
    SetNodeValue(n, prefixe + QStringLiteral("TotVirement"), MontantRecapComptable(t.Virement));
    SetNodeValue(n, prefixe + QStringLiteral("TotTransfert"), MontantRecapComptable(t.Transfert));
}

} // namespace

// Everything hangs under one root node: the period, the grand totals and the common variables on
// the root itself, then one child per section, including the one for another year.
TDocumentCompte DocumentRecapComptable(const TRecapComptable &recap, const QString &anneeScolaire,
                                       TDateTime aujourdhui)
{
    TDocumentCompte doc;
    doc.NomRapport = NomRapportRecapComptable(recap);
    doc.Modele = QStringLiteral("MouvementFrais");
    doc.Variables = RecapVariables(recap, anneeScolaire, aujourdhui);
    TNoeudDocumentCompte &racine = doc.AjouteEleve(QStringLiteral("hey"));
    SetNodeValue(racine, QStringLiteral("Frais"),
                 QStringLiteral("Récapitulatif du ") + FormatDateShort(recap.Debut) + QStringLiteral(" au ") +
                     FormatDateShort(recap.Fin));
    RecapValeursTotaux(racine, QStringLiteral("Frais"), recap.Totaux);
    for (const QString &ligne : doc.Variables) {
        // Cuts at the first equals sign, so a value may contain others: "NomEcole=A=B" gives the
        // name NomEcole and the value "A=B".
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        SetNodeValue(racine, ligne.left(egal), ligne.mid(egal + 1));
    }
    for (const TSectionRecapLigne &s : recap.Sections) {
        TNoeudDocumentCompte &n = racine.Ajoute(s.Ligne.Libelle);
        SetNodeValue(n, QStringLiteral("Libelle"), s.Ligne.Libelle);
        // These keys have no prefix and the paid total is spelled TotPayer, not TotPaye, which is
        // why RecapValeursTotaux cannot fill them.
        SetNodeValue(n, QStringLiteral("TotPayer"), MontantRecapComptable(s.Ligne.Totaux.Total));
        SetNodeValue(n, QStringLiteral("TotLiquide"), MontantRecapComptable(s.Ligne.Totaux.Liquide));
        SetNodeValue(n, QStringLiteral("TotVirement"), MontantRecapComptable(s.Ligne.Totaux.Virement));
        SetNodeValue(n, QStringLiteral("TotTransfert"), MontantRecapComptable(s.Ligne.Totaux.Transfert));
    }
    return doc;
}

// Each section becomes a top-level node with its own totals and column titles, and its rows become
// the children. No grand total is written here.
TDocumentCompte DocumentRecapComptableDetaille(const TRecapComptable &recap, const QString &anneeScolaire,
                                               TDateTime aujourdhui)
{
    TDocumentCompte doc;
    doc.NomRapport = NomRapportRecapComptable(recap);
    doc.Modele = QStringLiteral("MouvementFraisDetaille");
    doc.Variables = RecapVariables(recap, anneeScolaire, aujourdhui);
    for (const TSectionRecapLigne &s : recap.Sections) {
        // This section is a bare sum with no rows to detail, so it appears in the summary document
        // alone.
        if (s.Genre == TSectionRecap::AutreAnnee)
            continue;
        TNoeudDocumentCompte &n = doc.AjouteEleve(s.Ligne.Libelle);
        SetNodeValue(n, QStringLiteral("FRAIS"), s.Ligne.Libelle);
        RecapValeursTotaux(n, QStringLiteral("Frais"), s.Ligne.Totaux);
        const bool banque = s.Genre == TSectionRecap::NonAttribue;
        // Titles go by position to T1 up to T6, so both lists must keep six entries. The columns
        // do not line up between the two: the transfer total is T4 for pupils and T5 for bank
        // lines.
        const QStringList titres =
            banque ? QStringList{QStringLiteral("Donneur d'ordre"),
                                 QString(),
                                 QString(),
                                 QStringLiteral("Total liquide"),
                                 QStringLiteral("Total virement"),
                                 QStringLiteral("Total payé")}
                   : QStringList{QStringLiteral("Nom de l'élève"),  QStringLiteral("Classe"),
                                 QStringLiteral("Total espèces"),   QStringLiteral("Total virement"),
                                 QStringLiteral("Total transfert"), QStringLiteral("Total")};
        for (int i = 0; i < titres.size(); ++i)
            SetNodeValue(n, QStringLiteral("T%1").arg(i + 1), titres[i]);
        for (const TLigneRecapComptable &enfant : s.Ligne.Enfants) {
            TNoeudDocumentCompte &e = n.Ajoute(enfant.Libelle);
            SetNodeValue(e, QStringLiteral("Eleve"), enfant.Libelle);
            RecapValeursTotaux(e, QStringLiteral("Eleve"), enfant.Totaux);
            // Rows of unbooked bank lines have no pupil, so they get no EleveClasse value at all.
            if (enfant.Eleve)
                SetNodeValue(e, QStringLiteral("EleveClasse"), enfant.Classe);
        }
    }
    return doc;
}
