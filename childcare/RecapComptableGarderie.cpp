/*
 * Adds up the childcare money received over a period and lays it out as a summary or a detailed
 * document. CalculeRecapComptableGarderie does the arithmetic: pupils' payments from the year's
 * list, then bank lines booked in another school year, then bank lines nobody claims. Its result
 * feeds both document builders, which read no payments themselves. The order matters in the
 * calculation, because the other-year lines must be known before the unclaimed ones are picked,
 * and the grand totals are completed last.
 */
#include "childcare/RecapComptableGarderie.h"

#include "childcare/Class_GarderiePaiement.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "documents/DocumentLayout.h"
#include "fees/Class_Extraits.h"
#include "fees/ImpressionRecapComptable.h"
#include "fees/RecapComptable.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/TQuery.h"

#include <QSet>

// Total is added like the other fields instead of being worked out again, so it stays right as
// long as each addend's own Total is.
void TTotauxRecapGarderie::Ajoute(const TTotauxRecapGarderie &autre)
{
    Liquide += autre.Liquide;
    Virement += autre.Virement;
    Transfert += autre.Transfert;
    Total += autre.Total;
}

// Null when the period has no such section. The pointer leads into Sections and stops being valid
// once that list is changed.
const TSectionRecapComptableGarderie *TRecapComptableGarderie::Section(TSectionRecapGarderie genre) const
{
    for (const TSectionRecapComptableGarderie &s : Sections)
        if (s.Genre == genre)
            return &s;
    return nullptr;
}

namespace {

const QString kRcgEleves = QStringLiteral("Élèves");
const QString kRcgNonAttribue = QStringLiteral("Mouvement non attribué");
const QString kRcgAutreAnnee = QStringLiteral("Paiement attribué a une autre année scolaire");

// The period's bank lines booked on a childcare payment of another school
// year. The year is compared here rather than in a `<> year` semi-join, whose
// generic plan on PostgreSQL scans the payments once per line.
struct TRcgAutreAnnee
{
    // Serves twice: it stops a line from being added again, and it later keeps the line out of the
    // unclaimed ones.
    QSet<int> Lignes;
    Currency Somme;
};

// The amount added is the bank line's, not the payment's. A line of 100 € split over two payments
// of another year comes back twice from the join but adds 100 €, because its id is already in the
// set the second time.
TRcgAutreAnnee RcgLignesAutreAnnee(int annee, TDateTime debut, TDateTime fin)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT E.EXTRAIT_ID, E.MONTANT, E.NUM_COMPTE, P.ANNEE_SCOLAIRE FROM EXTRAITS E "
                               "JOIN GARDERIE_PAIEMENT P ON P.EXTRAIT_ID = E.EXTRAIT_ID "
                               "WHERE E.DATE_VIREMENT >= :dDebut AND E.DATE_VIREMENT < :dApres"));
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(debut));
    // The day after fin is excluded, so lines dated at any time on the last day are included.
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(fin) + 1);
    q.Open();
    TRcgAutreAnnee r;
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        if (q.Fields(3).AsInteger() == annee || r.Lignes.contains(id))
            continue;
        // Under FLG_LIMITA the user sees his own account's lines only.
        if (GlobalParams.FLG_LIMITA && q.Fields(2).AsString() != CurrentUser.NumCompte)
            continue;
        // The id is recorded before the amount is tested: a line without an amount adds nothing to
        // the sum but is still known as booked elsewhere.
        r.Lignes.insert(id);
        if (!q.Fields(1).IsNull())
            r.Somme += q.Fields(1).AsCurrency();
    }
    return r;
}

TTotauxRecapGarderie RcgTotauxEleve(const TGarderiesPaiements &paiements, int eleveId, TDateTime debut,
                                    TDateTime fin)
{
    TTotauxRecapGarderie t;
    t.Liquide = paiements.TotalByType(eleveId, kPaiementGarderieLiquide, debut, fin);
    t.Virement = paiements.TotalByType(eleveId, kPaiementGarderieVirement, debut, fin);
    t.Transfert = paiements.TotalByType(eleveId, kPaiementGarderieTransfert, debut, fin);
    // The total is the sum of the three kinds above; a payment of another type would not show in
    // it.
    t.Total = t.Liquide + t.Virement + t.Transfert;
    return t;
}

} // namespace

TRecapComptableGarderie CalculeRecapComptableGarderie(TEcole &ecole, const TExtraits &lignes, TDateTime debut,
                                                      TDateTime fin, const QString &implantation)
{
    TRecapComptableGarderie recap;
    recap.Debut = debut;
    recap.Fin = fin;
    const TGarderiesPaiements &paiements = *ecole.GetGarderies()->GetPaiements();

    TSectionRecapComptableGarderie eleves;
    eleves.Genre = TSectionRecapGarderie::Eleves;
    eleves.Libelle = kRcgEleves;
    QStringList payeurs;
    // The payers come back as pupil ids in text form, hence the toInt below.
    paiements.ListPayersBetween(payeurs, debut, fin);
    for (const QString &texte : payeurs) {
        TEleve *e = ecole.GetEleveById(texte.toInt());
        // A payer the year does not know gets no line, and his payments enter no total here.
        if (!e)
            continue;
        // The site narrows the pupils' section alone; the other-year lines and the unclaimed lines
        // below are taken for the whole school.
        if (!implantation.isEmpty() && e->GetEtude().CODE_IMPLANTATION != implantation)
            continue;
        TLigneRecapComptableGarderie l;
        l.Libelle = e->GetNomPrenom();
        l.Eleve = e;
        l.Totaux = RcgTotauxEleve(paiements, e->ELEVE_ID, debut, fin);
        eleves.Totaux.Ajoute(l.Totaux);
        eleves.Lignes.append(l);
    }
    // An empty section is not added, so Section(Eleves) can return null. The totals further down
    // read the local object, which is then all zero.
    if (!eleves.Lignes.isEmpty())
        recap.Sections.append(eleves);

    // A line booked in another year is somebody's: counted in its own row,
    // never among the lines nobody claims as well.
    const TRcgAutreAnnee autreAnnee = RcgLignesAutreAnnee(ecole.AnneeScolaire, debut, fin);
    recap.AutreAnnee = autreAnnee.Somme;
    TSectionRecapComptableGarderie nonAttribue;
    nonAttribue.Genre = TSectionRecapGarderie::NonAttribue;
    nonAttribue.Libelle = kRcgNonAttribue;
    TSectionRecapComptableGarderie autre;
    autre.Genre = TSectionRecapGarderie::AutreAnnee;
    autre.Libelle = kRcgAutreAnnee;
    AjouteSectionsBancairesRecap(recap, nonAttribue, autre,
                                 LignesNonAttribueesRecap(lignes, debut, fin, [&](const TExtrait &x) {
                                     // A line counts as claimed when it was booked in another year
                                     // or when a pupil or a staff member is found for it. Testing
                                     // the other-year set here keeps the same money from being
                                     // counted in two rows.
                                     return autreAnnee.Lignes.contains(x.Id) || ecole.GetEleveByExtrait(x.Id) ||
                                            ecole.GetPersonnelByExtrait(x.Id);
                                 }));

    // Must come after the bank sections are added, since recap.NonAttribue is not set before that
    // call.
    recap.Totaux = eleves.Totaux;
    // Both sums are bank money, so they raise Virement and Total and leave Liquide and Transfert
    // alone. With pupils at 50 € cash and 300 € by bank, 40 € unclaimed and 60 € from another
    // year, Virement becomes 400 € and Total 450 €.
    recap.Totaux.Virement += recap.NonAttribue + recap.AutreAnnee;
    recap.Totaux.Total += recap.NonAttribue + recap.AutreAnnee;
    return recap;
}

// The cell order is label, cash, bank, transfer, total, and DocumentRecapComptableGarderie reads
// the cells by these positions. Unclaimed lines get a blank transfer cell rather than a zero.
QStringList CellulesRecapComptableGarderie(TSectionRecapGarderie genre, const QString &libelle,
                                           const TTotauxRecapGarderie &t)
{
    return {libelle, MontantRecapComptable(t.Liquide), MontantRecapComptable(t.Virement),
            genre == TSectionRecapGarderie::NonAttribue ? QString() : MontantRecapComptable(t.Transfert),
            MontantRecapComptable(t.Total)};
}

// Keeps the five positions of the section rows, with the transfer cell left empty, so an index
// means the same column in both lists.
QStringList CellulesTotauxRecapComptableGarderie(const TTotauxRecapGarderie &t)
{
    return {QStringLiteral("Total"), MontantRecapComptable(t.Liquide), MontantRecapComptable(t.Virement), QString(),
            MontantRecapComptable(t.Total)};
}

namespace {

QStringList RcgVariables(const TRecapComptableGarderie &recap, const QString &anneeScolaire,
                         const QString &implantation, TDateTime aujourdhui)
{
    return VariablesRecapComptable(recap.Debut, recap.Fin, anneeScolaire, implantation, aujourdhui, FormatDateLong);
}

} // namespace

// Builds one root node holding the grand totals, with a child node for each section in the order
// of recap.Sections. Pupils are not named here; the detailed document does that.
TDocumentCompte DocumentRecapComptableGarderie(const TRecapComptableGarderie &recap, const QString &anneeScolaire,
                                               const QString &implantation, TDateTime aujourdhui)
{
    TDocumentCompte doc;
    doc.NomRapport = NomRecapComptable(recap.Debut, recap.Fin);
    doc.Modele = QStringLiteral("DocEcran");
    doc.Variables = RcgVariables(recap, anneeScolaire, implantation, aujourdhui);
    TNoeudDocumentCompte &racine = doc.AjouteEleve(QStringLiteral("Recapitulatif"));
    SetNodeValue(racine, QStringLiteral("Repas"),
                 QStringLiteral("Récapitulatif du ") + FormatDateShort(recap.Debut) + QStringLiteral(" au ") +
                     FormatDateShort(recap.Fin));
    // The strip's captions: its transfer caption is empty.
    const QStringList strip = CellulesTotauxRecapComptableGarderie(recap.Totaux);
    // Position 4 is the total and 3 the blank transfer cell; reordering
    // CellulesTotauxRecapComptableGarderie would shift these values without any error.
    SetNodeValue(racine, QStringLiteral("RepasTotPaye"), strip.value(4));
    SetNodeValue(racine, QStringLiteral("RepasTotLiquide"), strip.value(1));
    SetNodeValue(racine, QStringLiteral("RepasTotVirement"), strip.value(2));
    SetNodeValue(racine, QStringLiteral("RepasTotTransfert"), strip.value(3));
    CopieVariablesRecapComptable(racine, doc.Variables);
    for (const TSectionRecapComptableGarderie &s : recap.Sections) {
        const QStringList cellules = CellulesRecapComptableGarderie(s.Genre, s.Libelle, s.Totaux);
        TNoeudDocumentCompte &n = racine.Ajoute(s.Libelle);
        SetNodeValue(n, QStringLiteral("Libelle"), cellules.value(0));
        SetNodeValue(n, QStringLiteral("TotLiquide"), cellules.value(1));
        SetNodeValue(n, QStringLiteral("TotVirement"), cellules.value(2));
        SetNodeValue(n, QStringLiteral("TotTransfert"), cellules.value(3));
        SetNodeValue(n, QStringLiteral("TotPayer"), cellules.value(4));
    }
    return doc;
}

TDocumentCompte DocumentRecapComptableGarderieDetaille(const TRecapComptableGarderie &recap,
                                                       const QString &anneeScolaire, const QString &implantation,
                                                       TDateTime aujourdhui)
{
    TDocumentCompte doc;
    doc.NomRapport = NomRecapComptable(recap.Debut, recap.Fin);
    doc.Modele = QStringLiteral("DocRecap2");
    doc.Variables = RcgVariables(recap, anneeScolaire, implantation, aujourdhui);
    // The other-year section is passed over, so the sections printed here can add up to less than
    // the grand total of the summary: in the example of 450 €, the 60 € would be missing.
    for (const TSectionRecapComptableGarderie &s : recap.Sections) {
        if (s.Genre == TSectionRecapGarderie::Eleves) {
            // The flag true goes with the transfer column, which has its caption at the end of the
            // list. The unclaimed section passes false and gives no such caption.
            TNoeudDocumentCompte &n = SectionRecapComptable(
                doc, s.Libelle, QStringLiteral("Paiements des élèves"), s.Totaux, true,
                {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("Total"),
                 QStringLiteral("Total espèces"), QStringLiteral("Total virement"), QStringLiteral("Total transfert")});
            for (const TLigneRecapComptableGarderie &l : s.Lignes) {
                TNoeudDocumentCompte &e = LigneRecapComptable(n, l.Libelle, l.Libelle, l.Totaux, true);
                // The class is blank when the line has no pupil or the pupil has no class. The
                // pupil belongs to the school object, so the recap must not be used after that
                // object is gone.
                SetNodeValue(e, QStringLiteral("EleveClasse"),
                             l.Eleve && l.Eleve->Classe ? l.Eleve->Classe->GetLibelle() : QString());
            }
        } else if (s.Genre == TSectionRecapGarderie::NonAttribue) {
            // The second caption is left empty to hold the place that the class takes in the
            // pupils' section.
            TNoeudDocumentCompte &n = SectionRecapComptable(
                doc, s.Libelle, kRcgNonAttribue, s.Totaux, false,
                {QStringLiteral("Donneur d'ordre"), QString(), QStringLiteral("Total payé"),
                 QStringLiteral("Total liquide"), QStringLiteral("Total virement")});
            for (const TLigneRecapComptableGarderie &l : s.Lignes)
                LigneRecapComptable(n, l.Libelle, l.Libelle, l.Totaux, false);
        }
        // The other-year row is the summary's only.
    }
    return doc;
}

// Any name other than DocEcran gets the detailed layout, DocRecap2 included, so a misspelt name
// does not show up as an empty template.
QByteArray ModeleRecapComptableGarderie(const QString &nom)
{
    const QString titre = QStringLiteral("Récapitulatif des paiements relatifs à la garderie");
    // The widest label, the other-year row's, fits on one line.
    return SchoolOrBuiltInTemplate(nom, nom == QLatin1String("DocEcran")
                                            ? ModeleEcranRecapComptable(titre, QStringLiteral("Libellé"), 223.3, 75)
                                            : ModeleDetailleRecapComptable(titre));
}
