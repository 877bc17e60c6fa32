/*
 * Turns meal types into the rows, columns and entry form of a catalogue window, writes an edited
 * form back, and sends the list to the platform. The form travels as a TSaisieTypeRepas:
 * SaisieDuTypeRepas fills it from a type, and EnregistreTypeRepas checks it and stores it in the
 * collection. Removal is a flag, so a retired type stays in the collection and can be restored.
 * Sending is a separate call from saving; what it leaves unsent is remembered in one process-wide
 * flag that CatalogueRepasAEnvoyer reads.
 */
#include "meals/CatalogueRepas.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "fees/SaisiePaiement.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/SynchronisationPlateforme.h"

#include <algorithm>

namespace {

// Day number stored for each entry of JoursCatalogueRepas, in the same order: 0 is no restriction,
// Monday is 2, Friday is 6. The two lists must change together, along with the bound of 5 used in
// the loops.
const int kCatalogueJours[] = {0, 2, 3, 5, 6};

bool &CatalogueRepasEnAttente()
{
    // Held in memory only, so a pending send is forgotten when the program closes.
    static bool enAttente = false;
    return enAttente;
}

// The money columns of a type, by category 0 to 6.
Currency TTypeRepas::*CatalogueRepasPrix(int categorie)
{
    // The position in the array is the category, so the order matters. There is no bounds check:
    // the label column's -1 must be handled before calling.
    static Currency TTypeRepas::*const colonnes[] = {&TTypeRepas::MONTANT, &TTypeRepas::TARIF_1,
                                                    &TTypeRepas::TARIF_2, &TTypeRepas::TARIF_3,
                                                    &TTypeRepas::TARIF_4, &TTypeRepas::TARIF_5,
                                                    &TTypeRepas::TARIF_6};
    return colonnes[categorie];
}

// The price of a field, or EConvertError naming it.
Currency CatalogueRepasLitPrix(const QString &champ, const QString &texte)
{
    Currency prix;
    // A negative amount is refused here with the same message as unreadable text.
    if (!LitPrixRepas(texte, prix))
        throw EConvertError(QStringLiteral("« %1 » : « %2 » n'est pas un montant.").arg(champ, texte.trimmed()));
    return prix;
}

// The type's columns from `source`; its place in the collection stays.
void CatalogueRepasCopieChamps(TTypeRepas &cible, const TTypeRepas &source)
{
    // The assignment overwrites the TBaseObject part too, so that part is set aside and put back.
    // The same routine therefore serves both to apply new values and to undo them.
    const TBaseObject base = cible;
    cible = source;
    static_cast<TBaseObject &>(cible) = base;
}

// Shared by retiring and restoring. The right is checked before the flag moves, and a failed save
// puts the old flag back so that the list in memory does not show a change that was refused.
void CatalogueRepasEcritObsolete(TTypesRepas &types, TTypeRepas *type, bool obsolete)
{
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas});
    const bool avant = type->FLG_OBSOLETE;
    type->FLG_OBSOLETE = obsolete;
    try {
        types.Add(type);
        if (!SaveDansTransaction(types))
            throw Exception(QStringLiteral("Le type de repas n'a pas pu être enregistré."));
    } catch (...) {
        type->FLG_OBSOLETE = avant;
        throw;
    }
}

} // namespace

QStringList JoursCatalogueRepas()
{
    return {QStringLiteral("Tous les jours"), QStringLiteral("Lundi"), QStringLiteral("Mardi"),
            QStringLiteral("Jeudi"), QStringLiteral("Vendredi")};
}

// An entry out of range, such as -1 for no selection, gives 0, all days. Entry 3 gives 5,
// Thursday.
int JourCatalogueRepas(int entree)
{
    return entree >= 0 && entree < 5 ? kCatalogueJours[entree] : 0;
}

// Reverse of JourCatalogueRepas: day 6 gives entry 4. A day absent from the table gives entry 0.
int EntreeJourCatalogueRepas(int jour)
{
    for (int i = 0; i < 5; ++i)
        if (kCatalogueJours[i] == jour)
            return i;
    return 0;
}

// Category -1 marks the label column. CellulesCatalogueRepas takes this same vector, which keeps
// cells and headers aligned.
std::vector<TColonneCatalogueRepas> ColonnesCatalogueRepas(bool modeTarif, bool tarifVisiteur)
{
    std::vector<TColonneCatalogueRepas> colonnes = {{QStringLiteral("Libellé"), -1}};
    if (!modeTarif) {
        colonnes.push_back({QStringLiteral("Montant"), kCategorieMontant});
        return colonnes;
    }
    for (int categorie : {kCategorieMaternelle, kCategoriePrimaire, kCategorieSecondaire, kCategoriePersonnel,
                          kCategoriePersonnel2})
        colonnes.push_back({CategorieTarifLabel(categorie), categorie});
    if (tarifVisiteur)
        colonnes.push_back({CategorieTarifLabel(kCategorieVisiteur), kCategorieVisiteur});
    return colonnes;
}

QStringList CellulesCatalogueRepas(const TTypeRepas &type, const std::vector<TColonneCatalogueRepas> &colonnes)
{
    QStringList cellules;
    for (const TColonneCatalogueRepas &c : colonnes) {
        if (c.Categorie < 0) {
            cellules << type.LIBELLE;
        } else if (c.Categorie == kCategorieMontant) {
            // In this column a zero price is shown as an amount, not as "Gratuit".
            cellules << FormatAmount(type.MONTANT);
        } else if (((c.Categorie == kCategoriePersonnel || c.Categorie == kCategoriePersonnel2) &&
                    !type.FLG_PERSONNEL) ||
                   (c.Categorie == kCategorieVisiteur && !type.FLG_VISITEUR)) {
            // Tested before the price: a staff tariff of 0 on a type closed to staff reads "Non
            // disponible", not "Gratuit".
            cellules << QStringLiteral("Non disponible");
        } else {
            const Currency prix = type.*CatalogueRepasPrix(c.Categorie);
            cellules << (prix.IsZero() ? QStringLiteral("Gratuit") : FormatAmount(prix));
        }
    }
    return cellules;
}

// The pointers are borrowed from the collection, in its order; the caller must not free them.
std::vector<TTypeRepas *> TypesCatalogueRepas(const TTypesRepas &types, bool avecSupprimes)
{
    std::vector<TTypeRepas *> liste;
    for (int i = 0; i < types.Count(); ++i)
        if (avecSupprimes || !types.GetItem(i)->FLG_OBSOLETE)
            liste.push_back(types.GetItem(i));
    return liste;
}

TSaisieTypeRepas SaisieNouveauTypeRepas()
{
    return {};
}

TSaisieTypeRepas SaisieDuTypeRepas(const TTypeRepas &type)
{
    TSaisieTypeRepas s;
    s.Libelle = type.LIBELLE;
    s.Famille = type.TYPE_REPAS;
    s.Supplement = type.TYPE_SUPPLEMENT;
    s.DefautSupplement = type.FLG_DEFAUT_SUPPLEMENT;
    s.Montant = FloatToStr(type.MONTANT.ToDouble());
    // Index i holds category i + 1, so TARIF_3 is at index 2. A zero price also ticks the free
    // box, and saving the form untouched writes zero again.
    for (int i = 0; i < 6; ++i) {
        const Currency prix = type.*CatalogueRepasPrix(i + 1);
        s.Tarifs[std::size_t(i)] = FloatToStr(prix.ToDouble());
        s.Gratuit[std::size_t(i)] = prix.IsZero();
    }
    // -1 stands for no icon; on saving, only a positive value replaces the stored one.
    s.Icone = type.TYPE_FAMILLE > 0 ? type.TYPE_FAMILLE : -1;
    s.Personnel = type.FLG_PERSONNEL;
    s.Interne = type.FLG_INTERNE;
    s.Externe = type.FLG_EXTERNE;
    s.Facturer = type.FLG_FACTURER;
    s.Visiteur = type.FLG_VISITEUR;
    s.Reservation = type.FLG_RESERVATION;
    s.Resto = type.FLG_RESTO;
    s.RepasClasse = type.FLG_REPAS_CLASSE;
    s.Cpas = type.FLG_CPAS;
    s.Limitation = type.FLG_LIMITATION;
    s.Code = type.CODE;
    s.Jours = {type.JOUR_EXCLUSIF, type.JOUR_EXCLUSIF_2, type.JOUR_EXCLUSIF_3, type.JOUR_EXCLUSIF_4};
    // The box is not stored: it is deduced from at least one day being set.
    s.CertainsJours = std::any_of(s.Jours.begin(), s.Jours.end(), [](int j) { return j > 0; });
    s.Restaurants = {type.RESTO_ID_1, type.RESTO_ID_2, type.RESTO_ID_3, type.RESTO_ID_4};
    s.CertainsRestaurants = std::any_of(s.Restaurants.begin(), s.Restaurants.end(), [](int r) { return r > 0; });
    return s;
}

// Zero is accepted. On refusal `prix` keeps its previous value.
bool LitPrixRepas(const QString &texte, Currency &prix)
{
    Currency lu;
    if (!LitMontantSaisi(texte, lu) || lu < Currency())
        return false;
    prix = lu;
    return true;
}

// A null `type` creates one; otherwise the given object is updated in place. The returned pointer
// belongs to the collection.
TTypeRepas *EnregistreTypeRepas(TTypesRepas &types, TTypeRepas *type, const TSaisieTypeRepas &saisie)
{
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas});

    // Every value is read before any of them changes the type.
    const QString libelle = saisie.Libelle.trimmed();
    if (libelle.isEmpty())
        throw Exception(QStringLiteral("Veuillez indiquer le libellé du repas."));
    // Case is ignored and the type being edited is skipped, so it may keep its label. Retired
    // types count as well: their labels remain taken.
    for (int i = 0; i < types.Count(); ++i)
        if (types.GetItem(i) != type && types.GetItem(i)->LIBELLE.toUpper() == libelle.toUpper())
            throw ELibelleExist();

    // Work is done on a copy, so an unreadable price halfway through the tariffs leaves the real
    // type untouched.
    TTypeRepas valeurs = type ? *type : TTypeRepas();
    // Only the prices of the current mode are read. The other mode's prices keep their stored
    // values, or start at zero for a new type.
    if (!GlobalParams.FLG_TARIF) {
        valeurs.MONTANT = CatalogueRepasLitPrix(QStringLiteral("Montant"), saisie.Montant);
    } else {
        if (!type)
            valeurs.MONTANT = Currency();
        for (int categorie = 1; categorie <= 6; ++categorie) {
            const std::size_t i = std::size_t(categorie - 1);
            Currency prix;
            // The free box wins over the text, which is then not even read.
            if (saisie.Gratuit[i])
                prix = Currency();
            else if (categorie == kCategorieVisiteur && saisie.Tarifs[i].trimmed().isEmpty())
                continue; // an empty visitor tariff leaves the stored one
            else
                prix = CatalogueRepasLitPrix(CategorieTarifLabel(categorie), saisie.Tarifs[i]);
            valeurs.*CatalogueRepasPrix(categorie) = prix;
        }
    }

    valeurs.LIBELLE = libelle;
    if (saisie.Icone > 0)
        valeurs.TYPE_FAMILLE = saisie.Icone;
    // Clamped before narrowing to 8 bits: -1 becomes 0, where a plain conversion would give 255.
    valeurs.TYPE_REPAS = std::uint8_t(std::clamp(saisie.Famille, 0, 8));
    valeurs.TYPE_SUPPLEMENT = std::uint8_t(std::clamp(saisie.Supplement, 0, 5));
    valeurs.FLG_DEFAUT_SUPPLEMENT = saisie.DefautSupplement;
    // With the box unticked the four days are cleared, even if the form still carries some.
    const std::array<int, 4> jours = saisie.CertainsJours ? saisie.Jours : std::array<int, 4>{};
    valeurs.JOUR_EXCLUSIF = jours[0];
    valeurs.JOUR_EXCLUSIF_2 = jours[1];
    valeurs.JOUR_EXCLUSIF_3 = jours[2];
    valeurs.JOUR_EXCLUSIF_4 = jours[3];
    const std::array<int, 4> restos = saisie.CertainsRestaurants ? saisie.Restaurants : std::array<int, 4>{};
    valeurs.RESTO_ID_1 = std::max(restos[0], 0);
    valeurs.RESTO_ID_2 = std::max(restos[1], 0);
    valeurs.RESTO_ID_3 = std::max(restos[2], 0);
    valeurs.RESTO_ID_4 = std::max(restos[3], 0);
    valeurs.FLG_PERSONNEL = saisie.Personnel;
    valeurs.FLG_INTERNE = saisie.Interne;
    valeurs.FLG_EXTERNE = saisie.Externe;
    valeurs.FLG_FACTURER = saisie.Facturer;
    valeurs.FLG_VISITEUR = saisie.Visiteur;
    valeurs.FLG_RESERVATION = saisie.Reservation;
    valeurs.FLG_RESTO = saisie.Resto;
    valeurs.FLG_REPAS_CLASSE = saisie.RepasClasse;
    valeurs.FLG_CPAS = saisie.Cpas;
    valeurs.FLG_LIMITATION = saisie.Limitation;
    valeurs.CODE = saisie.Code.trimmed().left(1);

    // The others' default flags and the type land together, or nothing does.
    std::vector<std::pair<TTypeRepas *, bool>> defauts;
    // Taken before the new type is added, so it covers only the types already in the list,
    // including the one being edited.
    for (int i = 0; i < types.Count(); ++i)
        defauts.emplace_back(types.GetItem(i), types.GetItem(i)->FLG_DEFAUT_SUPPLEMENT);
    const TTypeRepas avant = type ? *type : TTypeRepas();
    TTypeRepas *cible = type ? type : new TTypeRepas;
    CatalogueRepasCopieChamps(*cible, valeurs);
    try {
        // Local to the try block: after a failure it is destroyed uncommitted before the catch
        // block puts the objects back.
        TSaveTransaction transaction;
        transaction.Track(types);
        types.Add(cible);
        // For a default supplement, this call's result stands in for that of Save.
        const bool ok = valeurs.FLG_DEFAUT_SUPPLEMENT ? types.ClearOtherDefaultSupplements(cible) : types.Save();
        if (!ok)
            throw Exception(QStringLiteral("Le type de repas n'a pas pu être enregistré."));
        transaction.Commit();
    } catch (...) {
        // The objects in memory are restored by hand. A new type is detached before being deleted,
        // otherwise the collection would keep a dangling pointer; the original error then goes on
        // to the caller.
        for (const auto &[t, flag] : defauts)
            t->FLG_DEFAUT_SUPPLEMENT = flag;
        if (type) {
            CatalogueRepasCopieChamps(*type, avant);
        } else {
            types.Detach(cible);
            delete cible;
        }
        throw;
    }
    return cible;
}

void RetireTypeRepas(TTypesRepas &types, TTypeRepas *type)
{
    CatalogueRepasEcritObsolete(types, type, true);
}

void RestaureTypeRepas(TTypesRepas &types, TTypeRepas *type)
{
    CatalogueRepasEcritObsolete(types, type, false);
}

TEnvoiCatalogue EnvoieCatalogueRepas(TEcole *ecole)
{
    // Nothing is sent and the pending flag is left as it was.
    if (GlobalParams.REPAS_LMV <= 0)
        return TEnvoiCatalogue::NonDemande;
    std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme();
    if (!moteur) {
        CatalogueRepasEnAttente() = true;
        return TEnvoiCatalogue::SansMoteur;
    }
    bool envoye = false;
    try {
        // The parameters are set before the send. An Exception from either call counts as a
        // refusal and does not reach the caller.
        moteur->InitParam(ecole, 1);
        envoye = moteur->EnvoieTypesRepas();
    } catch (const Exception &) {
        envoye = false;
    }
    // A successful send clears an earlier pending one, since the flag covers the list as a whole.
    CatalogueRepasEnAttente() = !envoye;
    return envoye ? TEnvoiCatalogue::Envoye : TEnvoiCatalogue::Refuse;
}

bool CatalogueRepasAEnvoyer()
{
    return CatalogueRepasEnAttente();
}

QString MessageEnvoiCatalogue(TEnvoiCatalogue envoi)
{
    switch (envoi) {
    case TEnvoiCatalogue::SansMoteur:
        return kMessageSynchronisationAbsente;
    case TEnvoiCatalogue::Refuse:
        return QStringLiteral(
            "La plateforme n'a pas accepté la liste des types de repas : elle lui sera "
            "renvoyée à la prochaine modification de la liste ou à sa prochaine ouverture.");
    // Sent or not requested: the empty text means there is nothing to show.
    default:
        return {};
    }
}
