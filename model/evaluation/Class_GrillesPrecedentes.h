#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// Which class and grid of the previous year precede a grid of the year.
class TGrillePrecedente : public TBaseObject
{
public:
    QString CodeClasse;
    QString CodeGrille;
    QString CodeClassePrec;
    QString CodeGrillePrec;
};

// The previous-year grids of one school year (GRILLE_PRECEDENTE).
class TGrillesPrecedentes : public TDistributor
{
public:
    explicit TGrillesPrecedentes(int annee);

    const int Annee;

    TGrillePrecedente *GetItem(int index) const { return static_cast<TGrillePrecedente *>(Items[index]); }
    // The first row of the class and grid codes (exact); nil when none.
    TGrillePrecedente *Find(const QString &codeClasse, const QString &codeGrille) const;
    // From the first row of the codes; without one the text keeps what the
    // caller put in it.
    void GetGrillePrecedente(const QString &codeClasse, const QString &codeGrille,
                             QString &codeGrillePrec) const;
    void GetClassePrecedente(const QString &codeClasse, const QString &codeGrille,
                             QString &codeClassePrec) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};
