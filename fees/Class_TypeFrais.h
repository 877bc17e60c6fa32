#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>

class TAllFrais;
class TDatabase;

// Defining fees, items and categories charges nobody: the change right and
// the fee module, no money right.
inline constexpr TDroitEcriture kDroitFrais{.Module = ModuleDroit::FraisScolaire};

// TYPE_FRAIS.
constexpr int kFraisSimple = 0;
constexpr int kFraisCompose = 1;
constexpr int kFraisAdaptatif = 2;
// TYPE_ADAPTATIF.
constexpr int kAdaptatifAucun = 0;
constexpr int kAdaptatifPointage = 1;  // one pupil row per date
constexpr int kAdaptatifCatalogue = 2; // quantity and total per pupil row
constexpr int kAdaptatifImpayes = 3;   // last year's unpaid balance
// TYPE_COMPTABILISATION.
constexpr int kComptabilisationNormal = 0;
constexpr int kComptabilisationCaution = 1;
// TYPE_DOCUMENT.
constexpr int kDocumentAucun = 0;
constexpr int kDocumentVirement = 1;
constexpr int kDocumentSimple = 2;

constexpr int kEtalementsMax = 10;

// "Normal", "Caution": indexed by TYPE_COMPTABILISATION.
extern const QStringList LibellesTypeComptabilisation;

// The fee ids the bank booking reads as other codes are never drawn, and
// from kFraisIdLimite on a structured communication would read a fee as a
// provision request.
inline constexpr std::array<int, 4> kFraisIdsReserves{90, 98, 99, 5000};
inline constexpr int kFraisIdLimite = 20000;

// A fee of a school year (FRAIS). Id is FRAIS_ID. Flags are read true only
// for 1 and written 1 or 0.
class TFrais : public TBaseObject
{
public:
    TAllFrais *Owner = nullptr; // the collection that loaded or took it; not stored
    QString LIBELLE;
    int TYPE_COMPTABILISATION = kComptabilisationNormal;
    Currency MONTANT;
    bool FLG_FRAIS_INDIVIDUEL = false;
    QString CONTENU; // the letter's rich text
    int TYPE_DOCUMENT = kDocumentAucun;
    int TYPE_FRAIS = kFraisSimple;
    int FRAIS_PARENT_ID = 0;
    bool FLG_ADRESSE = false;
    bool FLG_REMBOURSEMENT = false;
    int REMBOURSEMENT_ID = 0;
    TDateTime DATE_FRAIS; // written as it is: 0 stays the zero date
    bool FLG_FALCULTATIF = false;
    bool FLG_PRETDULIVRE = false;
    std::array<TDateTime, kEtalementsMax> DATE_ETALER{}; // NULL when 0
    std::array<Currency, kEtalementsMax> MONTANT_ETALER{};
    bool FLG_OBSOLETE = false;
    int CAUTION_ID = 0;
    int CATEGORIE_ID = 0;
    std::array<int, 5> PROF_ID{}; // PROF_ID, PROF_ID2 ... PROF_ID5
    TDateTime DATE_ECHEANCE;      // written as it is
    int ANNEE_SCOLAIRE = 0;
    int ANNEE_SCOLAIRE2 = 0;
    int ANNEE_SCOLAIRE3 = 0;
    QString AJOUTER_PAR;
    TDateTime DATE_AJOUT; // NULL when 0
    QString SUPPRESSION_PAR;
    TDateTime DATE_SUPP; // NULL when 0
    bool FLG_CLOTURE = false;
    int TYPE_ADAPTATIF = kAdaptatifAucun;
    int LIVRE_ID = 0; // the library book a fee for a book for sale bills; NULL when 0

    const QString &GetContenu() const { return CONTENU; }
    // A composed fee: the sum of its components in its collection (0 with
    // none, or with no collection yet); otherwise MONTANT.
    Currency GetAmount() const;
    bool ConcernsTeacher(int teacherId) const;
    bool IsPluriannuel() const { return ANNEE_SCOLAIRE2 != 0 || ANNEE_SCOLAIRE3 != 0; }
    bool IsEtale() const;
    bool IsAdaptatif() const { return TYPE_FRAIS == kFraisAdaptatif; }
    bool IsCompose() const { return TYPE_FRAIS == kFraisCompose; }
    bool IsCaution() const { return TYPE_COMPTABILISATION == kComptabilisationCaution; }
    int LastSchoolYear() const;
    // The instalments dated within the fee's first, second or third school
    // year, bounds included; 0 when that year column is 0.
    Currency GetMontantEtaleAnnee1() const;
    Currency GetMontantEtaleAnnee2() const;
    Currency GetMontantEtaleAnnee3() const;
    Currency GetMontantEtaleAnnee(int schoolYear) const;
    // 1 to 10: the instalment that a paid amount reaches (an amount equal to
    // the first k instalments reaches k + 1).
    int InstalmentReached(Currency amount) const;
    // What remains of instalment n (1 to 10) for a paid amount: the reached
    // one gives what is still due on it, the others their full amount.
    Currency InstalmentRemaining(int n, Currency amount) const;
    // DATE_ETALER_n for n from 1 to 10, 0 otherwise.
    TDateTime InstalmentDate(int n) const;
    Currency InstalmentAmount(int n) const;

    // Whether this is the shared empty fee that FindById answers.
    bool IsEmptyFee() const;
};

// The shared empty fee: Id -1, every number 0, every text empty.
const TFrais &EmptyFrais();

// The fees that concern one school year: its own and those of the two years
// before spread into it.
class TAllFrais : public TDistributor
{
public:
    explicit TAllFrais(int anneeScolaire, TDatabase *db = nullptr);

    const int AnneeScolaire;

    TFrais *GetItem(int index) const { return static_cast<TFrais *>(Items[index]); }
    // The first fee with the Id, the shared empty fee when none: never null.
    // Compare with &EmptyFrais() (or IsEmptyFee) to know.
    TFrais *FindById(int id) const;
    // The last fee with the Id; null when none.
    TFrais *GetFraisById(int id) const;
    // Case-sensitive; null when none.
    TFrais *FindByLibelle(const QString &label) const;
    TFrais *Add(TFrais *fee);
    void Delete(TFrais *fee);
    // 0 unless the fee is composed; else the MONTANT of its components here.
    Currency SumChildAmounts(const TFrais *fee) const;
    Currency SumChildAmounts(const TFrais &fee) const { return SumChildAmounts(&fee); }
    // Each fee once per teacher column naming the teacher.
    void ListFeesOfTeacher(QList<TFrais *> &list, int teacherId) const;
    // The year's carry-over fee (TYPE_ADAPTATIF 3), created and saved when
    // none: the creation runs in a transaction that first reads the
    // database again, so two workstations never make two.
    TFrais *GetOrCreateUnpaidFee();

    // Draws the next fee Id, skipping the reserved ones; raises EDistributor
    // with a French message (nothing drawn for good) at kFraisIdLimite.
    static int NextFraisId();

    // In one transaction: the drawn identifiers and the rows land together.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    bool SaveItem(TBaseObject *item, bool keepIds) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitFrais; }

private:
    TDatabase *m_db;
    int m_idPretire = 0; // drawn ahead by GetOrCreateUnpaidFee
};

// A priced item of an adaptive fee (FRAIS_ITEM). Id is FRAIS_ITEM_ID.
class TFraisItem : public TBaseObject
{
public:
    int FRAIS_PARENT_ID = 0;
    QString LIBELLE;
    Currency PRIX;
};

// The items of the adaptive fees of one fee collection, as they were when
// it was created.
class TFraisItems : public TDistributor
{
public:
    explicit TFraisItems(TAllFrais *fees, TDatabase *db = nullptr);

    TAllFrais *const Fees;

    TFraisItem *GetItem(int index) const { return static_cast<TFraisItem *>(Items[index]); }
    TFraisItem *FindById(int id) const; // null when none
    TFraisItem *Add(TFraisItem *item);
    void Delete(TFraisItem *item);
    // The Ids of the collection's adaptive fees, as text, in its order.
    void ListAdaptiveFeeIds(QStringList &list) const;
    void ListItemsOfFee(QList<TFraisItem *> &list, int feeId) const;
    TFraisItem *FindLastItemOfFee(int feeId) const; // null when none
    // The carry-over fee's item, created and saved when none, labelled with
    // the school's current year (PARAM ANNEE).
    TFraisItem *GetOrCreateUnpaidItem();

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitFrais; }

private:
    TDatabase *m_db;
    QList<int> m_feeIds; // the adaptive fees selected at creation
};

class TCategorieFrais : public TBaseObject
{
public:
    QString LIBELLE;
};

// Every fee category (FRAIS_CATEGORIE), by label.
class TCategoriesFrais : public TDistributor
{
public:
    explicit TCategoriesFrais(TDatabase *db = nullptr);

    TCategorieFrais *GetItem(int index) const { return static_cast<TCategorieFrais *>(Items[index]); }
    TCategorieFrais *FindById(int id) const; // null when none
    TCategorieFrais *Add(TCategorieFrais *category);
    void Delete(TCategorieFrais *category);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitFrais; }

private:
    TDatabase *m_db;
};
