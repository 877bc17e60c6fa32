/*
 * Holds the logic behind the fee wizard: which pages follow one another, what each page accepts,
 * and how the answers become stored rows. A single state record is filled from an existing fee or
 * left at defaults, edited by the window, checked by the page tests and handed to SaveAll. The
 * route kept in that record is more than navigation, because saving looks up the route's pages to
 * decide whether the letter and the schedule are written. SaveAll writes the fee first, then its
 * components or items, then the pupils' rows and payments, since the later rows copy the fee's Id
 * and amount. A failed save puts the lists back.
 */
#include "fees/AssistantFrais.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/RetourListes.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCollator>

#include <algorithm>

// Routes and pages are compared as plain strings, so a state holding a route that differs by one
// letter finds no pages at all and saves as if it had neither letter nor schedule.
const QString kRouteFraisIndividuel = QStringLiteral("RouteFraisIndividuel");
const QString kRouteSansDoc = QStringLiteral("RouteSansDoc");
const QString kRouteAvecDoc = QStringLiteral("RouteAvecDoc");
const QString kRouteAvecDocVirement = QStringLiteral("RouteAvecDocVirement");
const QString kRouteComposeSansDoc = QStringLiteral("RouteComposeSansDoc");
const QString kRouteComposeAvecDoc = QStringLiteral("RouteComposeAvecDoc");
const QString kRouteAdaptatif = QStringLiteral("RouteAdaptatif");
const QString kRouteAdaptatifCatalogue = QStringLiteral("RouteAdaptatifCatalogue");
const QString kRouteAdaptatifSimple = QStringLiteral("RouteAdaptatifSimple");

const QString kPageChoixType = QStringLiteral("wpChoixTypeFrais");
const QString kPageInfos = QStringLiteral("wpInfosPrelim");
const QString kPageCompose = QStringLiteral("wpComposeInfoPreli");
const QString kPageAnnee = QStringLiteral("wmAnnee");
const QString kPageEtalement = QStringLiteral("wmEtalement");
const QString kPageEleves = QStringLiteral("wpDetailFaits1");
const QString kPageChoixDoc = QStringLiteral("wpChoixDoc");
const QString kPageEditDoc = QStringLiteral("wpEditDoc");
const QString kPageImpression = QStringLiteral("wmImpression");
const QString kPageChoixAdapt = QStringLiteral("wmChoixAdaptatif");
const QString kPageCatalogue = QStringLiteral("wmCatalogue");
const QString kPageProfesseurs = QStringLiteral("wmInteriorWizardPage2");
const QString kPageFin = QStringLiteral("wmEndWizard");

// Refusal texts shown as they stand by the page checks. A refusal for an empty field carries no
// text, only the name of the control.
const QString kAssistantDateHorsAnnee =
    QStringLiteral("La date du frais se trouve en dehors de l'année scolaire");
const QString kAssistantDatesManquantes = QStringLiteral("Toute les dates ne sont pas remplies");
const QString kAssistantTotalEtalement = QStringLiteral(
    "Le total des montants affichés dans le tableau ne correspond pas au montant global du frais.");
const QString kAssistantDatesHorsPeriode =
    QStringLiteral("Une ou plusieurs dates ne sont pas dans la période sélectionnée.");
const QString kAssistantMontantInvalide = QStringLiteral("Veuillez indiquer un montant valide");

// Pages stand in the order they are walked. Saving also searches these lists: a route holding
// kPageEditDoc stores the letter, one holding kPageEtalement rewrites the instalments. Adding or
// removing either page therefore changes what is written, not just what is shown.
const QList<QPair<QString, QStringList>> &RoutesAssistantFrais()
{
    static const QList<QPair<QString, QStringList>> routes{
        {kRouteFraisIndividuel, {kPageChoixType, kPageInfos}},
        {kRouteSansDoc,
         {kPageChoixType, kPageInfos, kPageAnnee, kPageEtalement, kPageEleves, kPageChoixDoc, kPageFin}},
        {kRouteAvecDoc,
         {kPageChoixType, kPageInfos, kPageAnnee, kPageEtalement, kPageEleves, kPageChoixDoc, kPageEditDoc,
          kPageImpression, kPageFin}},
        {kRouteAvecDocVirement,
         {kPageChoixType, kPageInfos, kPageAnnee, kPageEtalement, kPageEleves, kPageChoixDoc, kPageEditDoc,
          kPageImpression, kPageFin}},
        {kRouteComposeSansDoc, {kPageChoixType, kPageCompose, kPageEleves, kPageChoixDoc, kPageFin}},
        {kRouteComposeAvecDoc,
         {kPageChoixType, kPageCompose, kPageEleves, kPageChoixDoc, kPageEditDoc, kPageImpression, kPageFin}},
        {kRouteAdaptatif, {kPageChoixType, kPageChoixAdapt, kPageInfos, kPageProfesseurs, kPageFin}},
        {kRouteAdaptatifCatalogue,
         {kPageChoixType, kPageChoixAdapt, kPageInfos, kPageCatalogue, kPageProfesseurs, kPageFin}},
        {kRouteAdaptatifSimple, {kPageChoixType, kPageInfos, kPageProfesseurs, kPageFin}},
    };
    return routes;
}

// An unknown or empty route gives an empty list, which callers read as a route without any page.
QStringList PagesRoute(const QString &route)
{
    for (const auto &r : RoutesAssistantFrais())
        if (r.first == route)
            return r.second;
    return {};
}

namespace {

// Goes through Clock rather than the system date, and rebuilds the value from year, month and day
// so that it carries no time of day into date comparisons.
TDateTime AfAujourdhui()
{
    const QDate d = Clock::Today().ToDate();
    return TDateTime::EncodeDate(d.year(), d.month(), d.day());
}

// A date that falls inside the school year beginning in `annee`; the checks pass it to
// SchoolYearStartDate and SchoolYearEndDate to get that year's limits.
TDateTime AfPremierSeptembre(int annee)
{
    return TDateTime::EncodeDate(annee, 9, 1);
}

QString AfTexteMontant(Currency m)
{
    return FormatMontantCourt(m);
}

// A route is known to have a letter by its edit page, not by its name, so a new letter route needs
// no change here.
bool AfAvecLettre(const QString &route)
{
    return PagesRoute(route).contains(kPageEditDoc);
}

// The typed amount of a simple or tally fee; 0 when not a number (the page
// refused it already).
Currency AfMontantSaisi(const TEtatAssistantFrais &etat)
{
    Currency m;
    // The answer can be ignored because a refused text leaves m at its initial zero.
    LitMontantAssistant(etat.Montant, m);
    return m;
}

} // namespace

// Starts from a fresh state, so nothing survives from an earlier use of the wizard. For a new fee
// only the dates, the blank catalogue and the route are set; for an existing one each page's
// fields are loaded from the fee, the composed page's included, whatever its kind. The route is
// chosen last because it depends on the document and adaptive types loaded before it.
void InitialiseAssistant(TEtatAssistantFrais &etat, TEcole *ecole, TFrais *frais, TEleve *eleve,
                         int modeClasses, bool fraisAdaptes, bool fraisQuantite)
{
    Q_UNUSED(fraisAdaptes);
    etat = TEtatAssistantFrais{};
    etat.Ecole = ecole;
    etat.Frais = frais;
    etat.Eleve = eleve;
    etat.ModeClasses = modeClasses;
    etat.Modification = frais != nullptr;
    const TDateTime aujourdhui = AfAujourdhui();
    etat.DateFrais = etat.DateEcheance = etat.DateCompose = aujourdhui;
    // The catalogue gets its full number of blank rows up front, as the loading further down
    // assigns by index instead of appending.
    for (int i = 0; i < kLignesCatalogue; ++i)
        etat.Catalogue << TLigneCatalogue{};
    if (!frais) {
        etat.Route = modeClasses == 0 ? kRouteFraisIndividuel : kRouteSansDoc;
        return;
    }
    etat.Choix = frais->IsCompose()     ? TChoixFrais::Compose
                 : frais->IsAdaptatif() ? TChoixFrais::Adaptatif
                                        : TChoixFrais::Simple;
    etat.Libelle = frais->LIBELLE;
    etat.TypeComptabilisation = frais->TYPE_COMPTABILISATION;
    etat.Montant = AfTexteMontant(frais->MONTANT);
    // A fee stored without a date opens on today's date, and saving the page then stores that
    // date.
    etat.DateFrais = frais->DATE_FRAIS.IsZero() ? aujourdhui : frais->DATE_FRAIS;
    etat.DateEcheance = frais->DATE_ECHEANCE.IsZero() ? aujourdhui : frais->DATE_ECHEANCE;
    etat.Facultatif = frais->FLG_FALCULTATIF;
    etat.PretLivre = frais->FLG_PRETDULIVRE;
    // The fee has one category but two pages can show it, so both fields start equal; SaveFee
    // reads back the one that matches the kind.
    etat.CategorieId = etat.CategorieComposeId = frais->CATEGORIE_ID;
    etat.ProfesseurSimple = frais->PROF_ID[0];
    etat.Professeurs = frais->PROF_ID;
    // Any stored value other than the catalogue one is treated as a tally, so the field holds one
    // of two values from here on.
    etat.TypeAdaptatif =
        frais->TYPE_ADAPTATIF == kAdaptatifCatalogue ? kAdaptatifCatalogue : kAdaptatifPointage;
    etat.LibelleCompose = frais->LIBELLE;
    etat.DateCompose = etat.DateFrais;
    etat.FacultatifCompose = frais->FLG_FALCULTATIF;
    // The furthest year set decides the count: a fee with ANNEE_SCOLAIRE3 filled gives 3, with
    // only ANNEE_SCOLAIRE2 gives 2, with neither gives 1.
    etat.Annees = frais->ANNEE_SCOLAIRE3 != 0 ? 3 : frais->ANNEE_SCOLAIRE2 != 0 ? 2 : 1;
    etat.TypeDocument = frais->TYPE_DOCUMENT;
    etat.AvecAdresse = frais->FLG_ADRESSE;
    etat.Contenu = frais->CONTENU;
    // The count is the last instalment with a date.
    int dernier = 0;
    // Gaps are kept: with dates on instalments 1 and 3 only, the count is 3 and row 2 shows
    // without a date, which VerifieEtalement then refuses until it is filled.
    for (int n = 1; n <= kEtalementsMax; ++n)
        if (!frais->InstalmentDate(n).IsZero())
            dernier = n;
    etat.Etaler = dernier > 0;
    etat.NbVersements = dernier > 0 ? BorneVersements(dernier) : kVersementsParDefaut;
    for (int n = 1; n <= dernier; ++n) {
        etat.Versements[n - 1].Date = frais->InstalmentDate(n);
        const Currency m = frais->InstalmentAmount(n);
        // A zero instalment shows as an empty cell, not "0".
        etat.Versements[n - 1].Montant = m == Currency() ? QString() : AfTexteMontant(m);
    }
    if (ecole) {
        if (frais->IsCompose()) {
            TAllFrais &tous = *ecole->GetAllFrais();
            // Components are ordinary fees that point to their parent by FRAIS_PARENT_ID. Each row
            // keeps the pointer to its fee, so that saving updates that fee rather than creating a
            // second one.
            for (int i = 0; i < tous.Count(); ++i)
                if (TFrais *c = tous.GetItem(i); c->FRAIS_PARENT_ID == frais->Id && c != frais)
                    etat.Composants << TComposantSaisi{c, c->LIBELLE, c->TYPE_COMPTABILISATION, c->MONTANT};
        }
        if (frais->IsAdaptatif()) {
            TFraisItems &items = *ecole->GetFraisItems();
            // An adaptive fee's own MONTANT is saved as zero, so the amount shown comes from its
            // last item. For a catalogue it is set back to "0" below, as each row there has its
            // own price.
            if (const TFraisItem *dernierItem = items.FindLastItemOfFee(frais->Id))
                etat.Montant = AfTexteMontant(dernierItem->PRIX);
            QList<TFraisItem *> liste;
            items.ListItemsOfFee(liste, frais->Id);
            // Loading stops at kLignesCatalogue rows. The item pointer kept in each row lets
            // SaveItems change the same item.
            for (int i = 0; i < liste.size() && i < kLignesCatalogue; ++i)
                etat.Catalogue[i] =
                    TLigneCatalogue{liste[i]->LIBELLE, AfTexteMontant(liste[i]->PRIX), liste[i]};
            if (etat.TypeAdaptatif == kAdaptatifCatalogue)
                etat.Montant = QStringLiteral("0");
        }
        // Two copies of the same list: ElevesAttribues stays as the picture at opening,
        // ElevesCoches follows the ticks. DetachPupils takes the difference between them.
        etat.ElevesAttribues = ElevesAttribuesFrais(*ecole, frais);
        etat.ElevesCoches = etat.ElevesAttribues;
    }
    // Outside class mode the individual route applies to every kind of fee. It has neither letter
    // nor schedule page, so a save from a pupil's account leaves both as stored.
    if (modeClasses == 0) {
        etat.Route = kRouteFraisIndividuel;
        return;
    }
    if (frais->IsAdaptatif())
        etat.Route = etat.TypeAdaptatif == kAdaptatifCatalogue ? kRouteAdaptatifCatalogue
                     : fraisQuantite                           ? kRouteAdaptatif
                                                               : kRouteAdaptatifSimple;
    else
        etat.Route = RouteDuDocument(etat);
}

// The individual route has no composed page, so a composed fee opens on its own page only in class
// mode and on the general one otherwise.
QString PageOuverture(const TEtatAssistantFrais &etat)
{
    if (!etat.Modification)
        return kPageChoixType;
    // A fee modified keeps its kind: its first own page opens.
    return etat.Choix == TChoixFrais::Compose && etat.ModeClasses == 1 ? kPageCompose : kPageInfos;
}

// Answers the route after the choice page. Simple and composed fees depend on the document type
// already in the state, so the route must be asked again when that type changes.
QString RouteDuChoix(const TEtatAssistantFrais &etat, bool fraisQuantite)
{
    switch (etat.Choix) {
    case TChoixFrais::Simple:
    case TChoixFrais::Compose:
        return RouteDuDocument(etat);
    case TChoixFrais::Adaptatif:
        // Without quantities the choice between tally and catalogue is not offered: the simple
        // adaptive route wins, whatever TypeAdaptatif holds.
        if (!fraisQuantite)
            return kRouteAdaptatifSimple;
        return etat.TypeAdaptatif == kAdaptatifCatalogue ? kRouteAdaptatifCatalogue : kRouteAdaptatif;
    case TChoixFrais::Existant:
        return kRouteFraisIndividuel;
    }
    return kRouteSansDoc;
}

QString RouteDuDocument(const TEtatAssistantFrais &etat)
{
    const bool lettre = etat.TypeDocument != kDocumentAucun;
    if (etat.Choix == TChoixFrais::Compose)
        return lettre ? kRouteComposeAvecDoc : kRouteComposeSansDoc;
    return lettre ? kRouteAvecDoc : kRouteSansDoc;
}

// Reads an amount typed with a comma or a point. `montant` is written only on success, so callers
// may preset it and ignore the answer; a blank text is refused, not read as zero.
bool LitMontantAssistant(const QString &texte, Currency &montant)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return false;
    // The first comma is taken as the decimal mark, and a point only when there is no comma.
    qsizetype separateur = t.indexOf(QLatin1Char(','));
    if (separateur < 0)
        separateur = t.indexOf(QLatin1Char('.'));
    // A third decimal would be kept by the fixed point and never paid.
    if (separateur >= 0) {
        // "12,5" has 4 characters and its comma at index 2, so 4 - 2 - 1 = 1 decimal and it
        // passes; "12," gives 0 and "12,345" gives 3, both refused.
        const qsizetype decimales = t.size() - separateur - 1;
        if (decimales < 1 || decimales > 2)
            return false;
    }
    bool ok = false;
    const Currency lu = Currency::FromString(t, &ok);
    if (!ok)
        return false;
    montant = lu;
    return true;
}

// Stops at the first refusal and names the control to go back to; an empty result means the page
// is accepted. The order of the tests is therefore the order in which the user meets the errors.
TRefusPage VerifieInfos(const TEtatAssistantFrais &etat)
{
    const bool catalogue = etat.Choix == TChoixFrais::Adaptatif && etat.TypeAdaptatif == kAdaptatifCatalogue;
    if (etat.Libelle.trimmed().isEmpty())
        return {QStringLiteral("edLibelle"), {}};
    // A catalogue has a price on each row, so the single amount is neither required nor read.
    if (!catalogue) {
        if (etat.Montant.trimmed().isEmpty())
            return {QStringLiteral("edMontant"), {}};
        Currency m;
        if (!LitMontantAssistant(etat.Montant, m))
            return {QStringLiteral("edMontant"), kAssistantMontantInvalide};
    }
    const int annee = etat.Ecole ? etat.Ecole->AnneeScolaire : etat.DateFrais.Year();
    // Both limits belong to the year: a fee dated on the first or last day is accepted.
    if (etat.DateFrais < SchoolYearStartDate(AfPremierSeptembre(annee)) ||
        etat.DateFrais > SchoolYearEndDate(AfPremierSeptembre(annee)))
        return {QStringLiteral("dtpDateFrais"), kAssistantDateHorsAnnee};
    return {};
}

TRefusPage VerifieCompose(const TEtatAssistantFrais &etat)
{
    if (etat.LibelleCompose.trimmed().isEmpty())
        return {QStringLiteral("edLibelleCompose"), {}};
    return {};
}

int BorneVersements(int n)
{
    return std::clamp(n, kVersementsMin, kEtalementsMax);
}

// Answers the messages to show, none when the schedule is accepted or not ticked. Missing dates
// are reported alone, because the period test needs every date; a wrong total and dates out of
// period can be reported together.
QStringList VerifieEtalement(const TEtatAssistantFrais &etat)
{
    if (!etat.Etaler)
        return {};
    const int n = BorneVersements(etat.NbVersements);
    for (int i = 0; i < n; ++i)
        if (etat.Versements[i].Date.IsZero())
            return {kAssistantDatesManquantes};
    QStringList refus;
    Currency total;
    bool montantsOk = true;
    // Reading ends at the first bad amount, and that alone refuses the total. The comparison is
    // exact: for 100, three times 33,33 makes 99,99 and is refused, while 33,33 + 33,33 + 33,34
    // passes.
    for (int i = 0; i < n && montantsOk; ++i) {
        Currency m;
        montantsOk = LitMontantAssistant(etat.Versements[i].Montant, m);
        total += m;
    }
    Currency attendu;
    if (!montantsOk || !LitMontantAssistant(etat.Montant, attendu) || total != attendu)
        refus << kAssistantTotalEtalement;
    const int annee = etat.Ecole ? etat.Ecole->AnneeScolaire : etat.DateFrais.Year();
    const TDateTime debut = SchoolYearStartDate(AfPremierSeptembre(annee));
    // The period runs to the end of the last year covered: with 2024 as school year and 3 years,
    // the end is that of the year starting in 2024 + 3 - 1 = 2026.
    const TDateTime fin = SchoolYearEndDate(AfPremierSeptembre(annee + std::clamp(etat.Annees, 1, 3) - 1));
    for (int i = 0; i < n; ++i)
        if (etat.Versements[i].Date < debut || etat.Versements[i].Date > fin) {
            refus << kAssistantDatesHorsPeriode;
            // One message covers all the dates, however many fall outside.
            break;
        }
    return refus;
}

bool AjouteComposant(TEtatAssistantFrais &etat, const QString &libelle, const QString &montant,
                     int typeCompta)
{
    Currency m;
    if (!LitMontantAssistant(montant, m))
        return false;
    // The null fee pointer marks a component still to be created when the wizard is saved. A
    // negative type is stored as 0.
    etat.Composants << TComposantSaisi{nullptr, libelle.trimmed(), std::max(typeCompta, 0), m};
    return true;
}

void RetireComposant(TEtatAssistantFrais &etat, int index)
{
    if (index < 0 || index >= etat.Composants.size())
        return;
    // Only a component that already exists is remembered for deletion, and it is deleted by
    // SaveComponents, not here; leaving the wizard before saving loses nothing. A row typed in
    // this session just disappears.
    if (TFrais *f = etat.Composants[index].Existant)
        etat.ComposantsRetires << f;
    etat.Composants.removeAt(index);
}

Currency TotalComposants(const TEtatAssistantFrais &etat)
{
    Currency t;
    for (const TComposantSaisi &c : etat.Composants)
        t += c.Montant;
    return t;
}

// Fees that can still be given to this pupil: simple, of the current year, neither obsolete nor
// individual, and not already held. Without a pupil the list is empty.
QList<TFrais *> FraisExistants(TEcole &ecole, const TEleve *eleve)
{
    QList<TFrais *> out;
    if (!eleve)
        return out;
    TAllFrais &tous = *ecole.GetAllFrais();
    TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    for (int i = 0; i < tous.Count(); ++i) {
        TFrais *f = tous.GetItem(i);
        if (f->ANNEE_SCOLAIRE != ecole.AnneeScolaire || f->FLG_OBSOLETE || f->FLG_FRAIS_INDIVIDUEL ||
            f->TYPE_FRAIS != kFraisSimple)
            continue;
        bool attache = false;
        // A row marked for refund does not count as held, so the fee is offered again; choosing it
        // makes Attache clear the mark on that row.
        for (const TFraisEleve2 *r : lignes.RowsOfPupil(eleve->ELEVE_ID))
            if (r->FRAIS_ID == f->Id && !r->FLG_A_REMBOURSER)
                attache = true;
        if (!attache)
            out << f;
    }
    // French collation places accented letters by language rules instead of by code, and the
    // stable sort leaves fees with the same label in list order.
    QCollator c{QLocale(QLocale::French)};
    std::stable_sort(out.begin(), out.end(), [&c](const TFrais *a, const TFrais *b) {
        return c.compare(a->LIBELLE, b->LIBELLE) < 0;
    });
    return out;
}

QList<TClasseArbre> ArbreElevesAssistant(TEcole &ecole, bool avecSortis)
{
    QList<TClasseArbre> out;
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        TClasseArbre c;
        c.Classe = ecole.GetClasse(i);
        if (!c.Classe)
            continue;
        for (int j = 0; j < c.Classe->NbEleves(); ++j)
            if (TEleve *e = c.Classe->GetEleve(j); e && (avecSortis || !e->FlgSortie))
                c.Eleves << e;
        // A class whose pupils have all left, or that has none, is dropped unless `avecSortis`
        // brings pupils back. ResumeAssistant thus needs no tick on such a class to say the whole
        // school is concerned.
        if (!c.Eleves.isEmpty())
            out << c;
    }
    return out;
}

QString NomEleveAssistant(const TEleve &eleve)
{
    return eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM;
}

QString TexteNombreEleves(int n)
{
    // French keeps the singular for zero: 0 élève, 1 élève, 2 élèves.
    return QString::number(n) + (n < 2 ? QStringLiteral(" élève") : QStringLiteral(" élèves"));
}

QString TexteNombreClasse(int n)
{
    return n == 0 ? QString() : TexteNombreEleves(n);
}

QList<int> ElevesAttribuesFrais(TEcole &ecole, const TFrais *frais)
{
    QList<int> out;
    if (!frais)
        return out;
    TFraisEleve2Lines lignes;
    ecole.GetFraisEleves()->ListRowsOfFee(lignes, frais->Id);
    // Rows to be refunded are skipped, and a pupil with several rows for the fee is listed once.
    for (const auto &l : lignes)
        if (!l.second->FLG_A_REMBOURSER && !out.contains(l.second->ELEVE_ID))
            out << l.second->ELEVE_ID;
    return out;
}

// Text of the last page. Adaptive fees name no pupils, since saving attaches none to them.
QStringList ResumeAssistant(const TEtatAssistantFrais &etat, const QList<TClasseArbre> &arbre,
                            const QSet<const TClasse *> &classesCochees, bool vueClasses)
{
    if (etat.Choix == TChoixFrais::Adaptatif) {
        const QString debut = etat.Modification ? QStringLiteral("Modification du frais adaptatif « ")
                                                : QStringLiteral("Création du frais adaptatif « ");
        return {debut + etat.Libelle + QStringLiteral(" » d’un montant de ") + etat.Montant +
                QStringLiteral(" €")};
    }
    const QString libelle = etat.Choix == TChoixFrais::Compose ? etat.LibelleCompose : etat.Libelle;
    const QString frais = QStringLiteral("Le frais \"") + libelle + QLatin1Char('"');
    // The empty tree is excluded first: with no class to test, `toutes` would stay true and the
    // text would claim the whole school.
    if (vueClasses && !arbre.isEmpty()) {
        bool toutes = true;
        for (const TClasseArbre &c : arbre)
            toutes = toutes && classesCochees.contains(c.Classe);
        if (toutes)
            return {frais + QStringLiteral(" concerne toute l'école")};
    }
    QStringList out{frais + QStringLiteral(" concerne:"), QString()};
    const QSet<int> coches(etat.ElevesCoches.cbegin(), etat.ElevesCoches.cend());
    for (const TClasseArbre &c : arbre) {
        const bool classe = vueClasses && classesCochees.contains(c.Classe);
        // A ticked class gets one line in place of its pupils; in the other classes each ticked
        // pupil gets a line.
        if (classe)
            out << QStringLiteral("La classe ") + c.Classe->GetLibelle();
        for (const TEleve *e : c.Eleves)
            if (!classe && coches.contains(e->ELEVE_ID))
                out << QStringLiteral("L'élève ") + NomEleveAssistant(*e);
    }
    return out;
}

// ---- Terminer ---------------------------------------------------------------

namespace {

// The write steps of one save, sharing references to the state, the school, the list keeper and
// the transaction. It must not outlive the try block of SaveAll, where the transaction lives.
struct TEcritureAssistant
{
    TEtatAssistantFrais &etat;
    TEcole &ecole;
    TRetourListes &r;
    TSaveTransaction &tx;

    TDateTime Serveur()
    {
        return tx.ServerTime([this] { return ecole.GetDateServeur(); });
    }

    void Estampille(TFrais &f)
    {
        f.AJOUTER_PAR = ecole.CodeUtilisateur;
        f.DATE_AJOUT = Serveur();
    }

    // A component opened on its own: its three values and its parent's sum.
    void SaveComposant(TFrais &f)
    {
        TAllFrais &tous = *ecole.GetAllFrais();
        f.LIBELLE = etat.Libelle.trimmed();
        f.TYPE_COMPTABILISATION = etat.TypeComptabilisation;
        f.MONTANT = AfMontantSaisi(etat);
        tous.Add(&f);
        Enregistre(tous);
        // The parent's amount is summed again from all its components, not adjusted by the
        // difference. The changed fee must hold its new amount first: with components of 40 and
        // 25, changing 25 to 30 gives a parent of 70.
        if (TFrais *parent = tous.GetFraisById(f.FRAIS_PARENT_ID)) {
            Currency somme;
            for (int i = 0; i < tous.Count(); ++i)
                if (tous.GetItem(i)->FRAIS_PARENT_ID == parent->Id)
                    somme += tous.GetItem(i)->MONTANT;
            parent->MONTANT = somme;
            Estampille(*parent);
            tous.Add(parent);
            Enregistre(tous);
        }
    }

    // Creates or updates the fee and answers it. The kind is set only at creation, so the later
    // tests read f->TYPE_FRAIS and not the choice in the state.
    TFrais *SaveFee()
    {
        TAllFrais &tous = *ecole.GetAllFrais();
        TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
        const int y = ecole.AnneeScolaire;
        TFrais *f = etat.Frais;
        // A component takes the short path: its year, kind, dates, letter and schedule stay
        // untouched, and so does its link to the parent, which the normal path resets to 0.
        if (f && f->TYPE_FRAIS == kFraisSimple && f->FRAIS_PARENT_ID != 0) {
            SaveComposant(*f);
            return f;
        }
        if (!f) {
            f = r.Cree<TFrais>();
            f->ANNEE_SCOLAIRE = y;
            Estampille(*f);
            f->TYPE_FRAIS = etat.Choix == TChoixFrais::Compose     ? kFraisCompose
                            : etat.Choix == TChoixFrais::Adaptatif ? kFraisAdaptatif
                                                                   : kFraisSimple;
        }
        const bool compose = f->TYPE_FRAIS == kFraisCompose;
        if (compose) {
            f->LIBELLE = etat.LibelleCompose.trimmed();
            f->DATE_FRAIS = etat.DateCompose;
            f->FLG_FALCULTATIF = etat.FacultatifCompose;
        } else {
            f->LIBELLE = etat.Libelle.trimmed();
            f->DATE_FRAIS = etat.DateFrais;
            f->DATE_ECHEANCE = etat.DateEcheance;
            f->FLG_FALCULTATIF = etat.Facultatif;
            f->FLG_PRETDULIVRE = etat.PretLivre;
        }
        if (etat.ModeClasses == 1)
            f->FLG_FRAIS_INDIVIDUEL = false;
        f->TYPE_COMPTABILISATION = std::max(etat.TypeComptabilisation, 0);
        f->CATEGORIE_ID = compose ? etat.CategorieComposeId : etat.CategorieId;
        // Slot 0 has a source for each kind: the simple page's teacher, or the first of the
        // adaptive list. A composed fee keeps what slot 0 held. The other four slots come from the
        // list for all kinds.
        if (f->TYPE_FRAIS == kFraisSimple)
            f->PROF_ID[0] = etat.ProfesseurSimple;
        else if (f->TYPE_FRAIS == kFraisAdaptatif)
            f->PROF_ID[0] = etat.Professeurs[0];
        for (int i = 1; i < 5; ++i)
            f->PROF_ID[i] = etat.Professeurs[i];
        // The later years are rewritten only while the fee is opened in its first year. In 2024, 3
        // years gives 2025 and 2026; 2 years gives 2025 and 0.
        if (f->ANNEE_SCOLAIRE == y) {
            f->ANNEE_SCOLAIRE2 = etat.Annees >= 2 ? y + 1 : 0;
            f->ANNEE_SCOLAIRE3 = etat.Annees == 3 ? y + 2 : 0;
            bool change = false;
            // Payments carry their own copy of the fee's later years, so they must follow the
            // change. A fee not yet saved has Id 0 and is excluded, or payments tied to no fee
            // would match it.
            for (int i = 0; i < paiements.Count(); ++i) {
                TPaiementEleve *p = paiements.GetItem(i);
                if (f->Id == 0 || p->FRAIS_ID != f->Id)
                    continue;
                p->ANNEE_SCOLAIRE2 = f->ANNEE_SCOLAIRE2;
                p->ANNEE_SCOLAIRE3 = f->ANNEE_SCOLAIRE3;
                // Only an unchanged payment becomes modified; one in another state keeps it, so a
                // row waiting to be inserted is not turned into an update.
                if (p->State == osNoChange)
                    p->State = osModified;
                change = true;
            }
            if (change)
                Enregistre(paiements);
        }
        // Opened in its second year, a fee can gain a third: one started in 2023 and opened in
        // 2024 gets 2025.
        if (f->ANNEE_SCOLAIRE2 == y && etat.Annees == 3)
            f->ANNEE_SCOLAIRE3 = y + 1;
        if (f->TYPE_FRAIS == kFraisAdaptatif) {
            f->TYPE_ADAPTATIF = etat.TypeAdaptatif;
            f->MONTANT = Currency();
        }
        // A fee changed from a pupil's account never sees the letter pages:
        // its letter stays as it is.
        if (etat.Route != kRouteFraisIndividuel) {
            // A route without letter sets the type to none but leaves the stored text and address
            // flag as they were.
            const bool avecLettre = AfAvecLettre(etat.Route);
            f->TYPE_DOCUMENT = avecLettre ? etat.TypeDocument : kDocumentAucun;
            if (avecLettre) {
                f->CONTENU = etat.Contenu;
                f->FLG_ADRESSE = etat.AvecAdresse;
            }
        }
        f->FRAIS_PARENT_ID = 0;
        if (PagesRoute(etat.Route).contains(kPageEtalement)) {
            // An unticked schedule leaves no instalment behind.
            const int n = etat.Etaler ? BorneVersements(etat.NbVersements) : 0;
            // Every slot is rewritten, not just those in use, so that going from 4 instalments to
            // 2 empties slots 3 and 4. An amount that cannot be read is stored as zero.
            for (int i = 0; i < kEtalementsMax; ++i) {
                Currency m;
                const bool ligne = i < n;
                f->DATE_ETALER[i] = ligne ? etat.Versements[i].Date : TDateTime();
                f->MONTANT_ETALER[i] =
                    ligne && LitMontantAssistant(etat.Versements[i].Montant, m) ? m : Currency();
            }
        }
        // Composed fees get their amount from SaveComponents and adaptive ones were set to zero
        // above, so the typed amount belongs to simple fees alone.
        if (f->TYPE_FRAIS == kFraisSimple)
            f->MONTANT = AfMontantSaisi(etat);
        tous.Add(f);
        // The fee is saved before its components and items because both copy its Id.
        Enregistre(tous);
        if (compose)
            SaveComponents(*f);
        if (f->TYPE_FRAIS == kFraisAdaptatif)
            SaveItems(*f);
        return f;
    }

    void SaveComponents(TFrais &parent)
    {
        TAllFrais &tous = *ecole.GetAllFrais();
        Currency somme;
        for (const TComposantSaisi &c : etat.Composants) {
            TFrais *f = c.Existant ? c.Existant : r.Cree<TFrais>();
            // An existing component keeps its label, type and amount, which are changed by opening
            // it on its own. The fields below are aligned with the parent for old and new alike.
            if (!c.Existant) {
                f->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
                f->LIBELLE = c.Libelle;
                f->TYPE_COMPTABILISATION = c.TypeComptabilisation;
                f->MONTANT = c.Montant;
            }
            f->FLG_FRAIS_INDIVIDUEL = false;
            f->FRAIS_PARENT_ID = parent.Id;
            f->TYPE_FRAIS = kFraisSimple;
            f->DATE_FRAIS = parent.DATE_FRAIS;
            f->FLG_FALCULTATIF = parent.FLG_FALCULTATIF;
            f->FLG_PRETDULIVRE = parent.FLG_PRETDULIVRE;
            Estampille(*f);
            tous.Add(f);
            // The sum uses the fee's own amount and not the one in the wizard's row, so the parent
            // always matches what is stored on its components.
            somme += f->MONTANT;
        }
        parent.MONTANT = somme;
        // The parent is saved a second time, as its total is known only after the loop.
        tous.Add(&parent);
        Enregistre(tous);
        // Removed components have already left the list summed above, so deleting them does not
        // alter the total.
        for (TFrais *retire : etat.ComposantsRetires) {
            tous.Delete(retire);
            Enregistre(tous);
        }
    }

    void SaveItems(TFrais &f)
    {
        TFraisItems &items = *ecole.GetFraisItems();
        if (f.TYPE_ADAPTATIF == kAdaptatifCatalogue) {
            int dernier = -1;
            // Finds the last row with a label, so the blank rows at the end are never visited when
            // storing.
            for (int i = 0; i < etat.Catalogue.size(); ++i)
                if (!etat.Catalogue[i].Libelle.trimmed().isEmpty())
                    dernier = i;
            for (int i = 0; i <= dernier; ++i) {
                const TLigneCatalogue &l = etat.Catalogue[i];
                // A blank row inside the list is skipped rather than stored empty.
                if (l.Libelle.trimmed().isEmpty())
                    continue;
                TFraisItem *item = l.Item ? l.Item : r.Cree<TFraisItem>();
                Currency prix;
                // A price that cannot be read leaves `prix` at zero, and the item is stored with
                // that.
                LitMontantAssistant(l.Montant, prix);
                item->LIBELLE = l.Libelle.trimmed();
                item->PRIX = prix;
                item->FRAIS_PARENT_ID = f.Id;
                items.Add(item);
            }
        } else {
            // A tally has a single item holding its price. A modified fee reuses its last one,
            // which is also the one shown at opening; a new fee, or one without items, gets a new
            // item.
            TFraisItem *item = etat.Modification ? items.FindLastItemOfFee(f.Id) : nullptr;
            if (!item)
                item = r.Cree<TFraisItem>();
            item->LIBELLE = f.LIBELLE;
            item->PRIX = AfMontantSaisi(etat);
            item->FRAIS_PARENT_ID = f.Id;
            items.Add(item);
        }
        Enregistre(items);
    }

    // Makes sure the pupil holds the fee. No row: one is created and stamped. A row marked for
    // refund: the mark is cleared and the row used again. An active row: nothing is written, so
    // calling it for pupils already attached is harmless.
    void Attache(const TFrais &f, int eleveId)
    {
        TFraisEleves2 &lignes = *ecole.GetFraisEleves();
        TFraisEleve2 *ligne = nullptr;
        for (TFraisEleve2 *l : lignes.RowsOfPupil(eleveId))
            if (l->FRAIS_ID == f.Id) {
                ligne = l;
                break;
            }
        if (!ligne) {
            ligne = r.Cree<TFraisEleve2>();
            ligne->FRAIS_ID = f.Id;
            ligne->ELEVE_ID = eleveId;
            ligne->AJOUTER_PAR = ecole.CodeUtilisateur;
            ligne->DATE_AJOUT = Serveur();
            lignes.Add(ligne);
        } else if (ligne->FLG_A_REMBOURSER) {
            ligne->FLG_A_REMBOURSER = false;
            lignes.Add(ligne);
        }
    }

    void AttachPupils(const TFrais &f)
    {
        TFraisEleves2 &lignes = *ecole.GetFraisEleves();
        // In class mode the ticks are the whole truth: ticked pupils are attached, then those
        // unticked since opening are detached. From a pupil's account only that pupil is attached
        // and no one is detached.
        if (etat.ModeClasses == 1) {
            for (int e : etat.ElevesCoches)
                Attache(f, e);
            Enregistre(lignes);
            DetachPupils(f);
        } else if (etat.Eleve) {
            Attache(f, etat.Eleve->ELEVE_ID);
            Enregistre(lignes);
        }
    }

    void DetachPupils(const TFrais &f)
    {
        TFraisEleves2 &lignes = *ecole.GetFraisEleves();
        TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
        const QSet<int> coches(etat.ElevesCoches.cbegin(), etat.ElevesCoches.cend());
        bool change = false;
        // With 4, 7 and 9 attached at opening and 7 and 12 ticked now, 4 and 9 are handled here;
        // 12 was attached just before.
        for (int e : etat.ElevesAttribues) {
            if (coches.contains(e))
                continue;
            const bool paye = paiements.HasPaymentsForPupilFee(f, e);
            // The rows are held in a local list, so deleting one does not disturb the loop.
            const QList<TFraisEleve2 *> rows = lignes.RowsOfPupil(e);
            for (TFraisEleve2 *l : rows) {
                if (l->FRAIS_ID != f.Id)
                    continue;
                change = true;
                // Once the pupil has payments on the fee, the row stays and is marked for refund
                // with who and when, so those payments keep their link; without payments it is
                // simply deleted.
                if (paye) {
                    l->FLG_A_REMBOURSER = true;
                    l->SUPPRESSION_PAR = ecole.CodeUtilisateur;
                    l->DATE_SUPP = Serveur();
                    lignes.Add(l);
                } else {
                    lignes.Delete(l);
                }
            }
        }
        if (change)
            Enregistre(lignes);
    }

    // Records one cash payment of the full amount for each ticked pupil, dated today. It must
    // follow SaveFee, which settles both the Id and the amount, a composed fee's sum included.
    void AddCashPayments(const TFrais &f)
    {
        TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
        const TDateTime aujourdhui = AfAujourdhui();
        for (int e : etat.ElevesCoches) {
            auto *p = r.Cree<TPaiementEleve>();
            p->ELEVE_ID = e;
            p->FRAIS_ID = f.Id;
            p->MONTANT = f.MONTANT;
            p->TYPE_PAIEMENT = kPaiementFraisLiquide;
            p->DATE_PAIEMENT = aujourdhui;
            p->FLG_REMBOURSEMENT = false;
            p->ANNEE_SCOLAIRE2 = f.ANNEE_SCOLAIRE2;
            p->ANNEE_SCOLAIRE3 = f.ANNEE_SCOLAIRE3;
            p->AJOUTER_PAR = ecole.CodeUtilisateur;
            p->DATE_AJOUT = Serveur();
            paiements.Add(p);
        }
        Enregistre(paiements);
    }
};

} // namespace

// Saves the whole wizard and answers the fee, with Ok true only after the commit. The rights are
// asked before any list is touched, and the payments right only when payments will be written.
TResultatAssistant SaveAll(TEtatAssistantFrais &etat)
{
    TResultatAssistant res;
    if (!etat.Ecole)
        return res;
    TEcole &ecole = *etat.Ecole;
    ExigeDroit(kDroitFrais);
    const bool existant = etat.Choix == TChoixFrais::Existant;
    // Cash payments need class mode and at least one ticked pupil, and are left out for an
    // existing fee and for adaptive fees, whose own amount is zero.
    const bool paiements = etat.ModeClasses == 1 && etat.PaiementEspeces && !existant &&
                           etat.Choix != TChoixFrais::Adaptatif && !etat.ElevesCoches.isEmpty();
    if (paiements)
        ExigeDroit(kDroitPaiementsFrais);
    if (existant && !etat.Frais)
        return res;
    TRetourListes retour;
    // The lists are kept before the first change and outside the try block, so that both handlers
    // can put them back. A list newly written by the steps above must be added here and to the
    // tracked ones.
    retour.Garde<TAllFrais, TFrais>(*ecole.GetAllFrais());
    retour.Garde<TFraisItems, TFraisItem>(*ecole.GetFraisItems());
    retour.Garde<TFraisEleves2, TFraisEleve2>(*ecole.GetFraisEleves());
    retour.Garde<TPaiementsEleves, TPaiementEleve>(*ecole.GetPaiementsEleves());
    try {
        // Declared inside the try block, so it is destroyed before a handler runs and the lists
        // are put back only once the transaction is over.
        TSaveTransaction tx;
        tx.Track(*ecole.GetAllFrais());
        tx.Track(*ecole.GetFraisItems());
        tx.Track(*ecole.GetFraisEleves());
        tx.Track(*ecole.GetPaiementsEleves());
        TEcritureAssistant w{etat, ecole, retour, tx};
        // Attaching the pupil to a fee as it is writes nothing on the fee.
        TFrais *f = existant ? etat.Frais : w.SaveFee();
        // Adaptive fees are charged by their tally or quantities only.
        if (f->FRAIS_PARENT_ID == 0 && !f->IsAdaptatif())
            w.AttachPupils(*f);
        if (paiements)
            w.AddCashPayments(*f);
        tx.Commit();
        res.Frais = f;
    } catch (const TEnregistrementRefuse &) {
        // A refused save is an ordinary outcome: the caller gets Ok false and no exception.
        // Anything else is passed on after the same restoring of the lists.
        retour.Remet();
        return res;
    } catch (...) {
        retour.Remet();
        throw;
    }
    retour.Valide({});
    // The components taken out are gone with their rows.
    etat.ComposantsRetires.clear();
    // The state now points to the saved fee, so saving again updates it rather than creating
    // another.
    etat.Frais = res.Frais;
    res.Ok = true;
    return res;
}
