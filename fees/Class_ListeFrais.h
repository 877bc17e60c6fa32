#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"

#include <QString>
#include <QStringList>
#include <memory>

class TFraisAncien;

// The fee list and its attributions define fees, they charge nobody: no
// money right.
inline constexpr TDroitEcriture kDroitListeFrais{.Module = ModuleDroit::FraisScolaire};

// Where a legacy fee applies: a year of study (ANNEE) or a class
// (CODE_CLASSE and SOUS_CLASSE). Id is LISTEFRAISATTRIBUTION_ID.
class TFraisAttribution : public TBaseObject
{
public:
    TFraisAncien *Owner = nullptr; // set by TFraisAttributions::Add
    QString CODE_CLASSE;
    QString SOUS_CLASSE;
    int ANNEE = 0;
};

// The attributions of one legacy fee (LISTE_FRAIS_ATTRIBUTION). Rows are
// written with the owner's identifier at save time, so a new fee's
// attributions are saved after the fee.
class TFraisAttributions : public TDistributor
{
public:
    explicit TFraisAttributions(TFraisAncien *owner);

    TFraisAttribution *GetItem(int index) const { return static_cast<TFraisAttribution *>(Items[index]); }
    TFraisAttribution *Add(TFraisAttribution *attribution);
    // Case-sensitive on both codes; null when none.
    TFraisAttribution *FindByClass(const QString &classeCode, const QString &sousClasse) const;
    bool ExistsClass(const QString &classeCode, const QString &sousClasse) const;
    TFraisAttribution *FindByAnnee(int annee) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitListeFrais; }

private:
    TFraisAncien *m_owner;
};

// TYPE_FRAIS of a legacy fee: the scope it is charged to.
constexpr int kListeFraisEcole = 0;
constexpr int kListeFraisAnnee = 1;
constexpr int kListeFraisClasse = 2;
// "école", "année", "classe" and their plurals, indexed by TYPE_FRAIS.
extern const QStringList LibellesTypeListeFrais;
extern const QStringList LibellesTypeListeFraisPluriel;

// A legacy fee (LISTE_FRAIS): a label and a cost, charged to a scope. Id is
// LISTEFRAIS_ID. It owns its attributions.
class TFraisAncien : public TBaseObject
{
public:
    TFraisAncien();
    ~TFraisAncien() override;

    QString LIBELLE;
    bool FLG_RECURENT = false; // read true only for 1
    Currency COUT;
    int TYPE_FRAIS = kListeFraisEcole; // 0 when NULL

    TFraisAttributions *Attributions() const { return m_attributions.get(); }
    void SetAttributions(std::unique_ptr<TFraisAttributions> attributions);

private:
    std::unique_ptr<TFraisAttributions> m_attributions;
};

// The school's legacy fee list (TEcole::GetListeFrais).
class TListeFrais : public TDistributor
{
public:
    TListeFrais();

    TFraisAncien *GetItem(int index) const { return static_cast<TFraisAncien *>(Items[index]); }
    TFraisAncien *FindById(int id) const;
    // A fee that becomes new by it receives attributions of its own.
    TFraisAncien *Add(TFraisAncien *frais);
    // Its attributions are deleted at once; the fee's row at the next Save.
    // Raises EDroitRefuse, the fee untouched, for a user who may not.
    void Delete(TFraisAncien *frais);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitListeFrais; }
};
