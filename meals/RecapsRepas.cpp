/*
 * Computes the two meal recaps, the global statistics and the accounting recap, and prepares their
 * printed form. The global one has the school calculate its statistics and lays them out in two
 * groups of rows. The accounting one reads the period's payments with one grouped query, resolves
 * the payers against the displayed year, adds the bank lines that are unattributed or booked in
 * another year, then forms the grand total. The documents are built from that finished recap
 * without reading the payments again, and the value names they set must match those used by the
 * templates.
 */
#include "meals/RecapsRepas.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "documents/DocumentLayout.h"
#include "fees/Class_Extraits.h"
#include "fees/ImpressionRecapComptable.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/RecapComptable.h"
#include "meals/Class_RepasPaiements.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/TemplateJson.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------
// Global recap

QList<TGroupeRecapGlobalRepas> BuildRecapRepas(TEcole &ecole, TDateTime debut, TDateTime fin)
{
    // The calculation fills ecole.StatistiquesRepas, and `s` refers to that field, so it has to
    // run before any row is built. Another call with other dates overwrites the same figures.
    ecole.CalculeStatistiquesRepas(debut, fin);
    const TEcole::TStatistiquesRepas &s = ecole.StatistiquesRepas;
    // The boarders' meals and the free staff meals are given a count with a zero amount, since
    // they are counted but not charged.
    TGroupeRecapGlobalRepas repas{QStringLiteral("Statistiques des repas"),
                                  {
                                      {QStringLiteral("Repas consommés par les élèves"), s.NbRepasEleves,
                                       s.MontantRepasEleves},
                                      {QStringLiteral("Repas consommés par les élèves et facturés à un organisme"),
                                       s.NbRepasOrganisme, s.MontantRepasOrganisme},
                                      {QStringLiteral("Repas consommés des élèves internes"),
                                       s.NbRepasGratuitsEleves, Currency()},
                                      {QStringLiteral("Repas consommés par le personnel"), s.NbRepasPersonnel,
                                       s.MontantRepasPersonnel},
                                      {QStringLiteral("Repas gratuits pour le personnel"),
                                       s.NbRepasGratuitsPersonnel, Currency()},
                                      {QStringLiteral("Total des repas"), s.NbTotalRepas, s.MontantTotalRepas},
                                  }};
    TGroupeRecapGlobalRepas argent{
        QStringLiteral("Statistiques financières"),
        {
            {QStringLiteral("Montants payés par les parents"), s.NbPaiementsParents, s.MontantPaiementsParents},
            {QStringLiteral("Montants remboursés aux élèves"), s.NbRemboursementsEleves,
             s.MontantRemboursementsEleves},
            {QStringLiteral("Montants payés par un organisme extérieur"), s.NbPaiementsOrganisme,
             s.MontantPaiementsOrganisme},
            {QStringLiteral("Montants payés par le personnel"), s.NbPaiementsPersonnel, s.MontantPaiementsPersonnel},
            {QStringLiteral("Montants remboursés au personnel"), s.NbRemboursementsPersonnel,
             s.MontantRemboursementsPersonnel},
            {QStringLiteral("Montants des transferts positifs des élèves de l'année précédente"),
             s.NbTransfertsPositifsEleves, s.MontantTransfertsPositifsEleves},
            {QStringLiteral("Montants des transferts négatifs des élèves de  l'année précédente"),
             s.NbTransfertsNegatifsEleves, s.MontantTransfertsNegatifsEleves},
            {QStringLiteral("Montants des transferts positifs du personnel de l'année précédente"),
             s.NbTransfertsPositifsPersonnel, s.MontantTransfertsPositifsPersonnel},
            {QStringLiteral("Montants des transferts négatifs du personnel de l'année précédente"),
             s.NbTransfertsNegatifsPersonnel, s.MontantTransfertsNegatifsPersonnel},
            {QStringLiteral("Total des montants positifs transférés de l'année précédente"),
             s.NbTotalTransfertsPositifs, s.MontantTotalTransfertsPositifs},
            {QStringLiteral("Total des montants négatif transférés de l'année précédente"),
             s.NbTotalTransfertsNegatifs, s.MontantTotalTransfertsNegatifs},
            {QStringLiteral("Total des montants transférés de l'année précédente"), s.NbTotalTransferts,
             s.MontantTotalTransferts},
        }};
    return {repas, argent};
}

// 12 gives "x 12".
QString QuantiteRecapRepas(int nombre)
{
    return QStringLiteral("x ") + QString::number(nombre);
}

// The days alone are compared, so two different times on one day still give the short form with a
// single date.
QString PeriodeRecapRepas(TDateTime debut, TDateTime fin)
{
    if (DateOnly(debut) == DateOnly(fin))
        return QStringLiteral("Du ") + FormatDayMonth(debut);
    return QStringLiteral("Du ") + FormatDayMonth(debut) + QStringLiteral(" au ") + FormatDayMonth(fin);
}

namespace {

// A rectangle without a line, placed at the band's origin. It has to come first among the band's
// objects, so that the texts listed after it are drawn over it.
QJsonObject RecapsRepasFond(const QString &nom, double largeur, double hauteur)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("rectangle")},
                       {QStringLiteral("name"), nom},
                       {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), 0},
                       {QStringLiteral("width"), largeur},
                       {QStringLiteral("height"), hauteur},
                       {QStringLiteral("lineWidth"), 0}};
}

} // namespace

// The usable width is 595.3 - 72 = 523.3. The labels take 315 and each figure column 82, so two
// columns end at 315 + 164 = 479 and fit, while a third would end at 561 and run over. The column
// titles start at 92 and are 16 high: they end at 108, inside the header band of 112.
QByteArray ModeleRecapGlobalRepas()
{
    constexpr double largeur = 595.3 - 72;
    constexpr double ref = 315; // the labels' column
    constexpr double colonne = 82;
    QJsonObject titreRef =
        MemoRecapComptable(QStringLiteral("[COLREFTITLE]"), 0, 92, ref, 16, 8, true, QString(), true);
    MakeColumnTitle(titreRef);
    QJsonObject titreColonne = MemoRecapComptable(QStringLiteral("[COLTITLE]"), ref, 92, colonne, 16, 8, true,
                                                  QStringLiteral("right"), true);
    MakeColumnTitle(titreColonne);
    const QJsonArray entete{MemoRecapComptable(QStringLiteral("[NomRapport]"), 0, 0, largeur, 22, 14, true,
                                               QStringLiteral("center")),
                            MemoRecapComptable(QStringLiteral("[NomEcole]"), 0, 26, largeur, 16, 10, false,
                                               QStringLiteral("center")),
                            MemoRecapComptable(QStringLiteral("Année Scolaire [AnneeScolaire]"), 0, 44,
                                               largeur, 16, 10, false, QStringLiteral("center")),
                            MemoRecapComptable(QStringLiteral("[Periode]"), 0, 62, largeur, 16, 10, false,
                                               QStringLiteral("center")),
                            titreRef,
                            titreColonne};
    // The background spans the label and both figure columns, 315 + 2 * 82 = 479, and has the
    // row's height of 15. Change it together with the texts and the band's height.
    const QJsonArray ligne{
        RecapsRepasFond(QStringLiteral("OmbreLigne"), ref + 2 * colonne, 15),
        MemoRecapComptable(QStringLiteral("[COLREF]"), 0, 0, ref, 15, 7, false, QString(), true),
        MemoRecapComptable(QStringLiteral("[COL]"), ref, 0, colonne, 15, 8, false, QStringLiteral("right"),
                           true)};
    // The column band repeats the left edge and the width of the [COLTITLE] and [COL] texts. The
    // three must move together, or titles and figures would no longer lie within the column.
    const QJsonArray bandes{
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("Entete"), QString(), 112, entete),
        QJsonObject{{QStringLiteral("type"), QStringLiteral("column")},
                    {QStringLiteral("name"), QStringLiteral("CrossData1")},
                    {QStringLiteral("dataset"), QStringLiteral("ColumnDataSet")},
                    {QStringLiteral("left"), ref},
                    {QStringLiteral("width"), colonne},
                    {QStringLiteral("views"), QJsonArray{}}},
        JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), QStringLiteral("MasterDataSet"),
                 15, ligne),
        JsonBand(QStringLiteral("pageFooter"), QStringLiteral("Pied"), QString(), 20,
                 PiedRecapComptable(largeur, QStringLiteral("[DATE]"))),
    };
    // The built-in layout is handed over together with the name "docRecap", and
    // SchoolOrBuiltInTemplate settles which template is returned.
    return SchoolOrBuiltInTemplate(
        QStringLiteral("docRecap"),
        JsonA4Template(QStringLiteral("docRecap"), QStringLiteral("Récapitulatif repas"), bandes));
}

// ---------------------------------------------------------------------------
// Accounting recap

void TTotauxRecapRepas::Ajoute(int typePaiement, Currency montant)
{
    switch (typePaiement) {
    case kPaiementRepasLiquide: Liquide += montant; break;
    case kPaiementRepasVirement: Virement += montant; break;
    case kPaiementRepasBorne: Borne += montant; break;
    case kPaiementRepasTransfert: Transfert += montant; break;
    default: return;
    }
    Total += montant;
}

// Adding the other Total directly is right only because both sides already keep Total equal to the
// sum of their parts.
void TTotauxRecapRepas::Ajoute(const TTotauxRecapRepas &autre)
{
    Liquide += autre.Liquide;
    Virement += autre.Virement;
    Borne += autre.Borne;
    Transfert += autre.Transfert;
    Total += autre.Total;
}

// The pointer leads into Sections and is valid only as long as that list is not changed. Null is
// an ordinary answer: a pupil or staff section without rows is never added to the recap.
const TSectionRecapComptableRepas *TRecapComptableRepas::Section(TSectionRecapRepas genre) const
{
    for (const TSectionRecapComptableRepas &s : Sections)
        if (s.Genre == genre)
            return &s;
    return nullptr;
}

namespace {

// Serves both as the section's label and as its title in the detailed document, so a change shows
// in both.
const QString kRecapRepasNonAttribue = QStringLiteral("Mouvements non attribués");
const QString kRecapRepasAutreAnnee = QStringLiteral("Paiements attribués a une autre année scolaire");

// The payers of the period in the order of their first payment, with the
// sums of the displayed year's rows.
struct TRecapRepasPayeurs
{
    // The lists carry the order and the tables the sums. A person can be listed without a sum,
    // when the payments of the period belong to another year; the reader then gets zero totals
    // from value().
    QList<int> Eleves, Personnels;
    QHash<int, TTotauxRecapRepas> ParEleve, ParPersonnel;
};

// One grouped read of the period's rows of every year, by person and type.
// Listing: not a refund (the order of a person's first such payment); staff
// without the transfer type. Sums: the year's rows, refunds left out but for
// transfers, which count only when linked both ways.
TRecapRepasPayeurs RecapRepasLitPaiements(int annee, TDateTime debut, TDateTime fin)
{
    // Neither CASE has an ELSE, so MIN is NULL for a group made only of refunds and SUM is NULL
    // when no row qualifies; the loop below tests for both. The payment types are written as
    // literals here but compared with the kPaiementRepas constants afterwards, so the two must
    // stay in step.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ELEVE_ID, PERSONNEL_ID, TYPE_PAIEMENT, "
        "MIN(CASE WHEN COALESCE(FLG_REMBOURSEMENT, 0) <> 1 THEN REPAS_PAIEMENT_ID END), "
        "SUM(CASE WHEN ANNEE_SCOLAIRE = :iAnnee AND ((TYPE_PAIEMENT = 5 AND COALESCE(PARENT_PAIEMENT_ID, 0) <> 0 "
        "AND COALESCE(TRANSFERT_LIER_ID, 0) <> 0) OR (TYPE_PAIEMENT <> 5 AND COALESCE(FLG_REMBOURSEMENT, 0) <> 1)) "
        "THEN MONTANT END) "
        "FROM REPAS_PAIEMENT WHERE DATE_PAIEMENT >= :dDebut AND DATE_PAIEMENT < :dApres "
        "AND TYPE_PAIEMENT IN (0, 1, 4, 5) GROUP BY ELEVE_ID, PERSONNEL_ID, TYPE_PAIEMENT"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(debut));
    // The upper bound is the day after `fin`, excluded, so that a payment made during the last day
    // counts whatever its time: up to 31 March means before 1 April at midnight.
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(fin) + 1);
    q.Open();
    TField &fEleve = q.Fields(0);
    TField &fPersonnel = q.Fields(1);
    TField &fType = q.Fields(2);
    TField &fPremier = q.Fields(3);
    TField &fSomme = q.Fields(4);
    TRecapRepasPayeurs r;
    QHash<int, int> premierEleve, premierPersonnel;
    // A person has one row per payment type, so the lowest first payment must be kept across them:
    // 340 in cash and 310 by bank transfer give 310.
    auto retient = [](QHash<int, int> &premiers, int id, int premier) {
        auto it = premiers.find(id);
        if (it == premiers.end())
            premiers.insert(id, premier);
        else if (premier < *it)
            *it = premier;
    };
    for (; !q.Eof(); q.Next()) {
        const int eleve = fEleve.AsInteger();
        const int personnel = fPersonnel.AsInteger();
        const int type = fType.AsInteger();
        const bool transfert = type == kPaiementRepasTransfert;
        // NULL means that the group holds only refunds, which do not put a person on the list. An
        // id of 0 stands for no person of that kind.
        if (!fPremier.IsNull()) {
            if (eleve != 0)
                retient(premierEleve, eleve, fPremier.AsInteger());
            if (personnel != 0 && !transfert)
                retient(premierPersonnel, personnel, fPremier.AsInteger());
        }
        // Without this test, a group that has nothing in the displayed year would still create an
        // entry of zeros.
        if (fSomme.IsNull())
            continue;
        const Currency m = fSomme.AsCurrency();
        if (eleve != 0)
            r.ParEleve[eleve].Ajoute(type, m);
        if (personnel != 0 && !transfert)
            r.ParPersonnel[personnel].Ajoute(type, m);
    }
    // A QHash has no usable order, hence the sort on pairs with the first payment in front and the
    // id to settle ties. First payments 310 for pupil 12, 325 for pupil 7 and 298 for pupil 30
    // give 30, 12, 7.
    auto ordonne = [](const QHash<int, int> &premiers) {
        QList<std::pair<int, int>> v;
        v.reserve(premiers.size());
        for (auto it = premiers.cbegin(); it != premiers.cend(); ++it)
            v.append({it.value(), it.key()});
        std::sort(v.begin(), v.end());
        QList<int> ids;
        ids.reserve(v.size());
        for (const auto &p : v)
            ids.append(p.second);
        return ids;
    };
    r.Eleves = ordonne(premierEleve);
    r.Personnels = ordonne(premierPersonnel);
    return r;
}

// What the meal and fee payments of any year say of the period's bank lines.
struct TRecapRepasLignesPeriode
{
    // Booked on a meal payment of another school year (under FLG_LIMITA only
    // the user's account's), and their sum, each line once.
    QSet<int> AutreAnnee;
    Currency SommeAutreAnnee;
    // Booked by a fee or meal payment of the year to a pupil the year holds
    // or to a staff member.
    QSet<int> Reservees;
};

// One statement: the payments carrying a line of the period, joined to it.
// No parameter but the dates, so that the plan the server keeps for the
// statement stays a hash join whatever the year.
TRecapRepasLignesPeriode RecapRepasLitLignesPeriode(TEcole &ecole, TDateTime debut, TDateTime fin)
{
    // The first column tells a meal payment (1) from a fee payment (0), and the fee half gives 0
    // as staff id. UNION ALL keeps one row per payment, so a bank line carried by several payments
    // comes back several times and the loop has to recognise it.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT 1, E.EXTRAIT_ID, E.MONTANT, E.NUM_COMPTE, P.ANNEE_SCOLAIRE, P.ELEVE_ID, P.PERSONNEL_ID "
        "FROM EXTRAITS E JOIN REPAS_PAIEMENT P ON P.EXTRAIT_ID = E.EXTRAIT_ID "
        "WHERE E.DATE_VIREMENT >= :dDebutRepas AND E.DATE_VIREMENT < :dApresRepas "
        "UNION ALL SELECT 0, E.EXTRAIT_ID, E.MONTANT, E.NUM_COMPTE, F.ANNEE_SCOLAIRE, F.ELEVE_ID, 0 "
        "FROM EXTRAITS E JOIN FRAIS_PAIEMENT F ON F.EXTRAIT_ID = E.EXTRAIT_ID "
        "WHERE E.DATE_VIREMENT >= :dDebutFrais AND E.DATE_VIREMENT < :dApresFrais"));
    // Each half of the statement has its own pair of parameters, named with this suffix:
    // dDebutRepas and dApresRepas, then dDebutFrais and dApresFrais. A suffix changed here must be
    // changed in the SQL as well.
    for (const char *suffixe : {"Repas", "Frais"}) {
        const QString s = QString::fromLatin1(suffixe);
        q.ParamByName(QStringLiteral("dDebut") + s).SetAsDateTime(DateOnly(debut));
        q.ParamByName(QStringLiteral("dApres") + s).SetAsDateTime(DateOnly(fin) + 1);
    }
    q.Open();
    TField &fRepas = q.Fields(0);
    TField &fLigne = q.Fields(1);
    TField &fMontant = q.Fields(2);
    TField &fCompte = q.Fields(3);
    TField &fAnnee = q.Fields(4);
    TField &fEleve = q.Fields(5);
    TField &fPersonnel = q.Fields(6);
    TRecapRepasLignesPeriode r;
    // The staff list is asked for only when a row needs it, then kept for the rest of the loop.
    TPersonnels *personnels = nullptr;
    for (; !q.Eof(); q.Next()) {
        const int id = fLigne.AsInteger();
        const int annee = fAnnee.AsInteger();
        // A row of another year never reserves a line, and a fee payment of another year has no
        // effect at all, as only meal rows are recorded here.
        if (annee != ecole.AnneeScolaire) {
            if (fRepas.AsInteger() == 1 && !r.AutreAnnee.contains(id) &&
                (!GlobalParams.FLG_LIMITA || fCompte.AsString() == CurrentUser.NumCompte)) {
                // The amount is the bank line's, not the payment's, so it must be added only the
                // first time the line is met: a line of 100 shared by two payments of another year
                // counts 100, not 200.
                r.AutreAnnee.insert(id);
                if (!fMontant.IsNull())
                    r.SommeAutreAnnee += fMontant.AsCurrency();
            }
            continue;
        }
        // One valid booking is enough, so the lookups are spared for the line's further payments.
        if (r.Reservees.contains(id))
            continue;
        // The id alone does not reserve the line: the pupil must be found in the displayed year.
        // Otherwise the staff id is tried, and if that fails too the line stays open to the
        // unattributed movements.
        if (fEleve.AsInteger() != 0 && ecole.GetEleveById(fEleve.AsInteger())) {
            r.Reservees.insert(id);
            continue;
        }
        if (fPersonnel.AsInteger() != 0) {
            if (!personnels)
                personnels = ecole.GetPersonnels();
            if (personnels->GetById(fPersonnel.AsInteger()))
                r.Reservees.insert(id);
        }
    }
    return r;
}

// A childcare payment of the year booking the line to a pupil of the year.
bool RecapRepasLigneGarderie(TEcole &ecole, int extraitId)
{
    // The childcare module may be absent or switched off, and then it reserves nothing.
    IPaiementsModule *garderie = PaiementsModule(TModulePaiement::Garderie);
    if (!garderie || !garderie->Actif())
        return false;
    const TPaiementLie lie = garderie->TrouveParExtrait(ecole, extraitId);
    return lie.Id != 0 && lie.EleveId != 0 && ecole.GetEleveById(lie.EleveId);
}

} // namespace

// Sections are added in display order: pupils, staff, then the bank ones. `implantation` narrows
// the pupils only; staff and bank lines are taken whole. The grand total comes last because it
// needs the sums of all these steps.
TRecapComptableRepas RefreshRecapComptableRepas(TEcole &ecole, const TExtraits &lignes, TDateTime debut,
                                                TDateTime fin, const QString &implantation, bool kiosque)
{
    TRecapComptableRepas recap;
    recap.Debut = debut;
    recap.Fin = fin;
    const TRecapRepasPayeurs payeurs = RecapRepasLitPaiements(ecole.AnneeScolaire, debut, fin);

    TSectionRecapComptableRepas eleves;
    eleves.Genre = TSectionRecapRepas::Eleves;
    eleves.Libelle = QStringLiteral("Élèves");
    for (int id : payeurs.Eleves) {
        // The payments were read for every year, so a payer may be unknown to this one: he is left
        // out of both the rows and the totals.
        TEleve *e = ecole.GetEleveById(id);
        if (!e)
            continue;
        // An empty `implantation` means no filter.
        if (!implantation.isEmpty() && e->GetEtude().CODE_IMPLANTATION != implantation)
            continue;
        TLigneRecapComptableRepas l;
        l.Libelle = e->GetNomPrenom();
        l.Eleve = e;
        // Gives zero totals when the pupil paid in the period but only for another year; his row
        // is still shown.
        l.Totaux = payeurs.ParEleve.value(id);
        eleves.Totaux.Ajoute(l.Totaux);
        eleves.Lignes.append(l);
    }
    // A section without rows is left out, but its zero totals can still be added to the grand
    // total below.
    if (!eleves.Lignes.isEmpty())
        recap.Sections.append(eleves);

    TSectionRecapComptableRepas personnels;
    personnels.Genre = TSectionRecapRepas::Personnels;
    personnels.Libelle = QStringLiteral("Personnels");
    // Spares loading the staff when none of them paid in the period.
    if (!payeurs.Personnels.isEmpty()) {
        TPersonnels *liste = ecole.GetPersonnels();
        for (int id : payeurs.Personnels) {
            TPersonnel *p = liste->GetById(id);
            if (!p)
                continue;
            TLigneRecapComptableRepas l;
            l.Libelle = p->Nom + QLatin1Char(' ') + p->Prenom;
            l.Personnel = p;
            l.Totaux = payeurs.ParPersonnel.value(id);
            personnels.Totaux.Ajoute(l.Totaux);
            personnels.Lignes.append(l);
        }
    }
    if (!personnels.Lignes.isEmpty())
        recap.Sections.append(personnels);

    // A line booked in another year is booked to somebody: counted in its
    // own row, never among the lines booked to nobody as well.
    const TRecapRepasLignesPeriode periode = RecapRepasLitLignesPeriode(ecole, debut, fin);
    recap.AutreAnnee = periode.SommeAutreAnnee;
    TSectionRecapComptableRepas nonAttribue;
    nonAttribue.Genre = TSectionRecapRepas::NonAttribue;
    nonAttribue.Libelle = kRecapRepasNonAttribue;
    nonAttribue.RougeSurBlanc = true;
    TSectionRecapComptableRepas autre;
    autre.Genre = TSectionRecapRepas::AutreAnnee;
    autre.Libelle = kRecapRepasAutreAnnee;
    // The totals below read recap.NonAttribue, which is not set in this function itself, so this
    // call has to stay ahead of them.
    AjouteSectionsBancairesRecap(recap, nonAttribue, autre,
                                 LignesNonAttribueesRecap(lignes, debut, fin, [&](const TExtrait &e) {
                                     // True takes the line out of the unattributed movements. The
                                     // two sets are tested first because the childcare test makes
                                     // a lookup for each line that reaches it.
                                     return periode.AutreAnnee.contains(e.Id) || periode.Reservees.contains(e.Id) ||
                                            RecapRepasLigneGarderie(ecole, e.Id);
                                 }));

    TTotauxRecapRepas &t = recap.Totaux;
    t.Ajoute(eleves.Totaux);
    t.Ajoute(personnels.Totaux);
    // The bank sums go into Virement and into Total alike, so that Total stays the sum of its
    // parts. Pupils 500, staff 100, unattributed 40 and another year 60 give a Total of 700.
    t.Virement += recap.NonAttribue + recap.AutreAnnee;
    t.Total += recap.NonAttribue + recap.AutreAnnee;
    // A hidden kiosk column is not in the grand total either.
    if (!kiosque) {
        // Subtract before clearing: the other way round, zero would be taken off. A Total of 700
        // with 50 from the kiosk becomes 650. Only the grand total changes, the sections keep
        // their kiosk amounts.
        t.Total -= t.Borne;
        t.Borne = Currency();
    }
    return recap;
}

// Builds a tree with a single root, which carries the period and the grand totals, and one child
// per section with its label and sums. The persons' rows are not used here; they appear in the
// detailed document.
TDocumentCompte DocumentRecapComptableRepas(const TRecapComptableRepas &recap, const QString &anneeScolaire,
                                            const QString &implantation, TDateTime aujourdhui)
{
    TDocumentCompte doc;
    doc.NomRapport = NomRecapComptable(recap.Debut, recap.Fin);
    doc.Modele = QStringLiteral("DocEcran");
    doc.Variables =
        VariablesRecapComptable(recap.Debut, recap.Fin, anneeScolaire, implantation, aujourdhui, FormatDateLong2);
    TNoeudDocumentCompte &racine = doc.AjouteEleve(QStringLiteral("hey"));
    SetNodeValue(racine, QStringLiteral("Repas"),
                 QStringLiteral("Récapitulatif du ") + FormatDateShort(recap.Debut) + QStringLiteral(" au ") +
                     FormatDateShort(recap.Fin));
    ValeursTotauxRecapComptable(racine, QStringLiteral("Repas"), recap.Totaux, true);
    // The document's variables are repeated on the root node, so that they can be read there as
    // node values too.
    CopieVariablesRecapComptable(racine, doc.Variables);
    for (const TSectionRecapComptableRepas &s : recap.Sections) {
        TNoeudDocumentCompte &n = racine.Ajoute(s.Libelle);
        SetNodeValue(n, QStringLiteral("Libelle"), s.Libelle);
        SetNodeValue(n, QStringLiteral("TotPayer"), MontantRecapComptable(s.Totaux.Total));
        SetNodeValue(n, QStringLiteral("TotLiquide"), MontantRecapComptable(s.Totaux.Liquide));
        SetNodeValue(n, QStringLiteral("TotVirement"), MontantRecapComptable(s.Totaux.Virement));
        SetNodeValue(n, QStringLiteral("TotTransfert"), MontantRecapComptable(s.Totaux.Transfert));
    }
    return doc;
}

// Gives one titled block per section, in the order of the recap, with a node per row beneath it.
// The flag passed with the totals goes with the headings: true for the pupils, whose six headings
// end with the transfers, false for the other blocks, which have five.
TDocumentCompte DocumentRecapComptableRepasDetaille(TEcole &ecole, const TRecapComptableRepas &recap,
                                                    const QString &anneeScolaire, const QString &implantation,
                                                    TDateTime aujourdhui)
{
    TDocumentCompte doc;
    doc.NomRapport = NomRecapComptable(recap.Debut, recap.Fin);
    doc.Modele = QStringLiteral("DocRecap2");
    doc.Variables =
        VariablesRecapComptable(recap.Debut, recap.Fin, anneeScolaire, implantation, aujourdhui, FormatDateLong2);
    for (const TSectionRecapComptableRepas &s : recap.Sections) {
        switch (s.Genre) {
        case TSectionRecapRepas::Eleves: {
            TNoeudDocumentCompte &n = SectionRecapComptable(
                doc, QStringLiteral("Test"), QStringLiteral("Paiements des élèves (Repas)"), s.Totaux, true,
                {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("Total"),
                 QStringLiteral("Total espèces"), QStringLiteral("Total virement"), QStringLiteral("Total transfert")});
            for (const TLigneRecapComptableRepas &l : s.Lignes) {
                TNoeudDocumentCompte &e = LigneRecapComptable(n, l.Libelle, l.Libelle, l.Totaux, true);
                // A pupil without a class gets an empty value rather than none.
                SetNodeValue(e, QStringLiteral("EleveClasse"),
                             l.Eleve && l.Eleve->Classe ? l.Eleve->Classe->GetLibelle() : QString());
            }
            break;
        }
        case TSectionRecapRepas::Personnels: {
            TNoeudDocumentCompte &n = SectionRecapComptable(
                doc, QStringLiteral("Test"), QStringLiteral("Paiements du personnel (Repas)"), s.Totaux, false,
                {QStringLiteral("Nom de la personne"), QStringLiteral("Fontion"), QStringLiteral("Total"),
                 QStringLiteral("Total espèces"), QStringLiteral("Total virement")});
            TPersonnelsTypes *types = ecole.GetPersonnelsTypes();
            for (const TLigneRecapComptableRepas &l : s.Lignes) {
                // The node is named by the surname alone while the label shows the full name.
                TNoeudDocumentCompte &e =
                    LigneRecapComptable(n, l.Personnel ? l.Personnel->Nom : l.Libelle, l.Libelle, l.Totaux, false);
                // Null when the staff member's type is not found in the school's list; the
                // function is then left blank.
                const TPersonnelType *type = l.Personnel ? types->FindById(l.Personnel->TypePersonnel) : nullptr;
                // An empty value would print a parent's: "name=" hides it.
                SetNodeValue(e, QStringLiteral("EleveClasse"), type ? type->LIBELLE : QString());
            }
            break;
        }
        case TSectionRecapRepas::NonAttribue: {
            TNoeudDocumentCompte &n = SectionRecapComptable(
                doc, s.Libelle, kRecapRepasNonAttribue, s.Totaux, false,
                {QStringLiteral("Donneur d'ordre"), QString(), QStringLiteral("Total payé"),
                 QStringLiteral("Total liquide"), QStringLiteral("Total virement")});
            // These rows come from bank lines, not from persons known to the school, so no class
            // or function is set on them.
            for (const TLigneRecapComptableRepas &l : s.Lignes)
                LigneRecapComptable(n, l.Libelle, l.Libelle, l.Totaux, false);
            break;
        }
        case TSectionRecapRepas::AutreAnnee: {
            TNoeudDocumentCompte &n = SectionRecapComptable(
                doc, QStringLiteral("Test"), QStringLiteral("Paiements des années antérieure (Repas)"), s.Totaux,
                false,
                {QStringLiteral("Paiements des années antérieure"), QString(), QStringLiteral("Total"),
                 QStringLiteral("Total espèces"), QStringLiteral("Total virement")});
            // The section is printed as one row that repeats its label and its total, without
            // going through its rows.
            LigneRecapComptable(n, s.Libelle, s.Libelle, s.Totaux, false);
            break;
        }
        }
    }
    return doc;
}

// The names are those the two documents put in Modele: "DocEcran" selects the summary layout, and
// any other name, "DocRecap2" included, the detailed one. A model renamed there must be renamed
// here, or the summary would be given the detailed layout.
QByteArray ModeleRecapComptableRepas(const QString &nom)
{
    const QString titre = QStringLiteral("Récapitulatif des paiements relatifs aux repas");
    return SchoolOrBuiltInTemplate(nom, nom == QLatin1String("DocEcran")
                                            ? ModeleEcranRecapComptable(titre, QStringLiteral("Libelle"), 163.3, 90)
                                            : ModeleDetailleRecapComptable(titre));
}
