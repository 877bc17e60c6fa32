/*
 * Prepares the prints offered for a school fee, from the menu entries to a data tree and the page
 * layout that shows it. OffreImpressionFrais decides what a fee can print,
 * SelectionImpressionFrais turns the user's choices into pupils or classes, and the Construit
 * functions fill a TDocumentCompte from them. The list builders share one shape: a single fee node
 * carrying FRAIS, the rows beneath it, then the report-wide values from Contexte. SansRacineFrais
 * lifts that node's values and children one level up, which gives the levels
 * ModeleImpressionsFrais binds its tables to. A refused document carries a Message and no rows.
 */
#include "fees/ImpressionsFrais.h"

#include "core/base/CurrencyFormat.h"
#include "core/base/NumberRoutines.h"
#include "core/base/DateRoutines.h"
#include "documents/DocumentLayout.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>
#include <cmath>

// The header's extern declarations give these const objects external linkage. Without that include
// they would be local to this unit and other users would fail to link.
const QString kAucunFraisSelectionne = QStringLiteral("Aucun frais n'est sélectionné");
const QString kAucuneClasse = QStringLiteral("Aucune classe sélectionnée");
const QString kAucuneClasseConcernee =
    QStringLiteral("Aucune classe sélectionnée n'est concernée par ce frais");
const QString kPasDeDocument =
    QStringLiteral("Il n'y a pas de document à imprimer pour la sélection éffectuée");
const QString kFraisSansCourrier = QStringLiteral("Ce frais n'a pas de courrier associé.");

// Keeps the order of Entrees, so the position of a title is also the position of its entry.
QStringList TOffreImpressionFrais::Titres() const
{
    QStringList titres;
    for (const TEntreeImpressionFrais &e : Entrees)
        titres << e.Titre;
    return titres;
}

// 1 gives "1er étalement", 2 gives "2e étalement": the first number alone takes "er".
QString TitreVersement(int numero)
{
    return QStringLiteral("Document relatif au %1%2 étalement")
        .arg(numero)
        .arg(numero == 1 ? QStringLiteral("er") : QStringLiteral("e"));
}

TOffreImpressionFrais OffreImpressionFrais(const TFrais &frais)
{
    TOffreImpressionFrais offre;
    // An adaptive fee offers its period summary alone and returns here, with Eleves and Classes
    // left false, so no pupil list or letter is proposed for it.
    if (frais.TYPE_FRAIS == kFraisAdaptatif) {
        offre.Periode = true;
        offre.Entrees.append(
            {QStringLiteral("Résumé du frais selon la période"), TDocImpressionFrais::ResumePeriode});
        return offre;
    }
    offre.Eleves = true;
    offre.Classes = true;
    offre.Entrees = {
        {QStringLiteral("Liste des élèves concernés par le frais (tri par classe)"),
         TDocImpressionFrais::ListeClasses},
        {QStringLiteral("Liste des élèves en ordre de paiement pour le frais"), TDocImpressionFrais::EnOrdre},
        {QStringLiteral("Situation de compte des élèves concernés par le frais"),
         TDocImpressionFrais::Situation},
        {QStringLiteral("Document de remboursement"), TDocImpressionFrais::Remboursement}};
    // A fee without a document type gets no letter entries. Otherwise one general letter comes
    // first, then one entry per number returned by VersementsFrais, which the entry keeps for the
    // later call.
    if (frais.TYPE_DOCUMENT != kDocumentAucun) {
        offre.Entrees.append({QStringLiteral("Document relatif au frais"), TDocImpressionFrais::Lettre});
        for (int k : VersementsFrais(frais))
            offre.Entrees.append({TitreVersement(k), TDocImpressionFrais::Versement, k});
    }
    return offre;
}

namespace impressionsfrais {

// True when the pupil has at least one row of this fee. With sansARembourser, rows flagged for
// refund don't count, but a pupil with one flagged and one unflagged row is still found through
// the second.
bool ALigne(TEcole &ecole, int fraisId, int eleveId, bool sansARembourser)
{
    for (const TFraisEleve2 *l : ecole.GetFraisEleves()->RowsOfPupil(eleveId))
        if (l->FRAIS_ID == fraisId && !(sansARembourser && l->FLG_A_REMBOURSER))
            return true;
    return false;
}

QString NomListe(const TEleve &e)
{
    return e.GetNomMajuscule() + u' ' + e.PRENOM;
}

// A pupil without a class prints an empty label; the pointer has to be tested before it is
// followed.
QString LibelleClasse(const TEleve &e)
{
    return e.Classe ? e.Classe->GetLibelle() : QString();
}

// Adds up the pupil's payments for this fee, leaving out those of type kPaiementFraisAnnulation.
// Payments of 30 and 20 plus such a row of 20 give 50; a pupil with no payment gives zero.
Currency Paye(TEcole &ecole, const TFrais &frais, int eleveId)
{
    Currency total;
    for (const TPaiementEleve *p : ecole.GetPaiementsEleves()->RowsOfPupil(eleveId))
        if (p->FRAIS_ID == frais.Id && p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
            total += p->MONTANT;
    return total;
}

QString Euros(Currency montant)
{
    return FormatMonnaie(montant);
}

// Drops the sign for display: -12,50 becomes 12,50. Balance tests must use the signed amount, as
// the builders below do.
Currency Abs(Currency c)
{
    return c < Currency() ? -c : c;
}

// Fills the values that belong to the whole report, not to a row. The builders call it last, once
// they know the document will print.
void Contexte(TDocumentCompte &d, TEcole &ecole, const TContexteImpressionFrais &contexte)
{
    SetNodeValue(d.Variables, QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
    SetNodeValue(d.Variables, QStringLiteral("NomEcole"), contexte.NomEcole);
    SetNodeValue(d.Variables, QStringLiteral("DateDocument"),
                 FormatDateLong(contexte.Maintenant) + QStringLiteral(" - ") +
                     contexte.Maintenant.ToTime().toString(QStringLiteral("hh:mm")));
}

// Adds the fee node that the rows hang under. Its FRAIS value is also the mark SansRacineFrais
// looks for, so renaming the key here would leave the tree unflattened there. The reference points
// into the document and must not outlive it.
TNoeudDocumentCompte &Racine(TDocumentCompte &d, const TFrais &frais)
{
    TNoeudDocumentCompte &racine = d.AjouteEleve(frais.LIBELLE);
    SetNodeValue(racine, QStringLiteral("FRAIS"), frais.LIBELLE);
    return racine;
}

// The in-order list's and the account situation's pupil node.
TNoeudDocumentCompte &NoeudEleve(TNoeudDocumentCompte &racine, TEleve &e, Currency paye)
{
    TNoeudDocumentCompte &n = racine.Ajoute(NomListe(e));
    SetNodeValue(n, QStringLiteral("MONTANT"), Euros(Abs(paye)));
    SetNodeValue(n, QStringLiteral("ELEVE"), NomListe(e));
    SetNodeValue(n, QStringLiteral("CLASSE"), LibelleClasse(e));
    return n;
}

} // namespace impressionsfrais

TSelectionImpressionFrais SelectionImpressionFrais(TEcole &ecole, const TFrais &frais,
                                                   const QStringList &elevesChoisis,
                                                   const QStringList &clesClasses,
                                                   TDocImpressionFrais document)
{
    TSelectionImpressionFrais s;
    // Pupils picked by name come first and are kept even if they have left; they still need a row
    // of the fee. An id that is no number converts to 0 and is then looked up like another.
    for (const QString &id : elevesChoisis) {
        TEleve *e = ecole.GetEleveById(id.toInt());
        if (e && impressionsfrais::ALigne(ecole, frais.Id, e->ELEVE_ID, false) && !s.Eleves.contains(e))
            s.Eleves.append(e);
    }
    for (const QString &cle : clesClasses) {
        TClasse *c = ecole.GetClasseByKey(cle);
        if (!c)
            continue;
        // The class list works from whole classes, so the class is stored with its label and its
        // pupils are read later by ConstruitListeClassesFrais.
        if (document == TDocImpressionFrais::ListeClasses) {
            s.Classes.append({c->GetLibelle(), c});
            continue;
        }
        // Here pupils who have left are dropped, unlike those picked by name. The contains test
        // keeps one entry per pupil: someone picked by name whose class is also ticked stays at
        // the earlier place and gets one letter, not two.
        for (int i = 0; i < c->NbEleves(); ++i) {
            TEleve *e = c->GetEleve(i);
            if (e && !e->FlgSortie && impressionsfrais::ALigne(ecole, frais.Id, e->ELEVE_ID, false) &&
                !s.Eleves.contains(e))
                s.Eleves.append(e);
        }
    }
    return s;
}

TDocumentCompte ConstruitListeClassesFrais(TEcole &ecole, const TFrais &frais,
                                           const QList<QPair<QString, TClasse *>> &classes,
                                           const TContexteImpressionFrais &contexte)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Liste des élèves pour le professeur");
    d.Modele = QStringLiteral("DocumentProfesseur");
    // Tested before the fee node is made, so this refusal leaves the tree empty.
    if (classes.isEmpty()) {
        d.Message = kAucuneClasse;
        return d;
    }
    TNoeudDocumentCompte &racine = impressionsfrais::Racine(d, frais);
    for (const auto &[libelle, classe] : classes) {
        // The class node is built aside and moved in only once it has a pupil. With three classes
        // of which one has no pupil on the fee, the report shows two groups and no empty heading.
        TNoeudDocumentCompte n;
        n.Texte = libelle;
        SetNodeValue(n, QStringLiteral("CLASSE"), libelle);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            // Passes true, so a pupil whose rows of this fee are all to be refunded is not listed.
            if (!e || !impressionsfrais::ALigne(ecole, frais.Id, e->ELEVE_ID, true))
                continue;
            TNoeudDocumentCompte &l = n.Ajoute(impressionsfrais::NomListe(*e));
            SetNodeValue(l, QStringLiteral("ELEVE"), impressionsfrais::NomListe(*e));
        }
        if (!n.Enfants.empty())
            racine.Enfants.push_back(std::move(n));
    }
    // Takes the fee node out again, so that the refusal carries its message without a half-built
    // tree. The racine reference is dead after the clear.
    if (racine.Enfants.empty()) {
        d.Eleves.clear();
        d.Message = kAucuneClasseConcernee;
        return d;
    }
    impressionsfrais::Contexte(d, ecole, contexte);
    return d;
}

TDocumentCompte ConstruitListeEnOrdre(TEcole &ecole, const TFrais &frais, const QList<TEleve *> &eleves,
                                      const TContexteImpressionFrais &contexte)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Liste des élèves en ordre de paiement pour le frais");
    d.Modele = QStringLiteral("DocPaiementEnOrdre");
    d.Logo = true;
    TNoeudDocumentCompte &racine = impressionsfrais::Racine(d, frais);
    SetNodeValue(racine, QStringLiteral("SousTitreRapport"),
                 QStringLiteral("Liste des élèves en ordre de paiement"));
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    for (TEleve *e : eleves) {
        const Currency paye = impressionsfrais::Paye(ecole, frais, e->ELEVE_ID);
        // Zero or more means nothing is left to pay, so a pupil who paid the exact amount or too
        // much is listed, and one with a negative balance is left out.
        if (paiements.BalanceOfPaid(frais, paye, *ecole.GetAllFrais()) >= Currency())
            impressionsfrais::NoeudEleve(racine, *e, paye);
    }
    impressionsfrais::Contexte(d, ecole, contexte);
    return d;
}

TDocumentCompte ConstruitSituationCompte(TEcole &ecole, const TFrais &frais, const QList<TEleve *> &eleves,
                                         const TContexteImpressionFrais &contexte)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Document pour les professeurs");
    d.Modele = QStringLiteral("DocumentProfesseurAvecSolde");
    d.Logo = true;
    TNoeudDocumentCompte &racine = impressionsfrais::Racine(d, frais);
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    for (TEleve *e : eleves) {
        const Currency paye = impressionsfrais::Paye(ecole, frais, e->ELEVE_ID);
        const Currency solde = paiements.BalanceOfPaid(frais, paye, *ecole.GetAllFrais());
        TNoeudDocumentCompte &n = impressionsfrais::NoeudEleve(racine, *e, paye);
        // A negative balance is what remains due, printed without its sign: -20 shows 20
        // remaining. A balance of +5 shows zero, so an overpayment does not appear as a negative
        // remainder.
        SetNodeValue(n, QStringLiteral("MONTANTRESTANT"),
                     impressionsfrais::Euros(solde >= Currency() ? Currency() : -solde));
    }
    impressionsfrais::Contexte(d, ecole, contexte);
    return d;
}

TDocumentCompte ConstruitResumePeriode(TEcole &ecole, const TFrais &frais, TDateTime debut, TDateTime fin,
                                       const TContexteImpressionFrais &contexte)
{
    // Both dates are copies, so the swap stays local. Without it the day count below would be zero
    // or less and the summary empty.
    if (fin < debut)
        std::swap(debut, fin);
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Liste des élèves pour le professeur");
    d.Modele = QStringLiteral("ResumeFraisAdaptatif");
    TNoeudDocumentCompte &racine = impressionsfrais::Racine(d, frais);
    SetNodeValue(racine, QStringLiteral("Periode"),
                 QStringLiteral("Période du ") + FormatDateShort(debut) + QStringLiteral(" au ") +
                     FormatDateShort(fin));
    // The tally lines sit under one unnamed node. Once the fee node is lifted away, that node is
    // the master level and the lines are the detail level the layout's table reads.
    TNoeudDocumentCompte &lignes = racine.Ajoute(QString());
    TFraisItemsEleves &items = *ecole.GetFraisItemsEleves();
    // The unit price shown is that of the fee's last item, the same on each line, and blank when
    // the fee has no item.
    const TFraisItem *dernier = ecole.GetFraisItems()->FindLastItemOfFee(frais.Id);
    const QString pu = dernier ? impressionsfrais::Euros(dernier->PRIX) : QString();
    const QDate premier = debut.ToDate();
    // Both ends count: from the 1st to the 3rd daysTo gives 2, plus 1 makes 3 days.
    const qint64 jours = premier.daysTo(fin.ToDate()) + 1;
    Currency total;
    for (qint64 j = 0; j < jours; ++j) {
        const TDateTime jour = TDateTime::FromDate(premier.addDays(j));
        // Days without tallies get no line, so a long period lists just the days used.
        const int q = items.CountOnDate(frais.Id, jour);
        if (q <= 0)
            continue;
        // The day's sum comes from the tallies themselves, not from Quantite times PU.
        const Currency somme = items.SumUnitOnDate(frais.Id, jour);
        total += somme;
        TNoeudDocumentCompte &l = lignes.Ajoute(FormatDateShort(jour));
        SetNodeValue(l, QStringLiteral("Date"), FormatDateShort(jour));
        SetNodeValue(l, QStringLiteral("Quantite"), QString::number(q));
        SetNodeValue(l, QStringLiteral("PU"), pu);
        SetNodeValue(l, QStringLiteral("Total"), impressionsfrais::Euros(somme));
    }
    // The closing line carries the total alone; its other columns are set to empty text so that
    // those fields have a value. With no tally at all there is no total line either, and the
    // document holds just the fee and its period.
    if (!lignes.Enfants.empty()) {
        TNoeudDocumentCompte &l = lignes.Ajoute(QString());
        for (const char *nom : {"Date", "Quantite", "PU"})
            SetNodeValue(l, QLatin1String(nom), QString());
        SetNodeValue(l, QStringLiteral("Total"), impressionsfrais::Euros(total));
    }
    impressionsfrais::Contexte(d, ecole, contexte);
    return d;
}

TDocumentCompte ConstruitLettresListeFrais(const TFrais &frais, int versement, const QList<TEleve *> &eleves,
                                           const TContexteLettres &contexte)
{
    // The letter type is tested before the pupils, so a fee without a letter says so even when the
    // selection is empty too.
    if (frais.TYPE_DOCUMENT != kDocumentVirement && frais.TYPE_DOCUMENT != kDocumentSimple) {
        TDocumentCompte d;
        d.Message = kFraisSansCourrier;
        return d;
    }
    if (eleves.isEmpty()) {
        TDocumentCompte d;
        d.Message = kPasDeDocument;
        return d;
    }
    return PrintLetters(EtatLettresFraisEnregistre(frais, versement), eleves, contexte);
}

QByteArray ModeleImpressionsFrais(const QString &nom)
{
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Logo = false;
    const QString annee = QStringLiteral("Année Scolaire [AnneeScolaire]");
    const QString edition = QStringLiteral("Edition du [DateDocument]");
    // Shared by the one-level lists, whose rows come from MasterDataSet. The letterhead is copied
    // before its logo is set, so the common one keeps Logo false for the other layouts.
    auto liste = [&](const QString &titre, const QString &sousTitre, const QString &groupe,
                     const QList<TLayoutColumn> &colonnes, bool logo) {
        TDocumentLayout d(nom, titre);
        TLetterhead tete = ecole;
        tete.Logo = logo;
        d.List(tete, annee);
        d.Subtitle(sousTitre);
        d.Table(QString(), groupe, QStringLiteral("MasterDataSet"), colonnes, 7);
        d.ShadeRows();
        d.Summary({edition, QString()});
        return SchoolOrBuiltInTemplate(nom, d.Json());
    };
    const TLayoutColumn eleve{QStringLiteral("Nom de l'élève"), QStringLiteral("[Eleve]"), 80};
    const TLayoutColumn classe{QStringLiteral("Classe"), QStringLiteral("[Classe]"), 35};
    if (nom == QLatin1String("DocumentProfesseur")) {
        // The classes are the groups, their pupils the rows.
        TDocumentLayout d(nom, QStringLiteral("Liste des élèves pour le professeur"));
        // Two levels here: MasterDataSet runs over the class nodes and DetailDataSet over the
        // pupils ConstruitListeClassesFrais put under them.
        d.List(ecole, annee);
        d.Subtitle(QStringLiteral("[Frais]"));
        d.Table(QStringLiteral("MasterDataSet"), QStringLiteral("[Classe]"), QStringLiteral("DetailDataSet"),
                {eleve}, 7);
        d.ShadeRows();
        d.Summary({edition, QString()});
        return SchoolOrBuiltInTemplate(nom, d.Json());
    }
    if (nom == QLatin1String("DocPaiementEnOrdre"))
        return liste(QStringLiteral("Liste des élèves en ordre de paiement"),
                     QStringLiteral("[SousTitreRapport]"), QStringLiteral("[Frais]"), {eleve, classe}, true);
    if (nom == QLatin1String("DocumentProfesseurAvecSolde"))
        return liste(
            QStringLiteral("Situation de compte"), QStringLiteral("[Frais]"), QString(),
            {eleve,
             classe,
             {QStringLiteral("Montant payé"), QStringLiteral("[Montant]"), 30, false, true},
             {QStringLiteral("Montant restant"), QStringLiteral("[MontantRestant]"), 30, false, true}},
            true);
    if (nom == QLatin1String("DocRemboursement"))
        return liste(QStringLiteral("Remboursement"), QStringLiteral("[Frais]"), QString(),
                     {{QStringLiteral("Nom de l'élève"), QStringLiteral("[Nom]"), 50},
                      classe,
                      {QStringLiteral("Donneur d'ordre"), QStringLiteral("[DonneurOrdre]"), 45},
                      {QStringLiteral("Compte bancaire"), QStringLiteral("[CptBancaire]"), 40},
                      {QStringLiteral("Montant"), QStringLiteral("[Montant]"), 22, false, true}},
                     false);
    if (nom == QLatin1String("ResumeFraisAdaptatif")) {
        TDocumentLayout d(nom, QStringLiteral("Résumé du frais"));
        d.List(ecole, annee);
        d.Subtitle(QStringLiteral("[Frais] – [Periode]"));
        // The master level is the unnamed node from ConstruitResumePeriode, hence no group title;
        // its day lines and the total line are the detail rows.
        d.Table(QStringLiteral("MasterDataSet"), QString(), QStringLiteral("DetailDataSet"),
                {{QStringLiteral("Date du pointage"), QStringLiteral("[Date]"), 45},
                 {QStringLiteral("Quantité"), QStringLiteral("[Quantite]"), 30, false, true},
                 {QStringLiteral("Prix unitaire"), QStringLiteral("[PU]"), 35, false, true},
                 {QStringLiteral("Total"), QStringLiteral("[Total]"), 35, false, true}},
                7);
        d.ShadeRows();
        d.Summary({edition, QString()});
        return SchoolOrBuiltInTemplate(nom, d.Json());
    }
    return QByteArray();
}

// A document with several top nodes, or whose single one has no FRAIS value, comes back unchanged.
// This covers refused documents, which have no node.
TDocumentCompte SansRacineFrais(const TDocumentCompte &document)
{
    if (document.Eleves.size() != 1 || !document.Eleves[0].Possede(QStringLiteral("FRAIS")))
        return document;
    TDocumentCompte d = document;
    // A copy, not a reference: the node lives inside d.Eleves, which is replaced below by the
    // node's own children.
    const TNoeudDocumentCompte racine = d.Eleves[0];
    for (const QString &ligne : racine.Valeurs) {
        // Splits at the first equals sign, so a value may hold others: "FRAIS=a=b" gives the name
        // FRAIS and the value "a=b".
        const qsizetype egal = ligne.indexOf(u'=');
        SetNodeValue(d.Variables, ligne.left(egal), ligne.mid(egal + 1));
    }
    d.Eleves = racine.Enfants;
    return d;
}
