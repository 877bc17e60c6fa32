#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <QString>

class TListeFrais;

// A legacy fee given twice to one pupil.
class EFraisEleveExist : public Exception
{
public:
    using Exception::Exception;
};
inline const QString kFraisDejaAttribue = QStringLiteral("Ce frais a déjà été attribué à cet élève.");

// One of a pupil's legacy fee rows of a school year (FRAIS_ELEVE_OLD): a fee
// of the list (LISTEFRAIS_ID above 0) or an amount typed by hand. Id is
// FRAIS_ELEVE_ID.
class TFraisEleve : public TBaseObject
{
public:
    int LISTEFRAIS_ID = 0; // 0 or less: typed by hand (stored NULL)
    QString REMARQUE;
    Currency MONTANT_VERSE;
    TDateTime DATE_VERSEMENT; // 0: none (stored NULL)
    Currency MONTANT_DU;      // for an amount typed by hand
};

// A pupil's legacy fee rows of one school year (TEleve::GetFraisEleve); the
// costs of list fees come from the year's fee list.
class TAllFraisEleve : public TDistributor
{
public:
    TAllFraisEleve(int eleveId, int anneeScolaire, TListeFrais *listeFrais);

    // Fees and free amounts are the school fees' money; the meals page shows
    // them too, so no one module's bit is asked.
    static constexpr TDroitEcriture kDroit{.Compte = TCompteDroit::Frais};

    const int EleveId;
    const int AnneeScolaire;

    TFraisEleve *GetItem(int index) const { return static_cast<TFraisEleve *>(Items[index]); }
    // Raises EFraisEleveExist (kFraisDejaAttribue) for a second row of the
    // same list fee, adding nothing.
    TFraisEleve *Add(TFraisEleve *row);
    TFraisEleve *FindByListeFrais(int listeFraisId) const;

    // MONTANT_DU of a typed row, the list fee's cost otherwise (nothing for a
    // fee missing from the list).
    Currency TotalDu() const;
    Currency TotalVerse() const;
    // TotalVerse - TotalDu: negative while the pupil owes money.
    Currency Solde() const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroit; }

private:
    TListeFrais *m_listeFrais;
};
