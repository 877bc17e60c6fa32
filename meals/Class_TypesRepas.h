#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/Exception.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TDatabase;

// TYPE_REPAS: 1 and 2 are the main dishes, every other kind a side product.
constexpr int kTypeRepasIndefini = 0;
constexpr int kTypeRepasRepas = 1;
constexpr int kTypeRepasSandwich = 2;
constexpr int kTypeRepasAutre = 3;
constexpr int kTypeRepasBoisson = 4;
constexpr int kTypeRepasConfiserie = 5;
constexpr int kTypeRepasPatisserie = 6;
constexpr int kTypeRepasFruit = 7;
constexpr int kTypeRepasProduitLaitier = 8;
// "Repas", "Sandwich" ... "Produit laitier"; empty for 0 and unknown codes.
QString TypeRepasLabel(int typeRepas);
// TYPE_SUPPLEMENT of a sandwich item: 1 "Crudité", 2 "Sauce", 3 "Autre1",
// 4 "Autre2", 5 "Autre3"; empty for 0 and unknown codes.
QString TypeSupplementLabel(int typeSupplement);

// Price categories: 0 the base price (tariffs by category off), 1 to 3 the
// pupils' (by class), 4 and 6 the staff's, 5 the visitors'.
constexpr int kCategorieMontant = 0;
constexpr int kCategorieMaternelle = 1;
constexpr int kCategoriePrimaire = 2;
constexpr int kCategorieSecondaire = 3;
constexpr int kCategoriePersonnel = 4;
constexpr int kCategorieVisiteur = 5;
constexpr int kCategoriePersonnel2 = 6;
// "Maternelle" ... "Personnel (2e tarif)"; empty for 0 and unknown ones.
QString CategorieTarifLabel(int categorie);

// Raised when a label would be in the catalogue twice.
class ELibelleExist : public Exception
{
public:
    ELibelleExist() : Exception(QStringLiteral("Le libellé existe déjà")) {}
};

// One item of the catalogue (a row of REPAS_TYPE); Id is REPAS_TYPE_ID.
class TTypeRepas : public TBaseObject
{
public:
    QString LIBELLE;
    Currency MONTANT;
    int TYPE_FAMILLE = 0; // picture number (REPAS_IMAGE.NUMERO)
    std::uint8_t TYPE_REPAS = 0;
    std::uint8_t TYPE_SUPPLEMENT = 0;
    bool FLG_DEFAUT_SUPPLEMENT = false;
    bool FLG_INTERNE = false;
    bool FLG_EXTERNE = false;
    bool FLG_PERSONNEL = false;
    bool FLG_FACTURER = false;
    bool FLG_VISITEUR = false;
    bool FLG_RESERVATION = false;
    bool FLG_RESTO = false;
    int JOUR_EXCLUSIF = 0; // Sunday = 1; 0 with the three others: every day
    Currency TARIF_1;
    Currency TARIF_2;
    Currency TARIF_3;
    Currency TARIF_4;
    Currency TARIF_5;
    Currency TARIF_6;
    bool FLG_OBSOLETE = false;
    QString CODE;
    bool FLG_CPAS = false;
    bool FLG_REPAS_CLASSE = false;
    int JOUR_EXCLUSIF_2 = 0;
    bool FLG_LIMITATION = false;
    int JOUR_EXCLUSIF_3 = 0;
    int JOUR_EXCLUSIF_4 = 0;
    int RESTO_ID_1 = 0;
    int RESTO_ID_2 = 0;
    int RESTO_ID_3 = 0;
    int RESTO_ID_4 = 0;

    // A meal or a sandwich.
    bool IsPrincipal() const { return TYPE_REPAS == kTypeRepasRepas || TYPE_REPAS == kTypeRepasSandwich; }
    // Offered on that weekday (Sunday = 1 ... Saturday = 7): every day when
    // no exclusive day is set, else only on the days named.
    bool IsDisponibleJour(int jourSemaine) const;
};

// The price of the item in the category: 0 MONTANT, 1 to 6 TARIF_1 to
// TARIF_6; 0 for a null item or any other category.
Currency GetTarifRepas(const TTypeRepas *type, int categorie);

// The whole catalogue, by kind, then supplement kind, then identifier.
class TTypesRepas : public TDistributor
{
public:
    explicit TTypesRepas(TDatabase *db = nullptr);

    TTypeRepas *GetItem(int index) const { return static_cast<TTypeRepas *>(Items[index]); }
    // Null when absent.
    TTypeRepas *FindById(int id) const;
    // Raises ELibelleExist (nothing added) when another item carries the
    // same label, case ignored; else the framework's Add.
    TTypeRepas *Add(TTypeRepas *item);
    // Another item carries the item's label, case ignored.
    bool LibelleExiste(const TTypeRepas *item) const;
    // For supplement kinds 1 and 2 only, when the item has that kind: every
    // other sandwich item of the kind loses its default flag; then Save. The
    // item's own flag is the caller's.
    bool ClearOtherDefaultSupplements(TTypeRepas *item);
    TTypeRepas *GetDefaultSupplement() const;
    // The first item not a sandwich offered for reservation.
    TTypeRepas *GetFirstReservable() const;
    // Meals (kind 1) offered for reservation.
    int CountReservableMeals() const;
    // Side products offered for reservation, not obsolete.
    int CountReservableProducts() const;
    // Empty when absent.
    QString GetLibelle(int id) const;
    // With REGL_TARIF 1 and exactly one of TARIF_1 to TARIF_4 equal to the
    // price: the label, a blank and that category's name; else the label.
    static QString GetLibelleTarif(const TTypeRepas *item, Currency prix);
    // The sum of MONTANT of the listed identifiers (decimal texts); an
    // identifier without an item adds nothing, a text that is no integer
    // raises EConvertError.
    Currency SumMontants(const QStringList &ids) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas};
    }
};
