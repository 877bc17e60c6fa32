/*
 * Decides whether a person may order a basket of meals, and which meal buttons the remaining
 * balance still allows. The person is sorted into a category, whose configured option picks the
 * rule: 1 looks for any meal already ordered that day, 3 for the same meal type, and 2 goes by the
 * balance alone. Prices come from a table built once from the cache. The day's meals can be read
 * from the database or from the kiosk's journal, and TCommandesDuJour asks its reader only when a
 * rule first needs them.
 */
#include "kiosks/mealkiosk/RegleCommande.h"

#include "core/Database.h"
#include "kiosks/CacheBorne.h"
#include "kiosks/HorsConnexion.h"
#include "kiosks/JournalBorne.h"
#include "kiosks/KioskIni.h"
#include "platform/TFileTable.h"
#include "platform/TQuery.h"

#include <QFileInfo>

namespace {

bool RegleCommandeEstPrincipal(int typeRepas)
{
    return typeRepas == 1 || typeRepas == 2; // meal, sandwich
}

Currency RegleCommandeMontant(const TFileTable &t, int row, const char *field)
{
    const QVariant v = t.Value(row, QLatin1String(field));
    bool ok = false;
    const Currency c = Currency::FromDouble(v.toDouble(), &ok);
    // An amount that Currency refuses counts as zero, so the row still gets a price.
    return ok ? c : Currency();
}

enum class RegleCommandeCategorie {
    Aucune,
    Personnel,
    Externe,
    Interne,
    Facture,
};

// A pupil first: a code that finds a pupil and a staff member serves the pupil.
RegleCommandeCategorie RegleCommandeCategorieDe(const TAcheteurBorne &a)
{
    // The counter is tested before any person, so it has no category and no order rule applies to
    // it.
    if (a.Comptoir)
        return RegleCommandeCategorie::Aucune;
    if (a.Eleve) {
        // Interne is tested before Facturer: a pupil with both flags is internal here.
        if (a.Eleve->Interne)
            return RegleCommandeCategorie::Interne;
        return a.Eleve->Facturer ? RegleCommandeCategorie::Facture : RegleCommandeCategorie::Externe;
    }
    return a.Personnel ? RegleCommandeCategorie::Personnel : RegleCommandeCategorie::Aucune;
}

bool RegleCommandeOptionValide(int option)
{
    return option >= 1 && option <= 3;
}

// The category and option that decide, once an internal pupil's option out
// of range hands over to the billed one.
struct RegleCommandeBranche
{
    RegleCommandeCategorie Categorie = RegleCommandeCategorie::Aucune;
    int Option = 0; // 0: no branch, the person passes
};

RegleCommandeBranche RegleCommandeBrancheDe(const TAcheteurBorne &a, const TOptionsCommande &o)
{
    RegleCommandeBranche b;
    b.Categorie = RegleCommandeCategorieDe(a);
    int option = 0;
    switch (b.Categorie) {
    case RegleCommandeCategorie::Aucune:
        break;
    case RegleCommandeCategorie::Personnel:
        option = o.Personnel;
        break;
    case RegleCommandeCategorie::Externe:
        option = o.Externe;
        break;
    case RegleCommandeCategorie::Interne:
        option = o.Interne;
        // With Interne at 0 and Facturer at 2, an internal pupil who is also billed ends as
        // Facture with option 2. Without the billed flag the option falls to 0 below and no rule
        // applies.
        if (!RegleCommandeOptionValide(option) && a.Eleve->Facturer) {
            b.Categorie = RegleCommandeCategorie::Facture;
            option = o.Facturer;
        }
        break;
    case RegleCommandeCategorie::Facture:
        option = o.Facturer;
        break;
    }
    b.Option = RegleCommandeOptionValide(option) ? option : 0;
    return b;
}

bool RegleCommandeTypeDejaPris(const QList<int> &panier, TCommandesDuJour &commandes)
{
    // The day's meals are asked for inside the loop, so an empty basket reads nothing.
    for (int typeId : panier)
        if (commandes.HasOrderedTypeToday(typeId))
            return true;
    return false;
}

} // namespace

TOptionsCommande OptionsCommande(const KioskSettings &settings)
{
    TOptionsCommande o;
    o.Externe = settings.OptionExterneBorne;
    o.Interne = settings.OptionInterneBorne;
    o.Facturer = settings.OptionFacturerBorne;
    o.Personnel = settings.OptionPersonnelBorne;
    return o;
}

const TTarifsTypeBorne *TTarifsBorne::Find(int typeId) const
{
    // The pointer leads into the table itself, so it holds only while the table lives unchanged;
    // null means an unknown type.
    const auto it = m_types.constFind(typeId);
    return it == m_types.constEnd() ? nullptr : &it.value();
}

TTarifsBorne TarifsDepuisCache(const TCacheBorne &cache)
{
    TTarifsBorne tarifs;
    const TFileTable &t = cache.TypesRepas();
    for (int row = 0; row < t.RecordCount(); ++row) {
        const int id = t.Value(row, QStringLiteral("ID")).toInt();
        // The first row of an identifier wins; later duplicates are ignored.
        if (tarifs.Find(id))
            continue;
        TTarifsTypeBorne p;
        p.TypeRepas = t.Value(row, QStringLiteral("TYPE_REPAS")).toInt();
        p.Montant = RegleCommandeMontant(t, row, "MONTANT");
        // The order is a contract: GetTariffPrice picks by index, so TARIF_1 must stay at 0 and
        // TARIF_4 at 3. The list needs at least as many names as Tarifs has entries.
        const char *colonnes[] = {"TARIF_1", "TARIF_2", "TARIF_3", "TARIF_4", "TARIF_5", "TARIF_6"};
        for (std::size_t i = 0; i < p.Tarifs.size(); ++i)
            p.Tarifs[i] = RegleCommandeMontant(t, row, colonnes[i]);
        tarifs.Set(id, p);
    }
    return tarifs;
}

TRepasDuJour LitRepasDuJour(const TEleveCds *eleve, const TPersonnelCds *personnel, TDateTime jour,
                            TDatabase *db)
{
    TRepasDuJour r;
    if (!eleve && !personnel)
        return r;
    TQuery q(db ? db : DataModule1->DBItm);
    // Only the column name is chosen here, between two constants; the values are bound. A pupil
    // wins if both persons are given.
    q.SQL().Add(QStringLiteral("SELECT REPAS_TYPE_ID FROM REPAS_ELEVE WHERE ") +
                (eleve ? QStringLiteral("ELEVE_ID") : QStringLiteral("PERSONNEL_ID")) +
                QStringLiteral(" = :iPersonne AND DATE_REPAS = :dJour"));
    q.ParamByName(QStringLiteral("iPersonne")).SetAsInteger(eleve ? eleve->Id : personnel->Id);
    // DATE_REPAS is compared by equality, so the time part of `jour` is dropped first.
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        ++r.Lignes;
        r.Types.insert(q.FieldByName(QStringLiteral("REPAS_TYPE_ID")).AsInteger());
    }
    return r;
}

TRepasDuJour LitRepasDuJourJournal(const TJournalBorne &journal, const QString &matricule, TDateTime jour,
                                   QString &erreur)
{
    erreur.clear();
    TRepasDuJour r;
    // No file yet: nothing served today.
    if (!QFileInfo::exists(journal.MovementFilePath(jour)))
        return r;
    QList<TLigneMouvement> lignes;
    // A failed read gives the same empty result as a day without meals, so the caller must look at
    // `erreur` to tell them apart.
    if (!journal.ReadMovementLines(jour, lignes, erreur))
        return r;
    for (const TLigneMouvement &l : std::as_const(lignes)) {
        // Journal lines are matched by matricule, where the database query uses the identifier.
        if (l.Matricule != matricule)
            continue;
        ++r.Lignes;
        r.Types.insert(l.TypeRepasId);
    }
    return r;
}

TRepasDuJour LitRepasDuJour(TConnexionBorne &connexion, const TJournalBorne &journal, const TEleveCds *eleve,
                            const TPersonnelCds *personnel, TDateTime jour, QString &erreur)
{
    erreur.clear();
    TRepasDuJour r;
    if (!eleve && !personnel)
        return r;
    // When Online answers false, whatever the query had put in `r` is dropped and the journal
    // alone answers.
    if (connexion.Online([&] { r = LitRepasDuJour(eleve, personnel, jour); }))
        return r;
    return LitRepasDuJourJournal(journal, eleve ? eleve->Matricule : personnel->Matricule, jour, erreur);
}

const TRepasDuJour &TCommandesDuJour::Repas()
{
    // The result is kept even when it is empty, so the reader runs once at most for this object.
    // Without a reader, the person counts as having ordered nothing.
    if (!m_repas)
        m_repas = m_lecteur ? m_lecteur() : TRepasDuJour();
    return *m_repas;
}

bool TCommandesDuJour::HasOrderedToday()
{
    return Repas().Any();
}

bool TCommandesDuJour::HasOrderedTypeToday(int typeId)
{
    return Repas().HasType(typeId);
}

Currency SoldePersonne(const TAcheteurBorne &acheteur)
{
    if (acheteur.Comptoir)
        return {};
    if (acheteur.Eleve)
        return acheteur.Eleve->Balance;
    if (acheteur.Personnel) {
        bool ok = false;
        // The staff balance is a floating-point number, unlike the pupil's; one that cannot be
        // converted counts as zero.
        const Currency c = Currency::FromDouble(acheteur.Personnel->Balance, &ok);
        return ok ? c : Currency();
    }
    return {};
}

Currency GetBasketTotal(const QList<int> &panier, const TTarifsBorne &tarifs, const TAcheteurBorne &acheteur,
                        const TPricingFlags &flags, bool flgTarif)
{
    Currency total;
    // A type listed twice is charged twice, and one missing from the table adds nothing.
    for (int typeId : panier)
        if (const TTarifsTypeBorne *t = tarifs.Find(typeId))
            total += GetKioskPrice(*t, acheteur, flags, flgTarif);
    return total;
}

TVerdictRegle CheckOrderRule(const TEntreeRegle &entree, const TTarifsBorne &tarifs,
                             TCommandesDuJour &commandes)
{
    TVerdictRegle v;
    const RegleCommandeBranche b = RegleCommandeBrancheDe(entree.Acheteur, entree.Options);
    // With no option in force, the verdict leaves with its default values, before any price or
    // past meal is looked at.
    if (b.Option == 0)
        return v;
    // The state is the option less one: option 3 gives 2, the value UpdateAffordableMeals tests.
    v.OrderOptionState = b.Option - 1;

    const Currency total =
        GetBasketTotal(entree.Panier, tarifs, entree.Acheteur, entree.Flags, entree.FlgTarif);
    // The comparison is strict, so landing exactly on the floor passes: balance 10, total 4 and
    // floor 6 is accepted, while floor 7 is not.
    const bool tropBas = SoldePersonne(entree.Acheteur) - total < entree.Limite;
    auto resultat = [&v](TResultatRegle r) {
        v.Resultat = r;
        return v;
    };

    switch (b.Categorie) {
    case RegleCommandeCategorie::Personnel:
    case RegleCommandeCategorie::Externe:
        // Earlier orders are tested before the balance, so DejaCommande is the answer when both
        // would refuse. Options 1 and 3 that get past these tests still meet the balance test at
        // the end of this branch.
        if (b.Option == 1 && commandes.HasOrderedToday())
            return resultat(TResultatRegle::DejaCommande);
        if (b.Option == 3 && RegleCommandeTypeDejaPris(entree.Panier, commandes))
            return resultat(TResultatRegle::DejaCommande);
        if (b.Option == 2) {
            // Only a staff member billed elsewhere escapes the floor here;
            // free meals do not.
            const bool exempte =
                b.Categorie == RegleCommandeCategorie::Personnel && entree.Acheteur.Personnel->FlagFacturer;
            return resultat(!exempte && tropBas ? TResultatRegle::SoldeInsuffisant
                                                : TResultatRegle::Autorisee);
        }
        // Reached by options 1 and 3 only; here free meals do lift the floor.
        return resultat(tropBas && !entree.Flags.MealsFree ? TResultatRegle::SoldeInsuffisant
                                                           : TResultatRegle::Autorisee);
    case RegleCommandeCategorie::Interne:
    case RegleCommandeCategorie::Facture:
        // For internal and billed pupils, options 1 and 3 look only at earlier orders; the balance
        // plays no part.
        if (b.Option == 1)
            return resultat(commandes.HasOrderedToday() ? TResultatRegle::DejaCommande
                                                        : TResultatRegle::Autorisee);
        if (b.Option == 3)
            return resultat(RegleCommandeTypeDejaPris(entree.Panier, commandes) ? TResultatRegle::DejaCommande
                                                                                : TResultatRegle::Autorisee);
        // Option 2: a basket that costs nothing passes even when the balance is already under the
        // floor.
        return resultat(tropBas && !total.IsZero() ? TResultatRegle::SoldeInsuffisant
                                                   : TResultatRegle::Autorisee);
    case RegleCommandeCategorie::Aucune:
        break;
    }
    return v;
}

std::optional<int> SetOrderOptionState(const TAcheteurBorne &acheteur, const TOptionsCommande &options)
{
    // Uses the same branch choice as CheckOrderRule, so both give the same state for the same
    // person and options.
    const RegleCommandeBranche b = RegleCommandeBrancheDe(acheteur, options);
    if (b.Option == 0)
        return std::nullopt;
    return b.Option - 1;
}

Currency GetTariffPrice(const TTarifsTypeBorne *type, const TAcheteurBorne &acheteur, bool flgTarif)
{
    if (!type)
        return {};
    // Without per-category tariffs everyone pays Montant, the counter included; with them the
    // counter pays zero.
    if (!flgTarif)
        return type->Montant;
    if (acheteur.Comptoir)
        return {};
    if (const TEleveCds *e = acheteur.Eleve) {
        // The price follows the pupil's own flags, not the branch chosen for the rule: an internal
        // pupil handed over to the billed option still pays Tarifs[1].
        if (e->Interne)
            return type->Tarifs[1];
        return e->Facturer ? type->Tarifs[2] : type->Tarifs[0];
    }
    return acheteur.Personnel ? type->Tarifs[3] : Currency();
}

Currency GetRemainingBalance(const QList<TBoutonRepas> &boutons, const TTarifsBorne &tarifs,
                             const TEntreeAbordable &entree)
{
    Currency reste = SoldePersonne(entree.Acheteur);
    for (const TBoutonRepas &b : boutons)
        if (b.Down && b.Actif)
            reste -= GetTariffPrice(tarifs.Find(b.TypeId), entree.Acheteur, entree.FlgTarif);
    return reste;
}

bool NoMealAvailable(const QList<TBoutonRepas> &boutons)
{
    // An empty list also answers true.
    for (const TBoutonRepas &b : boutons)
        if (b.Actif)
            return false;
    return true;
}

TEtatValider UpdateAffordableMeals(QList<TBoutonRepas> &boutons, int presse, const TTarifsBorne &tarifs,
                                   const TEntreeAbordable &entree, TCommandesDuJour &commandes)
{
    TEtatValider valider;
    // When meals are not charged, no button changes and Touche is not set.
    if (entree.Flags.MealsNotCharged)
        return valider;
    valider.Touche = true;
    valider.Actif = true;
    const TAcheteurBorne &a = entree.Acheteur;
    // With no person to hold a balance, validation is active and the buttons stay as they are.
    if (a.Comptoir || (!a.Eleve && !a.Personnel))
        return valider;

    // Computed once before the loop, which stays right because the loop changes only buttons that
    // are not down, and those were not deducted.
    const Currency reste = GetRemainingBalance(boutons, tarifs, entree);
    for (int i = 0; i < boutons.size(); ++i) {
        TBoutonRepas &b = boutons[i];
        // The button just pressed and the selected ones keep their state, so a choice can still be
        // undone when the money left covers nothing more.
        if (i == presse || b.Down)
            continue;
        const Currency prix = GetTariffPrice(tarifs.Find(b.TypeId), a, entree.FlgTarif);
        // With balance 10, a selected meal at 4 and floor 0, 6 is left: a meal at 6 stays active
        // and one at 7 goes off. The day's meals are consulted only for an affordable meal in
        // state 2.
        const bool abordable = reste - prix >= entree.Limite &&
                               (entree.OrderOptionState != 2 || !commandes.HasOrderedTypeToday(b.TypeId));
        b.Actif = abordable;
        b.Enabled = abordable;
    }
    if (NoMealAvailable(boutons))
        valider.Actif = false;
    return valider;
}

Currency GetSelectionTotal(const QList<TBoutonRepas> &boutons, const TTarifsBorne &tarifs,
                           const TAcheteurBorne &acheteur, const TPricingFlags &flags, bool flgTarif)
{
    Currency total;
    for (const TBoutonRepas &b : boutons) {
        if (!b.Down || !b.Actif)
            continue;
        const TTarifsTypeBorne *t = tarifs.Find(b.TypeId);
        // When meals are not charged, only meals and sandwiches leave the total; selected buttons
        // of other types still count.
        if (!t || (flags.MealsNotCharged && RegleCommandeEstPrincipal(t->TypeRepas)))
            continue;
        total += GetKioskPrice(*t, acheteur, flags, flgTarif);
    }
    return total;
}

TNiveauSolde NiveauSolde(Currency solde, Currency limite, Currency alerte)
{
    // Both bounds belong to the lower level: with alert 5 and limit 0, a balance of 5 is Alerte
    // and 0 is Bas.
    if (solde > alerte)
        return TNiveauSolde::Normal;
    if (solde > limite)
        return TNiveauSolde::Alerte;
    return TNiveauSolde::Bas;
}

bool LitSoldeAffiche(const QString &texte, Currency &solde)
{
    QString t = texte;
    // The removals run in this order: "Euros" loses "Euro", then the "s" left behind.
    for (const char *mot : {"euros", "euro", "Euro", "s", "."})
        t.remove(QLatin1String(mot));
    t.remove(QChar(u'€'));
    QString chiffres;
    for (const QChar c : std::as_const(t))
        if (!c.isSpace())
            chiffres += c;
    if (chiffres.isEmpty())
        return false;
    bool ok = false;
    const Currency c = Currency::FromString(chiffres, &ok);
    // `solde` is written only on success, so the caller's value survives a text that cannot be
    // read.
    if (!ok)
        return false;
    solde = c;
    return true;
}
